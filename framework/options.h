#pragma once
#include <cstdint>

// The status word of a service object: bit n set means that error n of the
// owner's ErrorText is pending. Callers copy it and treat non-zero as failure.
class OrvOptions {
public:
    OrvOptions() = default;
    explicit OrvOptions(uint32_t initial) : flags_(initial) {}
    virtual ~OrvOptions() = default;
    OrvOptions(const OrvOptions &) = default;
    OrvOptions &operator=(const OrvOptions &) = default;

    uint32_t Flags() const { return flags_; }
    bool Any() const { return flags_ != 0; }
    bool Has(unsigned bit) const { return bit < 32 && (flags_ & (1u << bit)) != 0; }
    void Set(unsigned bit) { if (bit < 32) flags_ |= (1u << bit); }
    void Clear(unsigned bit) { if (bit < 32) flags_ &= ~(1u << bit); }
    void SetFlags(uint32_t f) { flags_ = f; }
    void Reset() { flags_ = 0; }

private:
    uint32_t flags_ = 0;
};
