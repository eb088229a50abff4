/*
 * Wraps a stdio stream for two kinds of access that share one buffer: fixed-length records
 * (recordLength_ bytes, plus CR LF when crlf_ is set) and text lines. Status bits mark a missing
 * name, record length or buffer, so the usual order is SetFileName and SetRecordLength, then Open,
 * then reads and writes, then Close. lastIo_ tracks the direction of the last transfer, so a
 * positioning call is made whenever the stream switches between reading and writing. On opening an
 * existing file, a leading byte-order mark and a trailing Ctrl-Z are detected and then skipped or
 * written over.
 */
#include "framework/orvfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "platform/rtl/text.h"

namespace fs = std::filesystem;

namespace {

// The Ctrl-Z end-of-text mark: CountRecords tolerates it as one extra byte, ReadRecord and
// ReadLine stop at it, and WriteLine writes over it.
constexpr int kCtrlZ = 0x1A;

bool EntryExists(const std::string &name)
{
    // The error_code overloads make any filesystem error read as false instead of throwing.
    std::error_code ec;
    return fs::exists(fs::path(name), ec);
}

bool IsDirectory(const std::string &name)
{
    std::error_code ec;
    return fs::is_directory(fs::path(name), ec);
}

} // namespace

OrvFile::OrvFile(bool crlf) : crlf_(crlf)
{
    // Nothing can be read or written until SetFileName and SetRecordLength clear these bits.
    status_.Set(ErrNoFileName);
    status_.Set(ErrNoRecordLength);
    status_.Set(ErrNoRecordBuffer);
    SetName("OrvFile");
}

OrvFile::~OrvFile()
{
    // A derived object is already an OrvFile here: it closes as a plain file.
    OrvFile::Close();
}

const char *OrvFile::ErrorText(uint32_t code) const
{
    switch (code) {
    case ErrNoFileName: return "Nessun file aperto ";
    case ErrNoRecordLength: return "Lungh. rec. indefinita ";
    case ErrNoRecordBuffer: return "Record non allocato ";
    case ErrInputOutput: return "File I/O error ";
    case ErrPositioning: return "Posizionam. sul File ";
    default: return "Errore non definito ";
    }
}

const wchar_t *OrvFile::ErrorTextW(uint32_t code) const
{
    switch (code) {
    case ErrNoFileName: return L"Nessun file aperto ";
    case ErrNoRecordLength: return L"Lungh. rec. indefinita ";
    case ErrNoRecordBuffer: return L"Record non allocato ";
    case ErrInputOutput: return L"File I/O error ";
    case ErrPositioning: return L"Posizionam. sul File ";
    default: return L"Errore non definito ";
    }
}

void OrvFile::SetFileName(const char *name)
{
    // The name cannot change while the file is open.
    if (open_)
        return;
    if (name == nullptr || *name == '\0') {
        fileName_.clear();
        hasName_ = false;
        status_.Set(ErrNoFileName);
        return;
    }
    fileName_ = name;
    hasName_ = true;
    status_.Clear(ErrNoFileName);
}

void OrvFile::SetFileNameW(const wchar_t *name)
{
    if (open_)
        return;
    if (name == nullptr || *name == L'\0') {
        SetFileName(static_cast<const char *>(nullptr));
        return;
    }
    SetFileName(rtl::Narrow(name).c_str());
}

void OrvFile::SetOpenMode(int mode)
{
    openMode_ = (mode < ModeReadWrite || mode > ModeAppend) ? ModeOpenOrCreate : mode;
}

void OrvFile::SetActive(bool active)
{
    if (!active) {
        Close();
        return;
    }
    // Activating throws instead of returning false; deactivating always closes.
    if (!hasName_)
        throw OrvTextException(L"Nome del file \r\n non valido");
    if (!Open(nullptr, openMode_))
        throw OrvTextException(L"Apertura di " + rtl::Widen(fileName_) + L"\r\n non riuscita");
}

