#pragma once
#include <string>
#include <vector>

#include "export/track.h"

// The delimited variant of the record file: a record is one text line whose field values
// follow each other separated by a separator character. Lines are read into the fields of
// the first declared record type and written from the current type's fields with ";" after
// every field.
//
// Writer and reader agree: a value is written with every ";", field separator, ignored
// character and control character (CR and LF among them) replaced by a blank, so a line read
// back has exactly its fields; MendedFields() names the fields that needed it. Lines are
// written in Windows-1252 and read as OrvTrack reads them: in Windows-1252, or in UTF-8 from
// a file that begins with a UTF-8 byte-order mark.
class OrvHyperTrack : public OrvTrack {
public:
    explicit OrvHyperTrack(bool crlf = true);
    ~OrvHyperTrack() override;

    // A delimited file is a text file whatever its first bytes hold: one whose first line is
    // longer than the detection looks opens in line mode instead of failing.
    bool Open(const char *name, int mode) override;
    // Reads the next line into the first type's fields (the index is not used: lines are
    // read in order). False at the end of the file, on a ^Z, or without an open file.
    bool ReadRecord(int index = -1) override;
    // Builds the line from the current type's fields and writes it; false without a
    // current record type.
    bool WriteCurrent(int index = -1) override;

    // Fields in the file's first line (separators + 1), 0 for a file without lines, -1 when
    // the file is not open. The read position is kept.
    virtual int CountFields();
    virtual void BuildRecord(int type);
    virtual void BuildRecordByName(const char *name);
    virtual bool IsDelimited() const { return true; }

    void SplitLine(int field, const std::string &segment);

    void SetApostropheDoubling(bool on) { doubleApostrophes_ = on; }
    void SetFieldSeparator(char c) { separator_ = c; }
    // A character dropped wherever it occurs in a line read (a text qualifier); '\0' for none.
    void SetIgnoredChar(char c) { ignored_ = c; }
    bool ApostropheDoubling() const { return doubleApostrophes_; }
    char FieldSeparator() const { return separator_; }
    char IgnoredChar() const { return ignored_; }
    // Set by a read whose line held more segments than the first type has fields, or a
    // segment longer than the record unit: what did not fit was dropped.
    bool Overflow() const { return overflow_; }
    // Bytes taken from the file by the last read.
    int LastReadLength() const { return lastRead_; }
    // The fields whose values the last build had to mend.
    const std::vector<std::string> &MendedFields() const { return mended_; }

private:
    void StoreSegment(int &next, std::string &segment);

    bool doubleApostrophes_ = false;
    bool overflow_ = false;
    char separator_ = ';';
    char ignored_ = '\0';
    int lastRead_ = 0;
    std::vector<std::string> mended_;
};
