#pragma once
// The first bytes by which a workbook file shows its container, whatever its name says: the
// compound file of an .xls (and of a password-protected .xlsx).
#include <cstddef>
#include <cstring>

namespace spreadsheet {

inline constexpr unsigned char kCompoundFileSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// True when the n bytes at head begin with the compound file's signature.
inline bool StartsAsCompoundFile(const unsigned char *head, size_t n)
{
    return n >= sizeof kCompoundFileSignature &&
           std::memcmp(head, kCompoundFileSignature, sizeof kCompoundFileSignature) == 0;
}

} // namespace spreadsheet