bool OrvFile::Open(const char *name, int mode)
{
    if (name != nullptr) {
        // A different name closes the current file first, because SetFileName is ignored while a
        // file is open.
        if (!hasName_ || fileName_ != name) {
            if (stream_ != nullptr)
                Close();
            SetFileName(name);
        }
        if (status_.Has(ErrNoFileName))
            return false;
    } else if (!hasName_) {
        return false;
    }

    const bool existed = EntryExists(fileName_);
    if (stream_ != nullptr)
        Close();
    eof_ = false;
    // With a null name the stored mode is used and the mode argument is not stored; it is still
    // checked below for the append seek.
    if (name != nullptr)
        SetOpenMode(mode);

    const char *streamMode = nullptr;
    // ReadWrite and ReadOnly need an existing file. Create always truncates. OpenOrCreate and
    // Append update an existing file or create a new one.
    switch (openMode_) {
    case ModeReadWrite: streamMode = existed ? "rb+" : nullptr; break;
    case ModeCreate: streamMode = "wb+"; break;
    case ModeReadOnly: streamMode = existed ? "rb" : nullptr; break;
    default: streamMode = existed ? "rb+" : "wb+"; break;
    }
    // A folder is never a file, even where the platform would open it.
    if (streamMode == nullptr || (existed && IsDirectory(fileName_))) {
        open_ = false;
        return false;
    }
    stream_ = std::fopen(fileName_.c_str(), streamMode);
    if (stream_ == nullptr) {
        open_ = false;
        return false;
    }
    open_ = true;
    lastIo_ = LastIo::None;
    // Every file starts from its own state: nothing of an earlier file (its mark, its
    // encoding, a failed write or seek) carries over to this one.
    bomPresent_ = false;
    bomLength_ = 0;
    encoding_ = EncUtf8;
    trailingCtrlZ_ = false;
    status_.Clear(ErrInputOutput);
    status_.Clear(ErrPositioning);
    // Only an existing file is scanned for its mark and a trailing Ctrl-Z.
    if (existed)
        DetectBomAndEof();

    // Append needs SeekEnd to succeed, which requires every status bit clear (a record length
    // included) and a whole number of records; otherwise the file is closed again.
    if (mode == ModeAppend && !SeekEnd()) {
        Close();
        return false;
    }
    if (!status_.Has(ErrNoRecordLength))
        CountRecords();
    return true;
}

bool OrvFile::DetectBomAndEof()
{
    trailingCtrlZ_ = false;
    if (stream_ == nullptr)
        return false;
    const int64_t size = FileSize();
    // Unlike a size test, this looks at every file: a file whose size happens to be a
    // whole number of records still has its mark recognised (and skipped by ReadLine).
    const off_t here = ftello(stream_);
    // Only a non-empty file has a last byte to check.
    if (size > 0) {
        if (fseeko(stream_, -1, SEEK_END) == 0 && std::fgetc(stream_) == kCtrlZ)
            trailingCtrlZ_ = true;
    }

    bomLength_ = 0;
    bomPresent_ = false;
    unsigned char collected[4] = {};
    int count = 0;
    if (size > 0 && fseeko(stream_, 0, SEEK_SET) == 0) {
        // The first two bytes must match the first two bytes of one of the recognised byte-order
        // marks before anything counts as a mark.
        auto leadOk = [](int b, int second) {
            return second ? (b == 0x00 || b == 0xBB || b == 0xFE || b == 0xFF)
                          : (b == 0x00 || b == 0xEF || b == 0xFE || b == 0xFF);
        };
        const int b0 = std::fgetc(stream_);
        const int b1 = (b0 != EOF && leadOk(b0, 0)) ? std::fgetc(stream_) : EOF;
        if (b0 != EOF && b1 != EOF && leadOk(b0, 0) && leadOk(b1, 1)) {
            bomPresent_ = true;
            collected[count++] = static_cast<unsigned char>(b0);
            collected[count++] = static_cast<unsigned char>(b1);
            // Two more bytes are read and those that can continue a mark are kept. bomLength_ is
            // the number kept, so EF BB BF gives 3 and is classed as UTF-8.
            for (int k = 0; k < 2; ++k) {
                const int b = std::fgetc(stream_);
                if (b == EOF)
                    break;
                if (b == 0x00 || b == 0xBF || b == 0xFE || b == 0xFF)
                    collected[count++] = static_cast<unsigned char>(b);
            }
            bomLength_ = static_cast<uint8_t>(count);
            ClassifyBom(collected, count);
        }
    }
    // The scan may reach end of file; clearing the indicator and returning to the saved position
    // leaves the stream as it was before.
    std::clearerr(stream_);
    if (here >= 0)
        fseeko(stream_, here, SEEK_SET);
    lastIo_ = LastIo::None;
    return true;
}

