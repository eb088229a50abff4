/*
 * Resolves start positions for a record layout and measures how long a fixed-position or delimited
 * line of its fields must be.
 */
#include "export/descriptor.h"

#include <algorithm>

std::vector<OrvFieldDescriptor> OrvRecordDescriptor::Placed() const
{
    std::vector<OrvFieldDescriptor> out = fields;
    int next = firstFree < 1 ? 1 : firstFree;
    for (auto &f : out) {
        if (f.start <= 0)
            f.start = next;
        // Example: start 5 and length 3 set next to 8; a negative length counts as 0.
        next = f.start + std::max(f.length, 0);
    }
    return out;
}

int OrvRecordDescriptor::LineLength() const
{
    int end = 0;
    for (const auto &f : Placed())
        end = std::max(end, f.start - 1 + std::max(f.length, 0));
    return end;
}

int OrvRecordDescriptor::DelimitedLength() const
{
    int total = 0;
    for (const auto &f : fields)
        total += std::max(f.length, 0) + 1;
    return total;
}
