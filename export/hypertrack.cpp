/*
 * Reads and writes delimited lines on top of OrvTrack. ReadRecord takes bytes one at a time and
 * cuts them at the separator into segments, which StoreSegment and SplitLine put into successive
 * fields of record type 0. BuildRecord goes the other way: it turns the current type's values into
 * file bytes, blanks the characters that would break the line, and joins them with a ';' after
 * each field into the buffer that WriteCurrent writes. Open falls back to line mode when the base
 * opening rejects the file for lack of whole records.
 */
#include "export/hypertrack.h"

#include <cstdio>

OrvHyperTrack::OrvHyperTrack(bool crlf) : OrvTrack(crlf) {}

OrvHyperTrack::~OrvHyperTrack() = default;

bool OrvHyperTrack::Open(const char *name, int mode)
{
    if (OrvTrack::Open(name, mode))
        return true;
    // Only the whole-records failure is recovered; a file that did not open, or any other failure,
    // stays false.
    if (!IsOpen() || !status_.Has(ErrNoWholeRecords))
        return false;
    status_.Clear(ErrNoWholeRecords);
    lineMode_ = true;
    Rewind();
    return true;
}

void OrvHyperTrack::SplitLine(int field, const std::string &segment)
{
    OrvRecord *first = RecordType(0);
    if (first == nullptr)
        return;
    OrvField *f = first->FieldAt(field);
    if (f == nullptr)
        return;
    std::string value = segment;
    // Each apostrophe is doubled before storing, so O'Neil becomes O''Neil; SetText still cuts the
    // longer text to the field length.
    if (doubleApostrophes_) {
        std::string doubled;
        doubled.reserve(value.size() + 4);
        for (char c : value) {
            doubled.push_back(c);
            if (c == '\'')
                doubled.push_back('\'');
        }
        value.swap(doubled);
    }
    f->SetText(value.c_str());
}

void OrvHyperTrack::StoreSegment(int &next, std::string &segment)
{
    const OrvRecord *first = RecordType(0);
    // Segments past the first type's last field are dropped and flagged as overflow. next advances
    // only when a field takes the segment.
    if (first != nullptr && next < first->FieldCount()) {
        SplitLine(next, TextOfLine(segment));
        ++next;
    } else {
        overflow_ = true;
    }
    segment.clear();
}

bool OrvHyperTrack::ReadRecord(int)
{
    // Per-read state is reset first, so Overflow, LastReadLength and ErrLineTooLong describe this
    // read alone.
    overflow_ = false;
    lastRead_ = 0;
    status_.Clear(ErrLineTooLong);
    if (!IsOpen() || status_.Has(ErrNoRecordBuffer) || stream_ == nullptr)
        return false;
    // UTF-32 files always give false here, because this reading goes byte by byte.
    if (encoding_ == EncUtf32LE || encoding_ == EncUtf32BE)
        return false;

    // Every declared type's values are emptied, so fields that a short line leaves out read as
    // empty.
    for (const auto &type : types_)
        if (type)
            type->ClearValues(0);

    PrepareRead();
    // At the very start of the file the byte-order mark is skipped, so it never becomes part of
    // the first field.
    if (bomPresent_ && ftello(stream_) == 0)
        fseeko(stream_, bomLength_, SEEK_SET);

    if (RecordType(0) == nullptr)
        return false;
    currentType_ = 0;

    // Each segment is capped at the record unit, and at least 1 byte. Further bytes of the same
    // segment set the overflow.
    const size_t limit = static_cast<size_t>(RecordUnit() > 0 ? RecordUnit() : 1);
    int next = 0;
    int read = 0;
    std::string segment;
    for (;;) {
        const int c = std::fgetc(stream_);
        if (c == EOF) {
            eof_ = true;
            // An end of file before any byte means there are no more lines.
            if (read == 0)
                return false;
            break; // a last line without LF is a line
        }
        ++read;
        // A ^Z ends the reading like an end of file, but the bytes taken up to it are still
        // recorded in lastRead_.
        if (c == 26) {
            lastRead_ = read;
            return false;
        }
        // The ignored character is dropped anywhere in the line, inside values as well.
        if (ignored_ != '\0' && c == static_cast<unsigned char>(ignored_))
            continue;
        // A separator closes a segment even when the segment is empty, so 'a;;b' fills field 0
        // with a, field 1 with nothing and field 2 with b.
        if (c == static_cast<unsigned char>(separator_)) {
            StoreSegment(next, segment);
            continue;
        }
        if (c == '\n') {
            // One CR just before the LF is dropped. A CR anywhere else is kept as data.
            if (!segment.empty() && segment.back() == '\r')
                segment.pop_back();
            break;
        }
        char ch = static_cast<char>(c);
        // The other control bytes and DEL become blanks, which matches what BuildRecord writes.
        if (c != '\r' && (c < 0x20 || c == 0x7F))
            ch = ' ';
        if (segment.size() < limit) {
            segment.push_back(ch);
        } else {
            // More than a record can hold: the rest of the line is passed over, never
            // left behind to be read as a line of its own.
            overflow_ = true;
            status_.Set(ErrLineTooLong);
        }
    }
    // A trailing segment is stored only when it is not empty, so 'a;' fills one field and not two.
    if (!segment.empty())
        StoreSegment(next, segment);
    lastRead_ = read;
    ++recordNumber_;
    // The buffer is rebuilt from the fields just read, so it holds the line as the fields now give
    // it.
    BuildRecord(0);
    return true;
}