void OrvFile::ClassifyBom(const unsigned char *b, int n)
{
    // The four-byte UTF-32 marks are tested before the two-byte UTF-16 ones, because FF FE 00 00
    // also starts with FF FE. A mark that matches none leaves encoding_ unchanged.
    if (n == 4 && b[0] == 0x00 && b[1] == 0x00 && b[2] == 0xFE && b[3] == 0xFF)
        encoding_ = EncUtf32BE;
    else if (n == 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0x00 && b[3] == 0x00)
        encoding_ = EncUtf32LE;
    else if (n == 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF)
        encoding_ = EncUtf8;
    else if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF)
        encoding_ = EncUtf16BE;
    else if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE)
        encoding_ = EncUtf16LE;
}

void OrvFile::Close()
{
    eof_ = false;
    open_ = false;
    if (stream_ == nullptr)
        return;
    // A read-only file has nothing to flush and is never deleted on closing.
    if (openMode_ == ModeReadOnly) {
        std::fclose(stream_);
        stream_ = nullptr;
        return;
    }
    if (std::fflush(stream_) != 0)
        status_.Set(ErrInputOutput);
    // The size is taken while the stream is still open (flush and fstat), before fclose.
    const int64_t size = FileSize();
    if (std::fclose(stream_) != 0)
        status_.Set(ErrInputOutput);
    // stream_ is cleared before Delete, so Delete does not call Close again.
    stream_ = nullptr;
    lastIo_ = LastIo::None;
    // An emptied file that received nothing does not survive its closing.
    if (size == 0)
        OrvFile::Delete();
}

bool OrvFile::Delete()
{
    if (!hasName_)
        return false;
    if (stream_ != nullptr)
        Close();
    if (!EntryExists(fileName_) || IsDirectory(fileName_))
        return false;
    std::error_code ec;
    return fs::remove(fs::path(fileName_), ec) && !ec;
}

int64_t OrvFile::FileSize() const
{
    if (!hasName_)
        return -1;
    if (stream_ != nullptr) {
        // Flushing first makes buffered writes count in the size.
        if (openMode_ != ModeReadOnly)
            std::fflush(stream_);
        struct stat st {};
        if (fstat(fileno(stream_), &st) != 0)
            return -1;
        return static_cast<int64_t>(st.st_size);
    }
    // Without an open stream the filesystem is asked; any error gives -1.
    std::error_code ec;
    const auto size = fs::file_size(fs::path(fileName_), ec);
    if (ec)
        return -1;
    return static_cast<int64_t>(size);
}

int64_t OrvFile::Tell(int unit)
{
    if (!open_ || !hasName_ || stream_ == nullptr)
        return -1;
    const off_t pos = ftello(stream_);
    if (pos < 0)
        return -1;
    // Unit 1 returns the 0-based record index (pos / RecordUnit()) and also stores it, capped at
    // INT_MAX, in recordNumber_. Other units return the byte offset.
    if (unit == 1) {
        if (RecordUnit() <= 0)
            return -1;
        const int64_t rec = pos / RecordUnit();
        recordNumber_ = rec > INT_MAX ? INT_MAX : static_cast<int>(rec);
        return rec;
    }
    return pos;
}

bool OrvFile::SetRecordLength(int length)
{
    // The old buffer is freed and the buffer bit set first, so any failure below leaves no buffer.
    buffer_.clear();
    buffer_.shrink_to_fit();
    putPosition_ = 0;
    status_.Set(ErrNoRecordBuffer);
    if (length <= 0)
        return false;
    recordLength_ = length;
    // length + 3 must not overflow int. The buffer holds the record, the CR LF that ReadRecord and
    // ReadLine can bring in, and a terminator: 80 gives 83 bytes. recordLength_ is kept even when
    // allocation fails.
    if (length > INT_MAX - 3) {
        status_.Set(ErrRecordNotAllocated);
        return false;
    }
    try {
        buffer_.assign(static_cast<size_t>(length) + 3, '\0');
    } catch (const std::bad_alloc &) {
        status_.Set(ErrRecordNotAllocated);
        return false;
    }
    status_.Clear(ErrNoRecordLength);
    status_.Clear(ErrNoRecordBuffer);
    // The record unit has changed, so an open file is counted again.
    if (open_)
        CountRecords();
    return true;
}

void OrvFile::ClearRecord()
{
    if (buffer_.empty())
        return;
    std::memset(buffer_.data(), ' ', static_cast<size_t>(recordLength_));
    buffer_[static_cast<size_t>(recordLength_)] = '\0';
    putPosition_ = 0;
}

