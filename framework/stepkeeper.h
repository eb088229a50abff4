#pragma once
#include <cstdint>

#include "framework/options.h"

// The wizard's state: a row of numbered steps (from 0), the current one, and per step whether it
// is skipped (movements pass over it, it cannot be reached) and whether it is always available
// (its action stays enabled whatever the current step). Masks hold steps 0 to 31; the operations
// that change a mask ignore any other step number.
//
// The movements call one another through the virtual operations, so a subclass that shows the
// state (OrvWinStepper) is refreshed by a movement made inside another movement.
class OrvStepKeeper {
public:
    // A negative count gives 32 steps.
    explicit OrvStepKeeper(int stepCount);

    virtual int CurrentStep() const;
    // A step in [0, count) becomes current (others leave it); a skipped one moves on by Next(-1).
    virtual void GoTo(int step);
    virtual ~OrvStepKeeper();
    // To the first later step that is not skipped; from the last step, or when every later step
    // is skipped, back to the nearest free step (the current one when it is free). Never wraps
    // to step 0; with no free step at all the current step ends as -1. A step >= 0 other than
    // the current one is gone to first.
    virtual void Next(int step = -1);
    virtual void Disable(int step);       // skipped and no longer always available
    virtual void Enable(int step);        // no longer skipped
    // To the nearest earlier step that is not skipped; from the first free step it stays there.
    virtual void Previous();
    virtual void First();
    virtual void MakeAvailable(int step); // always available and not skipped
    virtual void Hide(int step);          // skipped
    virtual void Unhide(int step);        // not skipped
    virtual void ClearAvailable(int step); // neither always available nor skipped
    virtual bool IsAvailable(int step) const;
    virtual bool IsSkipped(int step) const;
    virtual bool IsNotSkipped(int step) const;

    int StepCount() const { return stepCount_; }
    uint32_t SkippedMask() const { return skipped_; }
    uint32_t AvailableMask() const { return available_; }
    // Bit 0: binding the form's controls failed (set by OrvWinStepper).
    OrvOptions Status() const { return status_; }

protected:
    static bool InMaskRange(int step) { return step >= 0 && step < 32; }
    static uint32_t Bit(int step) { return 1u << (static_cast<unsigned>(step) % 32u); }

    OrvOptions status_;
    int stepCount_;
    int current_ = 0;
    uint32_t skipped_ = 0;
    uint32_t available_ = 0;
};
