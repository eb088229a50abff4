#pragma once
#include <cstdint>
#include <string>

#include "framework/options.h"

// Common base of the stateful service classes: a status word and a name.
// Derived classes supply the error texts of their own error codes.
class OrvFastObject {
public:
    OrvFastObject() = default;
    virtual ~OrvFastObject() = default;
    OrvFastObject(const OrvFastObject &) = default;
    OrvFastObject &operator=(const OrvFastObject &) = default;

    virtual const char *ErrorText(uint32_t code) const = 0;
    virtual const wchar_t *ErrorTextW(uint32_t code) const = 0;
    // Keeps a copy of the name; an empty text leaves the object without a name.
    // Returns the stored copy, or nullptr when the object has no name.
    virtual const char *SetName(const char *name);

    const char *Name() const { return hasName_ ? name_.c_str() : nullptr; }
    OrvOptions Status() const { return status_; }

protected:
    OrvOptions status_;

private:
    std::string name_;
    bool hasName_ = false;
};