std::string_view OrvFile::Line() const
{
    if (buffer_.empty())
        return {};
    const char *p = buffer_.data();
    return std::string_view(p, strnlen(p, buffer_.size()));
}

int OrvFile::CountRecords()
{
    recordCount_ = -1;
    if (status_.Has(ErrNoRecordLength))
        return -1;
    // Example: length 80 with crlf_ set gives 82, less lfOnlyMark_.
    const int unit = recordLength_ + 2 * (crlf_ ? 1 : 0) - lfOnlyMark_;
    if (unit <= 0)
        return -1;
    const int64_t size = FileSize();
    // A size that cannot be read counts as zero records.
    if (size < 0) {
        recordCount_ = 0;
        return 0;
    }
    // One byte beyond the last record is a trailing ^Z and tolerated.
    if (size % unit >= 2)
        return -1;
    const int64_t count = size / unit;
    recordCount_ = count > INT_MAX ? INT_MAX : static_cast<int>(count);
    return recordCount_;
}

bool OrvFile::Seek(int64_t offset, int origin, int unit)
{
    if (status_.Has(ErrNoFileName) || !open_ || stream_ == nullptr)
        return false;
    const off_t old = ftello(stream_);
    if (old < 0)
        return false;
    if (unit == 1)
        offset *= RecordUnit();
    int whence = SEEK_SET;
    if (origin == 1) {
        whence = SEEK_SET;
        // A relative move becomes an absolute target clamped at the start. Example: at byte 100,
        // Seek(-3, 1, 1) with unit 82 gives 100 - 246, so 0.
        offset = std::max<int64_t>(0, old + offset);
    } else if (origin == 2) {
        whence = SEEK_END;
    }
    // A failed seek returns to the old position.
    if (fseeko(stream_, static_cast<off_t>(offset), whence) != 0) {
        fseeko(stream_, old, SEEK_SET);
        return false;
    }
    // An explicit seek satisfies stdio's rule for switching between reading and writing, so no
    // extra positioning is owed.
    lastIo_ = LastIo::None;
    eof_ = false;
    return true;
}

bool OrvFile::Rewind()
{
    if (!open_ || stream_ == nullptr)
        return false;
    fseeko(stream_, 0, SEEK_SET);
    std::clearerr(stream_);
    lastIo_ = LastIo::None;
    eof_ = false;
    status_.Clear(ErrInputOutput);
    return true;
}

bool OrvFile::SeekEnd()
{
    // Every status bit must be clear. When the size is not a whole number of records, the stream
    // still moves to the end but false is returned.
    if (status_.Any() || !open_ || stream_ == nullptr)
        return false;
    const int count = CountRecords();
    fseeko(stream_, 0, SEEK_END);
    lastIo_ = LastIo::None;
    return count != -1;
}

void OrvFile::PrepareRead()
{
    // A stream that was written must be positioned before it is read from.
    if (lastIo_ == LastIo::Write)
        fseeko(stream_, 0, SEEK_CUR);
    lastIo_ = LastIo::Read;
}

bool OrvFile::WriteBytes(const void *data, size_t n)
{
    // Switching from reading to writing needs a positioning call as well, by the same stdio rule.
    if (lastIo_ == LastIo::Read)
        fseeko(stream_, 0, SEEK_CUR);
    lastIo_ = LastIo::Write;
    if (n == 0)
        return true;
    return std::fwrite(data, 1, n, stream_) == n;
}

bool OrvFile::Flush()
{
    if (stream_ == nullptr)
        return false;
    if (std::fflush(stream_) != 0) {
        status_.Set(ErrInputOutput);
        return false;
    }
    return true;
}

bool OrvFile::ReadRecord(int index)
{
    if (status_.Has(ErrNoFileName) || status_.Has(ErrNoRecordBuffer) || !open_ || stream_ == nullptr)
        return false;
    const int unit = RecordUnit();
    if (index != -1) {
        eof_ = false;
        // A negative index or a failed seek reads as end of file, not as an error.
        if (index < 0 || fseeko(stream_, static_cast<off_t>(index) * unit, SEEK_SET) != 0) {
            eof_ = true;
            return false;
        }
        lastIo_ = LastIo::None;
        // After an explicit index recordNumber_ is 1-based; reading on with -1 just adds one.
        recordNumber_ = index + 1;
    } else {
        ++recordNumber_;
    }
    PrepareRead();
    const size_t got = std::fread(buffer_.data(), 1, static_cast<size_t>(unit), stream_);
    if (got == static_cast<size_t>(unit)) {
        // The terminator at recordLength_ cuts off the CR LF that was read with the record.
        buffer_[static_cast<size_t>(recordLength_)] = '\0';
        return true;
    }
    // A short read at end of file, or one that starts with Ctrl-Z, is the end; any other short
    // read is an I/O error.
    if (std::feof(stream_) || (got > 0 && static_cast<unsigned char>(buffer_[0]) == kCtrlZ))
        eof_ = true;
    else
        status_.Set(ErrInputOutput);
    return false;
}

