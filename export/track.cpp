/*
 * Reads and writes record files whose lines each belong to one of several declared record types.
 * Open looks at the first bytes to find the line ending and chooses between counted fixed records
 * and line mode. ReadRecord then takes a line, turns it into UTF-8 text, picks the record type by
 * the code in the code area and has that type parse the line. Writing goes the other way:
 * NewRecord or SetRecordType choose the current type and stamp its code, and WriteCurrent places
 * each nonblank value at its start before the base file writes the buffer. currentType_ is the
 * state that reading, building and writing share, and -1 means there is no current type.
 */
#include "export/track.h"

#include <cstring>

#include "framework/textexception.h"
#include "platform/rtl/text.h"
#include "platform/rtl/windows1252.h"

namespace {

// Returns the message for each track status bit, or null so that ErrorText falls back to the base
// file's messages.
const char *TrackText(uint32_t code)
{
    switch (code) {
    case OrvTrack::ErrCannotOpenTrack: return "Impossibile aprire il file tracciato";
    case OrvTrack::ErrUnexpectedEnd: return "Interruzione inattesa del file tracciato";
    case OrvTrack::ErrUndefinedType: return "Tipo record non definito sul tracciato";
    case OrvTrack::ErrUndeclaredRecord: return "Il record letto non \xC3\xA8 stato dichiarato";
    case OrvTrack::ErrCrWithoutLf: return "Trovato Carriage return senza Line Feed";
    case OrvTrack::ErrNoWholeRecords: return "Il file non contiene un numero finito di record";
    case OrvTrack::ErrLineTooLong: return "Riga pi\xC3\xB9 lunga del record dichiarato";
    default: return nullptr;
    }
}

const wchar_t *TrackTextW(uint32_t code)
{
    switch (code) {
    case OrvTrack::ErrCannotOpenTrack: return L"Impossibile aprire il file tracciato";
    case OrvTrack::ErrUnexpectedEnd: return L"Interruzione inattesa del file tracciato";
    case OrvTrack::ErrUndefinedType: return L"Tipo record non definito sul tracciato";
    case OrvTrack::ErrUndeclaredRecord: return L"Il record letto non \u00E8 stato dichiarato";
    case OrvTrack::ErrCrWithoutLf: return L"Trovato Carriage return senza Line Feed";
    case OrvTrack::ErrNoWholeRecords: return L"Il file non contiene un numero finito di record";
    case OrvTrack::ErrLineTooLong: return L"Riga pi\u00F9 lunga del record dichiarato";
    default: return nullptr;
    }
}

// The next line as the file holds it (one CR before the LF dropped), with the control
// characters other than CR read as blanks; -1 at the end of the file.
int ReadFileLine(OrvFile &file)
{
    const int got = file.ReadLine(0, false);
    char *line = file.Record();
    // The blanking happens in the record buffer itself.
    for (int i = 0; i < got; ++i) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if ((c < 0x20 && c != '\r') || c == 0x7F)
            line[i] = ' ';
    }
    return got;
}

// A UTF-8 continuation byte has the bit pattern 10xxxxxx.
bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Keeps whole, well-formed UTF-8 sequences; every other byte from 0x80 up becomes a blank.
void BlankBrokenSequences(std::string &s)
{
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        const size_t len = rtl::Utf8SequenceLength(b);
        // A sequence is kept only if its length is over 1, it fits in the string and every byte
        // after the lead is a continuation byte.
        bool ok = len > 1 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k)
            ok = IsContinuation(static_cast<unsigned char>(s[i + k]));
        if (ok) {
            const std::wstring w = rtl::Widen(std::string_view(s).substr(i, len));
            // It must also widen to exactly one character that is not the replacement character.
            ok = w.size() == 1 && w[0] != 0xFFFD;
        }
        if (!ok) {
            // Only this byte is blanked, and scanning resumes at the next byte, which is checked
            // afresh.
            s[i] = ' ';
            ++i;
            continue;
        }
        i += len;
    }
}

