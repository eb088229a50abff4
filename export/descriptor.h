#pragma once
#include <string>
#include <vector>

#include "export/fieldtype.h"

// Declarations of record layouts. The program keeps no layout files: each layout is written
// down in code as a record descriptor and turned into records by OrvRecord and OrvTrack.

struct OrvFieldDescriptor {
    OrvFieldDescriptor() = default;
    OrvFieldDescriptor(std::string name_, int start_, int length_, std::string defaultSpec_ = {},
                       OrvFieldKind kind_ = OrvFieldKind::Text, std::string description_ = {})
        : name(std::move(name_)), start(start_), length(length_), defaultSpec(std::move(defaultSpec_)),
          kind(kind_), description(std::move(description_))
    {
    }

    std::string name;
    // 1-based position of the first character in a fixed-position line; 0 places the field
    // right after the previous one (after the layout's code area for the first field).
    int start = 0;
    int length = 0;
    // A leading double quote makes the rest of the text the field's default value.
    std::string defaultSpec;
    OrvFieldKind kind = OrvFieldKind::Text;
    std::string description;
};

struct OrvRecordDescriptor {
    std::string recordName;
    // The characters that mark a line of this record type in a typed record file.
    std::string typeCode;
    bool caseSensitiveNames = false;
    std::vector<OrvFieldDescriptor> fields;
    // Where the first field with start 0 goes: 1, or after the type code when the code
    // stands at the start of the line.
    int firstFree = 1;

    // The fields with every start resolved.
    std::vector<OrvFieldDescriptor> Placed() const;
    // The last position any field reaches (the fixed line length the layout needs).
    int LineLength() const;
    // The room a delimited line of these fields needs, in bytes: one a character of every
    // value (the record files are 8-bit), and one separator after each field.
    int DelimitedLength() const;
};