int OrvFile::ReadLine(int maximum, bool sanitise)
{
    if (!open_ || stream_ == nullptr || status_.Has(ErrNoRecordBuffer) || buffer_.empty())
        return -1;
    std::fill(buffer_.begin(), buffer_.end(), '\0');
    // The mark is skipped only when reading from offset 0, so it is also skipped after a Rewind.
    if (bomPresent_ && bomLength_ > 0 && ftello(stream_) == 0) {
        fseeko(stream_, bomLength_, SEEK_SET);
        lastIo_ = LastIo::None;
    }
    // A longer request grows and clears the buffer through SetRecordLength, and the limit becomes
    // the new length + 2. Example: ReadLine(100) with length 80 sets length 100 and reads up to
    // 102 bytes.
    if (maximum > recordLength_ + 2) {
        if (!SetRecordLength(maximum))
            return -1;
        maximum = recordLength_ + 2;
    } else if (maximum <= 0) {
        maximum = recordLength_ + 2;
    }
    // UTF-32 text is not read; other encodings are read byte by byte.
    if (encoding_ == EncUtf32LE || encoding_ == EncUtf32BE)
        return -1;
    PrepareRead();

    char *out = buffer_.data();
    int count = 0;
    while (count < maximum) {
        const int c = std::getc(stream_);
        // Ctrl-Z ends the line like end of file, but only end of file sets eof_. Nothing read
        // gives -1.
        if (c == EOF || c == kCtrlZ) {
            if (c == EOF)
                eof_ = true;
            if (count == 0)
                return -1;
            out[count] = '\0';
            return count;
        }
        if (c == '\n') {
            // LF and CR LF both end a line; a CR is dropped only directly before the LF.
            if (count > 0 && out[count - 1] == '\r')
                --count;
            out[count] = '\0';
            return count;
        }
        unsigned char b = static_cast<unsigned char>(c);
        // With sanitise, control bytes and non-ASCII bytes become blanks, except CR, which is
        // kept.
        if (sanitise && b != '\r' && (b < 0x20 || b > 0x7E))
            b = ' ';
        out[count++] = static_cast<char>(b);
    }
    // Reaching maximum stops without consuming the rest of the line, so the next call continues
    // it.
    out[count] = '\0';
    return count;
}

bool OrvFile::CanWriteRecord() const
{
    return !status_.Has(ErrNoFileName) && !status_.Has(ErrNoRecordBuffer) && openMode_ != ModeReadOnly && open_ &&
           stream_ != nullptr;
}

bool OrvFile::WriteRecordBuffer()
{
    // The whole recordLength_ bytes are written, then CR LF when crlf_ is set.
    if (!WriteBytes(buffer_.data(), static_cast<size_t>(recordLength_)) || (crlf_ && !WriteBytes("\r\n", 2))) {
        status_.Set(ErrInputOutput);
        return false;
    }
    return true;
}

bool OrvFile::WriteRecord(int index)
{
    if (!CanWriteRecord())
        return false;
    if (index != -1) {
        if (index < 0 || fseeko(stream_, static_cast<off_t>(index) * RecordUnit(), SEEK_SET) != 0) {
            status_.Set(ErrPositioning);
            return false;
        }
        lastIo_ = LastIo::None;
    }
    if (!WriteRecordBuffer())
        return false;
    // The count is updated only when it is known; -1 means unknown.
    if (recordCount_ >= 0)
        ++recordCount_;
    return true;
}