// Trims blanks only, not tabs; FormatRecord uses it to skip values made only of blanks.
std::string_view Trimmed(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace

const char *FindByte(const char *buffer, char value, int length)
{
    // A null buffer or a length of 0 or less gives null without calling memchr.
    if (buffer == nullptr || length <= 0)
        return nullptr;
    return static_cast<const char *>(std::memchr(buffer, static_cast<unsigned char>(value),
                                                 static_cast<size_t>(length)));
}

OrvTrack::OrvTrack(bool crlf) : OrvFile(crlf) {}

OrvTrack::~OrvTrack() { FreeRecords(); }

const char *OrvTrack::ErrorText(uint32_t code) const
{
    if (const char *text = TrackText(code))
        return text;
    return OrvFile::ErrorText(code);
}

const wchar_t *OrvTrack::ErrorTextW(uint32_t code) const
{
    if (const wchar_t *text = TrackTextW(code))
        return text;
    return OrvFile::ErrorTextW(code);
}

int OrvTrack::DeclareRecord(const OrvRecordDescriptor &layout)
{
    return DeclareRecord(std::make_unique<OrvRecord>(layout));
}

int OrvTrack::DeclareRecord(std::unique_ptr<OrvRecord> record)
{
    if (!record)
        return -1;
    // With a code area set, a type whose code has a different length could never be recognised, so
    // it is refused with ErrUndefinedType and -1.
    if (codeLength_ > 0 && static_cast<int>(record->TypeCode().size()) != codeLength_) {
        status_.Set(ErrUndefinedType);
        return -1;
    }
    types_.push_back(std::move(record));
    // The returned index is the type's number for RecordType, SetRecordType and NewRecord.
    return static_cast<int>(types_.size()) - 1;
}

void OrvTrack::SetCodeArea(int position, int length)
{
    codePosition_ = position;
    // A negative length is stored as 0, which turns off both code matching and the code-length
    // check.
    codeLength_ = length < 0 ? 0 : length;
}

OrvRecord *OrvTrack::RecordType(int index) const
{
    if (index < 0 || index >= RecordTypeCount())
        return nullptr;
    return types_[static_cast<size_t>(index)].get();
}

void OrvTrack::FreeRecords()
{
    types_.clear();
    // Freeing the types also forgets the current one.
    currentType_ = -1;
}

bool OrvTrack::Open(const char *name, int mode)
{
    // Bits 9 to 31 of the status are cleared on each opening; the lower bits are left as they are.
    for (unsigned bit = 9; bit < 32; ++bit)
        status_.Clear(bit);
    if (!OrvFile::Open(name, mode))
        return false;

    const int length = RecordLength();
    // Without a record length there is nothing to detect, and the file opens as it is.
    if (length <= 0)
        return true;
    std::vector<char> head(static_cast<size_t>(2 * length + 4));
    Rewind();
    PrepareRead();
    const size_t got = std::fread(head.data(), 1, head.size(), stream_);
    // A file shorter than one record opens without line-end detection or record counting.
    if (got < static_cast<size_t>(length)) {
        Rewind();
        return true;
    }

    // Every opening detects afresh: a file read before leaves no line-end setting behind.
    const char *lf = FindByte(head.data(), '\n', static_cast<int>(got));
    // No LF means fixed records with no line end. An LF after a CR means CR LF lines. A bare LF
    // marks a text file with LF endings.
    if (lf == nullptr) {
        crlf_ = false;
        lfOnlyMark_ = 0;
    } else if (lf > head.data() && lf[-1] == '\r') {
        crlf_ = true;
        lfOnlyMark_ = 0;
    } else {
        crlf_ = false;
        lfOnlyMark_ = 1;
    }

    // Records end in CR LF or in nothing; a file whose lines end in LF alone is a text file,
    // and so is a UTF-8 one, whose records are not counted in bytes.
    if (lineMode_ || lfOnlyMark_ || Utf8Marked())
        recordCount_ = -1;
    else
        CountRecords();
    Rewind();

    // When the records were not counted, a file with line ends is read line by line. One with no
    // line ends cannot be split, and the opening fails with ErrNoWholeRecords.
    if (recordCount_ == -1) {
        if (crlf_ || lfOnlyMark_) {
            lineMode_ = true;
            status_.Clear(ErrNoWholeRecords);
            return true;
        }
        status_.Set(ErrNoWholeRecords);
        return false;
    }
    status_.Clear(ErrNoWholeRecords);
    return true;
}

bool OrvTrack::ReadTextLine()
{
    // A line shorter than the record length plus 2 bytes fits in the buffer and is accepted as
    // read.
    const int maximum = RecordLength() + 2;
    for (;;) {
        const int got = ReadFileLine(*this);
        if (got < 0)
            return false;
        // Empty lines are skipped and never returned as records.
        if (got == 0)
            continue;
        if (got < maximum)
            return true;
        // The line filled the buffer: see whether it goes on. What follows up to the LF is
        // passed over, so the tail never passes for a record of its own.
        const std::string first(Line());
        bool tooLong = false;
        for (;;) {
            const int more = ReadFileLine(*this);
            if (more < 0)
                break;
            // An empty follow-up read means the first chunk was the whole line. Text after it, or
            // another full chunk, makes the line too long.
            if (more < maximum) {
                tooLong = tooLong || more > 0;
                break;
            }
            tooLong = true;
        }
        if (tooLong) {
            // The read fails only after the whole tail has been taken, so the next read starts at
            // a fresh line.
            status_.Set(ErrLineTooLong);
            return false;
        }
        // No longer than the buffer: the line itself, restored (a CR that stood just before
        // the LF is not part of it).
        std::string line = first;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        char *buffer = Record();
        std::memcpy(buffer, line.data(), line.size());
        buffer[line.size()] = '\0';
        return true;
    }
}

bool OrvTrack::ReadRecord(int index)
{
    status_.Clear(ErrUndeclaredRecord);
    status_.Clear(ErrLineTooLong);
    if (lineMode_) {
        if (!ReadTextLine()) {
            // Only a too-long line forgets the current type; a plain end of file keeps it.
            if (status_.Has(ErrLineTooLong))
                currentType_ = -1;
            return false;
        }
        // In line mode the record counter advances only for sequential reads, where index is -1.
        if (index == -1)
            ++recordNumber_;
    } else if (!OrvFile::ReadRecord(index)) {
        return false;
    }
    // Without declared types a line is still taken from the file, but it is not parsed and the
    // result is false.
    if (types_.empty())
        return false;

    // The code, like the fields, stands at a position counted in characters.
    const std::string text = TextOfLine(Line());
    int found = 0;
    // With a single type every line is of that type; the code is compared only when two or more
    // types are declared.
    if (types_.size() >= 2) {
        found = -1;
        const std::wstring line = rtl::Widen(text);
        const size_t at = codePosition_ > 0 ? static_cast<size_t>(codePosition_ - 1) : 0;
        // A code length of 0, or a line too short for the whole code area, leaves the type
        // unfound. With the code at position 1 and length 2, a line starting 'B2' selects the
        // first type whose code is 'B2'.
        if (codeLength_ > 0 && line.size() >= at + static_cast<size_t>(codeLength_)) {
            const std::string code = rtl::Narrow(std::wstring_view(line).substr(at, static_cast<size_t>(codeLength_)));
            for (size_t i = 0; i < types_.size(); ++i)
                if (types_[i] && types_[i]->TypeCode() == code) {
                    found = static_cast<int>(i);
                    break;
                }
        }
        // An unrecognised line clears the current type and fails with ErrUndeclaredRecord.
        if (found < 0) {
            currentType_ = -1;
            status_.Set(ErrUndeclaredRecord);
            return false;
        }
    }
    currentType_ = found;
    if (types_[static_cast<size_t>(found)])
        types_[static_cast<size_t>(found)]->ParseLine(text.c_str());
    return true;
}

bool OrvTrack::SetRecordType(int type)
{
    if (type < 0 || type >= RecordTypeCount())
        return false;
    currentType_ = type;
    const OrvRecord *record = types_[static_cast<size_t>(type)].get();
    // The code is stamped only with a code position set and a nonempty code; the position counts
    // from 1, and the offset given to PutAt from 0.
    if (record && !record->TypeCode().empty() && codePosition_ >= 1)
        PutAt(record->TypeCode().c_str(), codePosition_ - 1, static_cast<int>(record->TypeCode().size()));
    return true;
}

bool OrvTrack::NewRecord(int type)
{
    // The buffer is blanked first, so a failed choice leaves an empty record and no current type.
    OrvFile::ClearRecord();
    if (!SetRecordType(type) || !types_[static_cast<size_t>(type)]) {
        currentType_ = -1;
        return false;
    }
    OrvRecord &record = *types_[static_cast<size_t>(type)];
    for (int i = 0; i < record.FieldCount(); ++i)
        if (OrvField *f = record.FieldAt(i))
            f->SetText(f->DefaultValue().c_str());
    return true;
}

bool OrvTrack::NewRecordByName(const char *text)
{
    const std::string wanted = text ? text : "";
    bool matched = false;
    for (size_t i = 0; i < types_.size(); ++i) {
        const OrvRecord *r = types_[i].get();
        // A type matches by its name or its type code, ignoring ASCII case. NewRecord is called
        // before the ||, so no match is skipped, and the last match ends up current.
        if (r && (OrvSameTextNoCase(r->RecordName(), wanted) || OrvSameTextNoCase(r->TypeCode(), wanted)))
            matched = NewRecord(static_cast<int>(i)) || matched;
    }
    if (!matched) {
        currentType_ = -1;
        OrvFile::ClearRecord();
    }
    return matched;
}

void OrvTrack::ClearRecordFrom(int first)
{
    // Only a track with a single type clears field values, from first on. With several types no
    // type is current, and only the buffer is blanked.
    if (types_.size() < 2) {
        currentType_ = 0;
        if (!types_.empty() && types_[0])
            types_[0]->ClearValues(first);
    } else {
        currentType_ = -1;
    }
    OrvFile::ClearRecord();
}

void OrvTrack::ClearRecord() { ClearRecordFrom(0); }

std::string OrvTrack::TextOfLine(std::string_view bytes) const
{
    // Lines from a file without a UTF-8 mark are converted from Windows-1252. Marked files are
    // UTF-8 already and only have their broken sequences blanked.
    if (!Utf8Marked())
        return rtl::FromWindows1252(bytes);
    std::string text(bytes);
    BlankBrokenSequences(text);
    return text;
}

std::string OrvTrack::FileBytes(const OrvField &field)
{
    bool replaced = false;
    // The value is cut to the field length in characters before conversion, so it fits as one byte
    // a character. Fields holding characters that Windows-1252 lacks are named in unencodable_.
    std::string bytes =
        rtl::ToWindows1252(rtl::Utf8CutChars(field.Value(), static_cast<size_t>(field.Length())), &replaced);
    if (replaced)
        unencodable_.push_back(field.Name());
    return bytes;
}

void OrvTrack::FormatRecord(int type)
{
    unencodable_.clear();
    // type is only checked against the declared range; the fields come from currentType_.
    if (type < 0 || type >= RecordTypeCount())
        return;
    OrvRecord *record = RecordType(currentType_);
    if (record == nullptr)
        return;
    for (int i = 0; i < record->FieldCount(); ++i) {
        const OrvField *f = record->FieldAt(i);
        // All-blank values are skipped and leave the buffer as it is at that place: blanks after a
        // clear, or a stamped type code.
        if (f == nullptr || Trimmed(f->Value()).empty())
            continue;
        const std::string bytes = FileBytes(*f);
        // Start 1 maps to offset 0.
        PutAt(bytes.data(), f->Start() - 1, static_cast<int>(bytes.size()));
    }
}

bool OrvTrack::WriteCurrent(int index)
{
    FormatRecord(currentType_);
    return OrvFile::WriteRecord(index);
}

bool OrvTrack::WriteCurrentFilled(int index, char fill)
{
    FormatRecord(currentType_);
    // After formatting, the code area is overwritten with the fill character. With a code at
    // position 1, length 2 and fill '0', '00' is written there.
    if (codePosition_ >= 1 && codeLength_ > 0) {
        const std::string blanks(static_cast<size_t>(codeLength_), fill);
        PutAt(blanks.c_str(), codePosition_ - 1, codeLength_);
    }
    return OrvFile::WriteRecord(index);
}

OrvRecord &OrvTrack::CurrentRecord()
{
    OrvRecord *record = RecordType(currentType_);
    // Without a current type, -1 after a failed read or choice, there is no record to hand out.
    if (record == nullptr)
        throw OrvTextException(L"Nessun record attivo: operazione non valida");
    return *record;
}