int OrvHyperTrack::CountFields()
{
    if (!IsOpen() || stream_ == nullptr)
        return -1;
    // The position is saved and restored around reading the first line; a failed Tell restores to
    // 0.
    const int64_t position = Tell(0);
    Rewind();
    const int got = ReadLine(0, true);
    int count = 0;
    // Any line that is read counts as one field plus one per separator: 'a;b;c' gives 3, and an
    // empty line gives 1.
    if (got >= 0) {
        count = 1;
        for (char c : Line())
            if (c == separator_)
                ++count;
    }
    Seek(position < 0 ? 0 : position, 0, 0);
    return count;
}

void OrvHyperTrack::BuildRecord(int type)
{
    // type is only checked against the declared range; the fields come from currentType_.
    if (type < 0 || type >= RecordTypeCount())
        return;
    const OrvRecord *record = RecordType(currentType_);
    if (record == nullptr)
        return;
    mended_.clear();
    unencodable_.clear();
    std::string line;
    for (int i = 0; i < record->FieldCount(); ++i) {
        const OrvField *f = record->FieldAt(i);
        if (f != nullptr && !f->Value().empty()) {
            std::string value = FileBytes(*f);
            bool mended = false;
            for (char &c : value) {
                const unsigned char u = static_cast<unsigned char>(c);
                // ';' is always blanked along with the configured separator, because the line is
                // always written with ';'.
                if (c == ';' || c == separator_ || (ignored_ != '\0' && c == ignored_) || u < 0x20 || u == 0x7F) {
                    c = ' ';
                    mended = true;
                }
            }
            if (mended)
                mended_.push_back(f->Name());
            line += value;
        }
        // Every field gets a ';', empty or not, so three fields with only the second one set write
        // ';b;'.
        line.push_back(';');
    }
    // The buffer grows to the line when a layout's values need more room than it has.
    if (static_cast<int>(line.size()) > RecordLength())
        SetRecordLength(static_cast<int>(line.size()));
    // The plain file's blanking: the record file's own would empty the fields as well.
    OrvFile::ClearRecord();
    PutString(line, false);
}

void OrvHyperTrack::BuildRecordByName(const char *name)
{
    // Every type whose name matches is built in turn, so with duplicate names the last match stays
    // current.
    putPosition_ = 0;
    const std::string wanted = name ? name : "";
    for (int i = 0; i < RecordTypeCount(); ++i) {
        const OrvRecord *r = RecordType(i);
        if (r && OrvSameTextNoCase(r->RecordName(), wanted)) {
            currentType_ = i;
            BuildRecord(i);
        }
    }
}

bool OrvHyperTrack::WriteCurrent(int)
{
    // Without a current type nothing is built or written.
    if (RecordType(currentType_) == nullptr)
        return false;
    BuildRecord(currentType_);
    return OrvFile::WriteLine(false);
}
