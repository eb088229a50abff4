#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/descriptor.h"
#include "export/field.h"
#include "framework/fastobject.h"

// One record type of a record layout: a named, ordered list of fields plus the type code by
// which a typed record file recognises its lines. Field indexes count from 0, positions in
// a line from 1. Positions count characters (the record files are 8-bit, one byte a
// character; the narrow line given here is UTF-8).
//
// Lookups by name that fail throw an OrvTextException with the Italian message, which callers
// show in an "Errore!" box.
class OrvRecord : public OrvFastObject {
public:
    OrvRecord();
    explicit OrvRecord(const OrvRecordDescriptor &layout);
    ~OrvRecord() override;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;

    // Every field's value from the line (null counts as empty).
    void ParseLine(const char *line);
    // The field at index, or null after the box "Tentativo di lettura del campo n.%d".
    OrvField *Field(int index);
    int IndexOf(const char *name) const;
    // Throws OrvTextException "Campo <name> non previsto sul record <record name>" when there is none.
    OrvField &FieldByName(const char *name);
    void ClearValues(int first);
    void Clear();

    // Building a layout.
    OrvField &AddField(const OrvFieldDescriptor &field);
    void SetTypeCode(std::string code) { typeCode_ = std::move(code); }
    void SetRecordName(std::string name) { recordName_ = std::move(name); }
    void SetCaseSensitive(bool on) { caseSensitive_ = on; }

    int FieldCount() const { return static_cast<int>(fields_.size()); }
    bool CaseSensitive() const { return caseSensitive_; }
    const std::string &TypeCode() const { return typeCode_; }
    const std::string &RecordName() const { return recordName_; }
    // The field at index without the box; null out of range.
    OrvField *FieldAt(int index) const;

private:
    bool caseSensitive_ = false;
    std::vector<std::unique_ptr<OrvField>> fields_;
    std::string typeCode_;
    std::string recordName_;
};

// Case-insensitive comparison of two narrow names (ASCII letters fold, others compare exactly).
bool OrvSameTextNoCase(const std::string &a, const std::string &b);
