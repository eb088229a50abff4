/*
 * Keeps a current step index and moves it over the steps whose skipped bit is clear. Next does the
 * searching, forward first and then back from the last step. GoTo, Previous and First fall back on
 * it through virtual calls, so a subclass's override runs too.
 */
#include "framework/stepkeeper.h"

OrvStepKeeper::OrvStepKeeper(int stepCount) : stepCount_(stepCount < 0 ? 32 : stepCount) {}

OrvStepKeeper::~OrvStepKeeper() = default;

int OrvStepKeeper::CurrentStep() const { return current_; }

void OrvStepKeeper::GoTo(int step)
{
    // An out-of-range step leaves current_ as it was, but a skipped current step still moves on.
    if (step >= 0 && step < stepCount_)
        current_ = step;
    if (current_ >= 0 && IsSkipped(current_))
        Next(-1);
}

void OrvStepKeeper::Next(int step)
{
    if (step >= 0 && step != current_)
        GoTo(step);
    // With 5 steps and steps 3 and 4 skipped, starting from 2: 3 and 4 are passed, 5 turns back to
    // 4 going down, 3 is passed again, and 2 is free and becomes current.
    int direction = 1;
    for (;;) {
        current_ += direction;
        if (current_ >= stepCount_) {
            current_ = stepCount_ - 1;
            direction = -1;
        }
        if (current_ < 0) {
            if (direction < 0)
                break; // walked back past the first step: no step is free
            continue;  // coming forward from -1 or below
        }
        if (!IsSkipped(current_))
            break;
    }
}

void OrvStepKeeper::Previous()
{
    do {
        --current_;
        // Below step 0 it searches forward from -1 and lands on the first free step, so from the
        // first free step it comes back to that step.
        if (current_ < 0)
            Next(-1);
    } while (current_ >= 0 && IsSkipped(current_));
}

void OrvStepKeeper::First()
{
    current_ = 0;
    if (IsSkipped(0))
        Next(-1);
}

void OrvStepKeeper::Disable(int step)
{
    if (!InMaskRange(step))
        return;
    available_ &= ~Bit(step);
    skipped_ |= Bit(step);
}

void OrvStepKeeper::Enable(int step)
{
    if (InMaskRange(step))
        skipped_ &= ~Bit(step);
}

void OrvStepKeeper::MakeAvailable(int step)
{
    if (!InMaskRange(step))
        return;
    available_ |= Bit(step);
    skipped_ &= ~Bit(step);
}

void OrvStepKeeper::ClearAvailable(int step)
{
    if (!InMaskRange(step))
        return;
    available_ &= ~Bit(step);
    skipped_ &= ~Bit(step);
}

void OrvStepKeeper::Hide(int step)
{
    if (InMaskRange(step))
        skipped_ |= Bit(step);
}

void OrvStepKeeper::Unhide(int step)
{
    if (InMaskRange(step))
        skipped_ &= ~Bit(step);
}

bool OrvStepKeeper::IsAvailable(int step) const { return (available_ & Bit(step)) != 0; }
bool OrvStepKeeper::IsSkipped(int step) const { return (skipped_ & Bit(step)) != 0; }
bool OrvStepKeeper::IsNotSkipped(int step) const { return !IsSkipped(step); }
