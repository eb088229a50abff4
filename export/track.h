#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "export/descriptor.h"
#include "export/record.h"
#include "framework/orvfile.h"

// A record file whose records belong to declared record types. Each line (or fixed-length
// record) carries its type's code at a fixed position; reading recognises the type and splits
// the record into that type's fields, writing starts a record of a chosen type with its code
// and defaults and formats the field values at their positions.
//
// The file is Windows-1252 text, one byte a character, so positions and widths count
// characters: values (UTF-8) are encoded on the way out and decoded on the way in. A
// character the file cannot hold is written as a blank, and UnencodableFields() names the
// fields of the last record that had one. A file that begins with a UTF-8 byte-order mark is
// read as UTF-8 instead (TextOfLine), always as lines: its records differ in bytes, so their
// positions still count characters.
//
// Record types are declared in code (DeclareRecord) before the file is used; with two or more
// types every code has CodeLength() characters and stands at CodePosition() (from 1).
class OrvTrack : public OrvFile {
public:
    enum : uint32_t {
        ErrCannotOpenTrack = 8,
        ErrUnexpectedEnd = 9,
        ErrUndefinedType = 10,
        ErrUndeclaredRecord = 11,
        ErrCrWithoutLf = 12,
        ErrNoWholeRecords = 13,
        // A line longer than a record can take: the whole line is passed over.
        ErrLineTooLong = 14,
    };

    explicit OrvTrack(bool crlf = true);
    ~OrvTrack() override;

    const char *ErrorText(uint32_t code) const override;
    // Unlike the plain file's, the wide texts know the record file's codes too.
    const wchar_t *ErrorTextW(uint32_t code) const override;

    bool Open(const char *name, int mode) override;
    bool ReadRecord(int index) override;
    virtual bool WriteCurrent(int index = -1);
    void ClearRecord() override;

    virtual void ClearRecordFrom(int first);
    // Starts a record of a declared type: blank buffer, type code, field defaults.
    // False (and no current type) for an index outside the declared types.
    virtual bool NewRecord(int type);
    // Starts the record type whose name or code equals text ignoring case (the last one when
    // several match). False when none matches: then no record type is current and the buffer
    // is blank, so no later write can carry the values of an earlier record.
    virtual bool NewRecordByName(const char *text);
    virtual bool WriteCurrentFilled(int index, char fill);

    // Throws OrvTextException "Nessun record attivo: operazione non valida" without one.
    OrvRecord &CurrentRecord();
    bool SetRecordType(int type);
    void FormatRecord(int type);
    void FreeRecords();

    // Layout declaration. DeclareRecord returns the new type's index, or -1 (status bit 10)
    // when the type's code does not have CodeLength() characters.
    int DeclareRecord(const OrvRecordDescriptor &layout);
    int DeclareRecord(std::unique_ptr<OrvRecord> record);
    void SetCodeArea(int position, int length);
    void SetLineMode(bool on) { lineMode_ = on; }
    void SetLayoutName(std::string name) { layoutName_ = std::move(name); }

    bool LineMode() const { return lineMode_; }
    bool LfOnly() const { return lfOnlyMark_ != 0; }
    int RecordTypeCount() const { return static_cast<int>(types_.size()); }
    int CurrentType() const { return currentType_; }
    int CodePosition() const { return codePosition_; }
    int CodeLength() const { return codeLength_; }
    const std::string &LayoutName() const { return layoutName_; }
    // The declared type at index, null outside.
    OrvRecord *RecordType(int index) const;
    // The fields of the record last formatted whose characters outside Windows-1252 were
    // written as blanks.
    const std::vector<std::string> &UnencodableFields() const { return unencodable_; }

protected:
    // The field's value as the file holds it: its first Length() characters in Windows-1252.
    // A character without a byte becomes a blank and the field joins UnencodableFields().
    std::string FileBytes(const OrvField &field);
    // Reads the next non-empty text line in line mode; false at the end, and false with bit 14
    // for a line longer than the record unit, which is consumed to its end.
    bool ReadTextLine();
    // The file begins with a UTF-8 byte-order mark (EF BB BF, not a shorter or longer mark).
    bool Utf8Marked() const { return bomPresent_ && bomLength_ >= 3 && encoding_ == EncUtf8; }
    // The bytes of a line read from this file as text: in a UTF-8-marked file its whole UTF-8
    // sequences as they are and every other byte from 0x80 up as a blank, else Windows-1252.
    std::string TextOfLine(std::string_view bytes) const;

    bool lineMode_ = false;
    std::string layoutName_;
    int currentType_ = -1;
    int codePosition_ = 0;
    int codeLength_ = 0;
    std::vector<std::unique_ptr<OrvRecord>> types_;
    std::vector<std::string> unencodable_;
};

// The first occurrence of value within the first length bytes of buffer, or null.
const char *FindByte(const char *buffer, char value, int length);
