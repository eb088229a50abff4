/*
 * Keeps a copy of a non-empty name; null or empty text clears it.
 */
#include "framework/fastobject.h"

const char *OrvFastObject::SetName(const char *name)
{
    name_.clear();
    hasName_ = false;
    if (name == nullptr || *name == '\0')
        return nullptr;
    name_ = name;
    hasName_ = true;
    return name_.c_str();
}
