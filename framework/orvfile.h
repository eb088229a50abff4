#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "framework/fastobject.h"
#include "framework/textexception.h"

// One named file read and written either as fixed-length records or as text lines.
// A record (or a line) is assembled in, and read into, the object's record buffer.
//
// Text lines follow the system's 7-bit rule when read with sanitising on: a line ends at
// LF with one CR before it dropped, and every byte other than CR outside 0x20..0x7E reads
// as a blank. ReadLine(maximum, false) returns the bytes as they are.
// Narrow text is UTF-8; wide text is converted to UTF-8 on the way in.
class OrvFile : public OrvFastObject {
public:
    // Status bits (error code = bit number).
    enum : uint32_t {
        ErrNoFileName = 0,
        ErrNoRecordLength = 1,
        ErrNoRecordBuffer = 2,
        ErrInputOutput = 3,
        ErrPositioning = 4,
        ErrDataBeyondRecord = 6,
        ErrRecordNotAllocated = 7,
    };
    // Open modes.
    enum : int {
        ModeReadWrite = 0, // existing file, read and write from its start
        ModeCreate = 1,    // emptied or created
        ModeOpenOrCreate = 2,
        ModeReadOnly = 3,  // existing file, read only
        ModeAppend = 4,    // as ModeOpenOrCreate, then at the end
    };
    // Encoding codes from the byte-order mark.
    enum : int { EncUtf8 = 0, EncUtf16LE = 1, EncUtf16BE = 2, EncUtf32LE = 3, EncUtf32BE = 4 };

    explicit OrvFile(bool crlf);
    ~OrvFile() override;
    OrvFile(const OrvFile &) = delete;
    OrvFile &operator=(const OrvFile &) = delete;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;

    virtual int CountRecords();
    virtual bool SetRecordLength(int length);
    // name == nullptr reopens the stored name with the stored mode.
    virtual bool Open(const char *name, int mode);
    virtual void Close();
    virtual bool Delete();
    virtual bool SeekEnd();
    virtual bool ReadRecord(int index);
    // Length of the line read into the record buffer (0 for an empty line), -1 at the end.
    virtual int ReadLine(int maximum, bool sanitise);
    virtual bool WriteRecord(int index);
    virtual bool RewriteRecord();
    virtual bool WriteLine(bool formFeed);
    // origin: 0 start, 1 current position, 2 end; unit: 0 bytes, 1 records.
    virtual bool Seek(int64_t offset, int origin, int unit);
    virtual void ClearRecord();
    virtual bool Rewind();

    void SetFileName(const char *name);
    void SetFileName(const std::string &name) { SetFileName(name.c_str()); }
    void SetFileNameW(const wchar_t *name);
    void SetFileNameW(const std::wstring &name) { SetFileNameW(name.c_str()); }
    void SetOpenMode(int mode);
    // false closes; true opens the stored name with the stored mode and throws an
    // OrvTextException with the Italian message when it cannot.
    void SetActive(bool active);

    int64_t FileSize() const;
    int64_t Tell(int unit);

    bool PutText(const char *text, int length = 0, bool clearFirst = false);
    bool PutTextW(const wchar_t *text, int length = 0, bool clearFirst = false);
    // The same for string objects (no length argument, so a flag is never taken for a length).
    bool PutString(std::string_view text, bool clearFirst = false);
    bool PutStringW(std::wstring_view text, bool clearFirst = false);
    bool PutAt(const char *data, int offset, int length = 0);

    bool IsOpen() const { return open_; }
    bool CrLfMode() const { return crlf_; }
    bool AtEndOfFile() const { return eof_; }
    bool HasByteOrderMark() const { return bomPresent_; }
    int ByteOrderMarkLength() const { return bomLength_; }
    int Encoding() const { return encoding_; }
    int RecordLength() const { return recordLength_; }
    int RecordNumber() const { return recordNumber_; }
    int PutPosition() const { return putPosition_; }
    int OpenMode() const { return openMode_; }
    int RecordCount() const { return recordCount_; }
    bool EndsInCtrlZ() const { return trailingCtrlZ_; }
    // The stored name, nullptr when none.
    const char *FileName() const { return hasName_ ? fileName_.c_str() : nullptr; }
    // The record buffer (record length + 3 bytes, terminated), nullptr before a record length is set.
    char *Record() { return buffer_.empty() ? nullptr : buffer_.data(); }
    const char *Record() const { return buffer_.empty() ? nullptr : buffer_.data(); }
    // The buffer's text up to its terminator (the line last read or assembled).
    std::string_view Line() const;
    // The bytes one record takes on disk.
    int RecordUnit() const { return recordLength_ + (crlf_ ? 2 : 0); }

protected:
    bool DetectBomAndEof();
    void ClassifyBom(const unsigned char *bytes, int count);
    // Writes bytes at the current position, switching the stream from reading if needed.
    bool WriteBytes(const void *data, size_t n);
    // Whether a record may be written: a name, a record buffer and an open stream not read-only.
    bool CanWriteRecord() const;
    // Writes the record buffer (with CR LF on a CR LF file) at the current position; a failure
    // sets the input/output bit.
    bool WriteRecordBuffer();
    // Pushes buffered lines to the file; a failure sets the input/output bit.
    bool Flush();
    void PrepareRead();

    bool open_ = false;
    bool crlf_ = false;
    bool eof_ = false;
    uint8_t lfOnlyMark_ = 0;
    bool bomPresent_ = false;
    uint8_t bomLength_ = 0;
    uint8_t encoding_ = EncUtf8;
    int recordLength_ = 0;
    int recordNumber_ = -1;
    int putPosition_ = 0;
    int openMode_ = ModeOpenOrCreate;
    int recordCount_ = -1;
    bool trailingCtrlZ_ = false;
    std::string fileName_;
    bool hasName_ = false;
    std::vector<char> buffer_;
    std::FILE *stream_ = nullptr;

private:
    enum class LastIo { None, Read, Write };
    LastIo lastIo_ = LastIo::None;
};
