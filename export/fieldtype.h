#pragma once
#include <string>

// What kind of data a field of a record layout carries. The record classes treat every
// value as text; the kind documents the layout for whoever reads the files we write.
enum class OrvFieldKind { Text, Number, Date, Flag };

class OrvFieldType {
public:
    explicit OrvFieldType(OrvFieldKind kind = OrvFieldKind::Text) : kind_(kind) {}
    virtual ~OrvFieldType() = default;

    OrvFieldKind Kind() const { return kind_; }
    // A short Italian label for the kind, as a layout listing shows it.
    const char *Label() const;

private:
    OrvFieldKind kind_;
};