bool OrvFile::RewriteRecord()
{
    if (!CanWriteRecord())
        return false;
    const int unit = RecordUnit();
    // Steps back over the record just read and writes the buffer there. It then steps back again
    // and reads the record once more, so the buffer matches the file and the position ends after
    // the record.
    if (fseeko(stream_, -static_cast<off_t>(unit), SEEK_CUR) != 0) {
        status_.Set(ErrPositioning);
        return false;
    }
    lastIo_ = LastIo::None;
    if (!WriteRecordBuffer())
        return false;
    if (fseeko(stream_, -static_cast<off_t>(unit), SEEK_CUR) != 0) {
        status_.Set(ErrPositioning);
        return false;
    }
    lastIo_ = LastIo::None;
    ReadRecord(-1);
    return true;
}

bool OrvFile::WriteLine(bool formFeed)
{
    // Every status bit must be clear, a record length included.
    if (status_.Any() || openMode_ == ModeReadOnly || !open_ || stream_ == nullptr)
        return false;
    // When the file ended with Ctrl-Z and the position is at the end, the stream steps back one
    // byte so the new line overwrites the mark.
    if (trailingCtrlZ_) {
        const off_t pos = ftello(stream_);
        if (pos > 0 && pos == FileSize()) {
            fseeko(stream_, -1, SEEK_CUR);
            lastIo_ = LastIo::None;
            trailingCtrlZ_ = false;
        }
    }
    // Only the text up to the first NUL in the buffer is written.
    const std::string_view text = Line();
    if (!WriteBytes(text.data(), text.size())) {
        status_.Set(ErrInputOutput);
        return false;
    }
    // A form feed ends the line instead of CR LF.
    if (formFeed) {
        if (!WriteBytes("\f", 1)) {
            status_.Set(ErrInputOutput);
            return false;
        }
        return true;
    }
    if (crlf_ && !WriteBytes("\r\n", 2)) {
        status_.Set(ErrInputOutput);
        return false;
    }
    return true;
}

bool OrvFile::PutText(const char *text, int length, bool clearFirst)
{
    if (text == nullptr)
        return PutString(std::string_view(), clearFirst);
    // A positive length limits how many characters are read; otherwise the whole text is taken.
    const size_t n = length > 0 ? strnlen(text, static_cast<size_t>(length)) : std::strlen(text);
    return PutString(std::string_view(text, n), clearFirst);
}

bool OrvFile::PutString(std::string_view text, bool clearFirst)
{
    if (buffer_.empty())
        return false;
    if (clearFirst)
        ClearRecord();
    // An out-of-range position is clamped to the end, where nothing more fits.
    if (putPosition_ < 0 || putPosition_ > recordLength_)
        putPosition_ = recordLength_;
    const size_t room = static_cast<size_t>(recordLength_ - putPosition_);
    // Cut to the room left, never inside a UTF-8 sequence.
    const std::string_view fit = rtl::Utf8CutBytes(text, room);
    std::memcpy(buffer_.data() + putPosition_, fit.data(), fit.size());
    putPosition_ += static_cast<int>(fit.size());
    // The buffer has room at index recordLength_, so the terminator always fits.
    buffer_[static_cast<size_t>(putPosition_)] = '\0';
    return true;
}

bool OrvFile::PutTextW(const wchar_t *text, int length, bool clearFirst)
{
    if (text == nullptr)
        return PutString(std::string_view(), clearFirst);
    std::wstring_view w(text);
    // The length counts wide characters, before narrowing.
    if (length > 0 && static_cast<size_t>(length) < w.size())
        w = w.substr(0, static_cast<size_t>(length));
    return PutStringW(w, clearFirst);
}

bool OrvFile::PutStringW(std::wstring_view text, bool clearFirst)
{
    return PutString(rtl::Narrow(text), clearFirst);
}

bool OrvFile::PutAt(const char *data, int offset, int length)
{
    if (data == nullptr)
        return true;
    // Length 0 means the whole NUL-terminated text; an empty text succeeds without writing.
    if (length == 0) {
        if (*data == '\0')
            return true;
        length = static_cast<int>(std::min<size_t>(std::strlen(data), INT_MAX));
    }
    if (buffer_.empty())
        return false;
    // The 64-bit sum avoids overflow. Example with recordLength_ 10: PutAt("xyz", 8, 0) needs 11 >
    // 10 and is refused with ErrDataBeyondRecord. The put position and terminator are left
    // unchanged.
    if (offset < 0 || length < 0 || static_cast<int64_t>(offset) + length > recordLength_) {
        status_.Set(ErrDataBeyondRecord);
        return false;
    }
    std::memcpy(buffer_.data() + offset, data, static_cast<size_t>(length));
    return true;
}
