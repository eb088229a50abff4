/*
 * Reads parts out of a zip package one piece at a time and writes new packages, keeping memory
 * within limits for damaged or hostile archives. Open checks the file's signature and indexes each
 * non-folder entry, refusing encrypted or duplicate parts. OpenPart checks a part's declared size
 * against a cap for that part, an inflate ratio and a running total, then returns an Inflater that
 * checks the size and CRC as it produces bytes. ReadAhead runs a reader on a worker thread, and
 * readAll drains a reader. A blob from TakeKept lets UnpackKeptPart rebuild a part later without
 * the archive, and WritePackage builds the new archive in a temporary file before it replaces the
 * target.
 */
#include "platform/spreadsheet/xlsx/package.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include "platform/rtl/errortext.h"
#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/xlsx/xml_part.h"

namespace spreadsheet::xlsx {

namespace {
// Read-only archives are released with zip_discard, which frees the handle without writing
// anything back.
struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

// One Read appends at most one piece of inflated output, fed from compressed input that is read 64
// KiB at a time into the Inflater's own buffer.
constexpr size_t kPieceBytes = 256u << 10;     // inflated bytes handed out at a time
constexpr size_t kInputBytes = 64u << 10;      // compressed bytes read at a time

// Each side drops one leading '/' before the comparison that ignores case, so "/xl/Workbook.xml"
// matches "xl/workbook.xml".
bool sameName(std::string_view a, std::string_view b)
{
    if (!a.empty() && a.front() == '/')
        a.remove_prefix(1);
    if (!b.empty() && b.front() == '/')
        b.remove_prefix(1);
    return SameNameIgnoringCase(a, b);
}

// Rounds down to whole mebibytes: 1572864 bytes gives "1 MiB", and anything below 1 MiB gives "0
// MiB".
std::string mebibytes(uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

// What a libzip failure means, for the user; the system's cause follows where libzip has one.
std::string zipCause(const zip_error_t *ze)
{
    const int code = zip_error_code_zip(ze);
    // The system error number is added only when libzip classes the secondary error as a system
    // error; zlib and other kinds of secondary code are not errno values.
    const int system = zip_error_system_type(ze) == ZIP_ET_SYS ? zip_error_code_system(ze) : 0;
    std::string cause;
    switch (code) {
    case ZIP_ER_NOZIP: cause = "non è un archivio zip"; break;
    case ZIP_ER_INCONS: cause = "l'indice delle parti dell'archivio è incoerente"; break;
    case ZIP_ER_EOF: cause = "il file finisce prima del previsto"; break;
    case ZIP_ER_CRC: cause = "CRC non corrispondente"; break;
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA: cause = "dati compressi non validi"; break;
    case ZIP_ER_INVAL: cause = "dati dell'archivio non validi"; break;
    case ZIP_ER_NOENT: cause = "elemento non presente"; break;
    case ZIP_ER_MULTIDISK: cause = "archivio suddiviso su più dischi, non gestito"; break;
    case ZIP_ER_COMPNOTSUPP: cause = "metodo di compressione non gestito"; break;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD: cause = "contenuto cifrato con una password"; break;
    case ZIP_ER_MEMORY: cause = "memoria insufficiente"; break;
    case ZIP_ER_OPEN: cause = "impossibile aprire il file"; break;
    case ZIP_ER_READ: cause = "errore di lettura"; break;
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL: cause = "errore di posizionamento nel file"; break;
    case ZIP_ER_WRITE: cause = "errore di scrittura"; break;
    case ZIP_ER_CLOSE: cause = "chiusura del file non riuscita"; break;
    case ZIP_ER_TMPOPEN: cause = "impossibile creare il file temporaneo"; break;
    case ZIP_ER_RENAME: cause = "impossibile rinominare il file temporaneo"; break;
    case ZIP_ER_REMOVE: cause = "impossibile eliminare il file"; break;
    default: cause = "errore n. " + std::to_string(code) + " della libreria zip"; break;
    }
    if (system != 0)
        cause += ": " + rtl::SystemErrorText(system);
    return cause;
}

// Handles a bare libzip code, such as the one zip_open reports, by wrapping it in a temporary
// zip_error_t so both overloads share one table.
std::string zipCause(int code)
{
    zip_error_t ze;
    zip_error_init_with_code(&ze, code);
    std::string cause = zipCause(&ze);
    zip_error_fini(&ze);
    return cause;
}

// Kept parts: a tag, then for a deflated part its declared size and CRC and the compressed bytes,
// for any other the bytes themselves.
constexpr char kKeptDeflated = 'D';
constexpr char kKeptBytes = 'B';
// 1 tag byte, then 8 size bytes and 4 CRC bytes, least significant first, as TakeKept writes them
// and UnpackKeptPart reads them.
constexpr size_t kKeptHeader = 1 + 8 + 4;

// Inflates one part, from the archive or from kept compressed bytes, checking the inflated
// size against the declared one as it goes (never more than declared is produced) and the
// CRC at the end.
class Inflater final : public PartReader {
public:
    // compressed is the number of input bytes input() may take, and equals size for a stored part.
    // deflated selects raw inflate; otherwise bytes pass through unchanged.
    Inflater(std::string name, uint64_t size, uint64_t compressed, uint32_t crc, bool deflated)
        : name_(std::move(name)), size_(size), compressed_(compressed), crc_(crc), deflated_(deflated)
    {
    }
    ~Inflater() override
    {
        // z_ is set up lazily on the first Read of a deflated part, so there is a stream to end
        // only after that.
        if (zReady_)
            inflateEnd(&z_);
    }

    // Takes ownership of file. keep asks for the bytes read to be copied so that TakeKept can
    // return them.
    void FromArchive(zip_file_t *file, bool keep)
    {
        file_.reset(file);
        keep_ = keep;
    }
    // The view is not copied, so the bytes it points to must outlive the reader. In UnpackKeptPart
    // the kept string outlives the local Inflater.
    void FromMemory(std::string_view compressed) { memory_ = compressed; }

    // Appends at most one piece and returns true; true with out unchanged means the part has
    // ended. On failure out goes back to its old length, and from then on, as after a normal end,
    // calls append nothing and return true.
    bool Read(std::string &out, std::string &error) override
    {
        if (finished_)
            return true;
        // One byte more than the declared rest, so that a part longer than declared shows.
        const size_t room = static_cast<size_t>(std::min<uint64_t>(kPieceBytes, size_ - produced_ + 1));
        // Example: with size_ 10 and produced_ 10, room is 1. A stored part that still yields a
        // byte reaches 11 and fails as too long, while a proper end reads 0 bytes.
        const size_t old = out.size();
        out.resize(old + room);
        char *dst = out.data() + old;
        size_t got = 0;
        bool end = false;
        if (deflated_) {
            if (!zReady_) {
                // A negative window size asks zlib for raw deflate data without a zlib header,
                // which is how zip stores deflated entries.
                if (inflateInit2(&z_, -MAX_WBITS) != Z_OK)
                    return failed(out, old, error, "memoria insufficiente per decomprimere");
                zReady_ = true;
            }
            z_.next_out = reinterpret_cast<Bytef *>(dst);
            z_.avail_out = static_cast<uInt>(room);
            // Fills the whole room unless the stream ends or fails, so every piece except the last
            // is exactly room bytes.
            while (z_.avail_out > 0) {
                // Input is refilled only after zlib has used up the previous batch, and never
                // beyond compressed_, so a stream that needs more than the entry's compressed size
                // fails as truncated.
                if (z_.avail_in == 0 && taken_ < compressed_) {
                    const int64_t n = input(input_, std::min<uint64_t>(kInputBytes, compressed_ - taken_), error);
                    if (n <= 0)
                        return failed(out, old, error, n < 0 ? error : "dati compressi troncati");
                    z_.next_in = reinterpret_cast<Bytef *>(input_);
                    z_.avail_in = static_cast<uInt>(n);
                }
                const int rc = inflate(&z_, Z_NO_FLUSH);
                if (rc == Z_STREAM_END) {
                    end = true;
                    break;
                }
                // Z_BUF_ERROR means zlib could make no progress. It is fatal only when all
                // compressed input has been taken; otherwise the next pass refills the input.
                if (rc == Z_BUF_ERROR && z_.avail_in == 0 && taken_ >= compressed_)
                    return failed(out, old, error, "dati compressi troncati");
                if (rc != Z_OK && rc != Z_BUF_ERROR)
                    return failed(out, old, error, "dati compressi non validi");
            }
            got = room - z_.avail_out;
        } else {
            // Stored parts are copied straight into out, and an empty read marks the end. The copy
            // into kept_ happens here because input() keeps bytes only for deflated parts.
            while (got < room) {
                const int64_t n = input(dst + got, room - got, error);
                if (n < 0)
                    return failed(out, old, error, error);
                if (n == 0) {
                    end = true;
                    break;
                }
                got += static_cast<size_t>(n);
                if (keep_)
                    kept_.append(dst + got - static_cast<size_t>(n), static_cast<size_t>(n));
            }
        }
        out.resize(old + got);
        produced_ += got;
        // The CRC covers every produced byte in order, so it is complete when the end is reached.
        crcSoFar_ = crc32_z(crcSoFar_, reinterpret_cast<const Bytef *>(out.data() + old), got);
        if (produced_ > size_)
            return failed(out, old, error, "più lunga di quanto dichiara l'archivio");
        // A deflated stream can end short of size_, and a stored part ends on its first empty
        // read, so both end checks apply to either kind.
        if (end) {
            finished_ = true;
            if (produced_ != size_)
                return failed(out, old, error, "più corta di quanto dichiara l'archivio");
            if (crcSoFar_ != crc_)
                return failed(out, old, error, "CRC non corrispondente");
        }
        return true;
    }

    // For a deflated part the blob holds the compressed bytes, so the part can be inflated again
    // later without the archive; for any other part it holds the plain bytes. Swapping with an
    // empty string frees kept_, so a second call returns only the tag and header.
    std::string TakeKept() override
    {
        std::string blob;
        if (deflated_) {
            blob.reserve(kKeptHeader + kept_.size());
            blob += kKeptDeflated;
            // Example: a size of 0x0102 is written as 02 01 00 00 00 00 00 00.
            for (int i = 0; i < 8; ++i)
                blob += static_cast<char>(size_ >> (8 * i));
            for (int i = 0; i < 4; ++i)
                blob += static_cast<char>(crc_ >> (8 * i));
        } else {
            blob += kKeptBytes;
        }
        blob += kept_;
        std::string().swap(kept_);
        return blob;
    }

private:
    // why may be error itself. The concatenation builds a new string before the assignment, so the
    // cause survives. Setting finished_ makes later Reads add nothing.
    bool failed(std::string &out, size_t old, std::string &error, const std::string &why)
    {
        out.resize(old);
        finished_ = true;
        error = "la parte " + name_ + " è danneggiata (" + why + ")";
        return false;
    }

    // Compressed bytes (deflated parts) or the part's bytes (any other), from where they are.
    int64_t input(char *buf, size_t n, std::string &error)
    {
        // From the archive, zip_fread returns -1 on failure and the cause comes from the file's
        // error. From memory, it copies up to n of the bytes left and returns 0 once the view is
        // empty.
        int64_t got;
        if (file_) {
            got = zip_fread(file_.get(), buf, n);
            if (got < 0)
                error = zipCause(zip_file_get_error(file_.get()));
        } else {
            got = static_cast<int64_t>(std::min(n, memory_.size()));
            std::memcpy(buf, memory_.data(), static_cast<size_t>(got));
            memory_.remove_prefix(static_cast<size_t>(got));
        }
        // taken_ counts input for both kinds, but only deflated input is kept here; stored bytes
        // are kept in Read.
        if (got > 0) {
            taken_ += static_cast<uint64_t>(got);
            if (keep_ && deflated_)
                kept_.append(buf, static_cast<size_t>(got));
        }
        return got;
    }

    std::string name_;
    uint64_t size_, compressed_;
    uint32_t crc_;
    bool deflated_;
    std::unique_ptr<zip_file_t, ZipFileCloser> file_;
    std::string_view memory_;
    bool keep_ = false;
    std::string kept_;
    z_stream z_{};
    bool zReady_ = false;
    bool finished_ = false;
    uint64_t taken_ = 0, produced_ = 0;
    // crc32_z with a null buffer returns zlib's starting CRC value.
    uLong crcSoFar_ = crc32_z(0, nullptr, 0);
    char input_[kInputBytes];
};

// Runs the inner reader on its own thread and keeps up to kAhead pieces ready, so inflating
// overlaps with the caller's work. Pieces come out in order. The worker stops at the first empty
// piece or failure, and a failure is reported only after every piece queued before it has been
// taken.
class ReadAheadReader final : public PartReader {
public:
    // worker_ is declared last, so every other member is built before the thread starts to use
    // them.
    explicit ReadAheadReader(std::unique_ptr<PartReader> inner)
        : inner_(std::move(inner)), worker_([this] { run(); })
    {
    }
    // stop_ wakes a worker that is waiting for room. A worker inside inner_->Read finishes that
    // read first, so destruction can wait for one piece.
    ~ReadAheadReader() override
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        worker_.join();
    }

    bool Read(std::string &out, std::string &error) override
    {
        std::unique_lock lock(mutex_);
        // Pieces still queued are handed out even after the worker has finished.
        changed_.wait(lock, [this] { return !ready_.empty() || finished_; });
        if (ready_.empty()) {
            if (!error_.empty())
                error = error_;
            // An empty error_ at the end means a clean end: true with nothing appended.
            return error_.empty();
        }
        out.append(ready_.front());
        // The handed-out string keeps its capacity in spare_, so the worker can clear it and reuse
        // its buffer. The notify also wakes a worker waiting for room.
        spare_.push_back(std::move(ready_.front()));
        ready_.pop_front();
        changed_.notify_all();
        return true;
    }

    std::string TakeKept() override
    {
        std::unique_lock lock(mutex_);
        // finished_ is set only after an empty piece, a failure or stop_, and a worker with kAhead
        // pieces queued waits for room. So the part should be read through Read to its end first,
        // and then the inner reader is no longer in use on the other thread.
        changed_.wait(lock, [this] { return finished_; });
        return inner_->TakeKept();
    }

private:
    static constexpr size_t kAhead = 4;

    // Reads happen outside the lock, so the caller can take pieces meanwhile; only the queue
    // handoff and the reuse of spare strings are locked.
    void run()
    {
        std::string piece, error;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return ready_.size() < kAhead || stop_; });
                if (stop_)
                    break;
                if (!spare_.empty()) {
                    piece = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            piece.clear();
            bool ok;
            // Exceptions from the inner reader become an error text here, because an exception
            // that escapes a thread's function ends the program.
            try {
                ok = inner_->Read(piece, error);
            } catch (const std::bad_alloc &) {
                ok = false;
                error = "memoria insufficiente per leggere il file";
            } catch (const std::exception &) {
                ok = false;
                error = "errore imprevisto durante la lettura";
            }
            std::lock_guard lock(mutex_);
            // A successful empty piece means the inner reader has ended. In either case the worker
            // stops, and finished_ is set after the loop.
            if (!ok || piece.empty()) {
                error_ = ok ? std::string() : (error.empty() ? "lettura non riuscita" : error);
                break;
            }
            ready_.push_back(std::move(piece));
            changed_.notify_all();
        }
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
    }

    std::unique_ptr<PartReader> inner_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string> ready_;
    std::vector<std::string> spare_;
    bool stop_ = false, finished_ = false;
    std::string error_;
    std::thread worker_;
};

// Appends until a successful Read adds nothing, and stops at the first failure.
bool readAll(PartReader &reader, std::string &out, std::string &error)
{
    for (;;) {
        size_t before = out.size();
        if (!reader.Read(out, error))
            return false;
        if (out.size() == before)
            return true;
    }
}

} // namespace

struct Package::Zip {
    std::unique_ptr<zip_t, ZipCloser> archive;
};

Package::Package() = default;
Package::~Package() = default;

// docProps/ parts, .rels parts and [Content_Types].xml get kMaxSmallPartBytes, and every other
// part gets kMaxPackageBytes. For example, "xl/_rels/workbook.xml.rels" gets the small cap and
// "xl/worksheets/sheet1.xml" the large one.
uint64_t SizeCapOf(std::string_view name)
{
    auto endsWith = [&](std::string_view tail) {
        return name.size() >= tail.size() && SameNameIgnoringCase(name.substr(name.size() - tail.size()), tail);
    };
    const bool properties = name.size() >= 9 && SameNameIgnoringCase(name.substr(0, 9), "docProps/");
    return properties || endsWith(".rels") || SameNameIgnoringCase(name, "[Content_Types].xml") ? kMaxSmallPartBytes
                                                                                              : kMaxPackageBytes;
}

// The limit is kLoadAllowance plus kLoadRatio times the archive size. The size is clamped to
// kMaxPackageBytes first to keep the product bounded, and the result never exceeds
// kMaxPackageBytes.
LoadBudget::LoadBudget(uint64_t archiveBytes)
    : limit_(std::min(kMaxPackageBytes, kLoadAllowance + kLoadRatio * std::min(archiveBytes, kMaxPackageBytes)))
{
}

std::string LoadBudget::Refusal() const
{
    return "il contenuto dell'archivio occupa, una volta letto, più della memoria ammessa per un file di questa "
           "dimensione (" + mebibytes(limit_) + "): archivio danneggiato o costruito per esaurire la memoria";
}

// PK 03 04 starts a local file header, which comes first in any non-empty zip. PK 05 06 is the
// end-of-central-directory record, which is all an empty zip contains.
bool StartsAsZipArchive(std::span<const unsigned char> head)
{
    static const unsigned char entry[4] = {'P', 'K', 0x03, 0x04}, empty[4] = {'P', 'K', 0x05, 0x06};
    return head.size() >= 4 && (std::memcmp(head.data(), entry, 4) == 0 || std::memcmp(head.data(), empty, 4) == 0);
}

// zip_ and entries_ are replaced only on full success. archiveBytes_ is set once the signature
// check and the length check pass.
bool Package::Open(const std::string &path, std::string &error)
{
    // The first bytes and the length are read with stdio before libzip opens the file, so an
    // unreadable or non-zip file gets its own message rather than a libzip code. If ftell fails,
    // length is -1 and the file is refused.
    unsigned char magic[8] = {};
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "file non trovato o non leggibile (" + rtl::SystemErrorText(errno) + ")";
        return false;
    }
    size_t got = std::fread(magic, 1, sizeof magic, f);
    const int readError = std::ferror(f) ? errno : 0;
    long length = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::fclose(f);
    if (readError != 0) {
        error = "file non leggibile (" + rtl::SystemErrorText(readError) + ")";
        return false;
    }
    if (!StartsAsZipArchive(std::span(magic, got)) || length < 0) {
        error = "il file non è un archivio .xlsx (zip) valido";
        return false;
    }
    archiveBytes_ = static_cast<uint64_t>(length);
    int zerr = 0;
    auto zip = std::make_unique<Zip>();
    zip->archive.reset(zip_open(path.c_str(), ZIP_RDONLY, &zerr));
    if (!zip->archive) {
        error = "archivio zip danneggiato o troncato (" + zipCause(zerr) + ")";
        return false;
    }
    zip_int64_t count = zip_get_num_entries(zip->archive.get(), 0);
    // A negative count means libzip could not count the entries.
    if (count < 0 || static_cast<size_t>(count) > kMaxParts) {
        error = "l'archivio contiene troppe parti";
        return false;
    }
    std::vector<Entry> entries;
    entries.reserve(static_cast<size_t>(count));
    std::unordered_set<std::string> names;   // as part names compare: case-insensitively
    // Every stat field that goes into an Entry must be valid, or the entry is refused.
    constexpr zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip->archive.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || (st.valid & needed) != needed) {
            error = "voce " + std::to_string(i) + " dell'archivio illeggibile";
            return false;
        }
        // Some writers separate the folders of a name with '\', as Windows paths do: the part is
        // the one its '/' name gives, and a save writes it so.
        std::string name = st.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        // Runs after the '\' replacement, so a name ending in '\' also counts as a folder.
        if (!name.empty() && name.back() == '/')
            continue;  // a folder entry
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            error = "la parte " + name + " è cifrata";
            return false;
        }
        // Two entries for one part: reading one and writing back the other would change the
        // workbook, and other readers disagree on which one counts.
        std::string key = name.starts_with('/') ? name.substr(1) : name;
        // The key drops one leading '/' and lowercases ASCII letters, so "/XL/a.xml" and
        // "xl/A.xml" collide.
        for (char &c : key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (!names.insert(std::move(key)).second) {
            error = "l'archivio contiene più volte la parte " + name;
            return false;
        }
        entries.push_back({std::move(name), static_cast<uint64_t>(i), st.size, st.comp_size, st.crc,
                           static_cast<uint16_t>(st.comp_method)});
    }
    zip_ = std::move(zip);
    entries_ = std::move(entries);
    return true;
}

// Linear search with sameName; returns the first match, or npos when there is none.
size_t Package::Find(std::string_view name) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (sameName(entries_[i].name, name))
            return i;
    return std::string::npos;
}

std::unique_ptr<PartReader> Package::OpenPart(size_t part, uint64_t cap, bool keep, std::string &error)
{
    const Entry &e = entries_[part];
    // Every refusal before the file is opened rests on the entry's declared sizes: more than cap,
    // too high an inflate ratio, more than what remains of the package budget, or a stored entry
    // whose two sizes differ.
    if (e.size > cap) {
        error = "la parte " + e.name + " supera la dimensione massima ammessa (" + mebibytes(cap) + ")";
        return nullptr;
    }
    // compressed counts as at least 1, and the division is integer. For example, 50 MiB from 100
    // KiB gives a ratio of 512. Parts no larger than kRatioAllowance skip this check.
    if (e.size > kRatioAllowance && e.size / std::max<uint64_t>(e.compressed, 1) >= kMaxInflateRatio) {
        error = "la parte " + e.name + " si espande oltre misura una volta decompressa (" + mebibytes(e.size) +
                "): archivio danneggiato o costruito per esaurire la memoria";
        return nullptr;
    }
    const uint64_t budget = std::min(kMaxPackageBytes, kRatioAllowance + kMaxInflateRatio * archiveBytes_);
    // Subtracting the clamped total avoids unsigned wraparound. Once inflated_ reaches the budget,
    // any part with a non-zero size is refused.
    if (e.size > budget - std::min(inflated_, budget)) {
        error = "le parti dell'archivio superano, decompresse, la dimensione massima ammessa (" + mebibytes(budget) + ")";
        return nullptr;
    }
    if (e.method == ZIP_CM_STORE && e.compressed != e.size) {
        error = "la parte " + e.name + " è danneggiata (dimensioni incoerenti)";
        return nullptr;
    }
    // inflated_ adds the declared size as soon as the checks pass, even if opening then fails, so
    // the budget is shared by every part opened from this Package.
    inflated_ += e.size;
    // For deflate and store, libzip hands over the raw stored bytes and the Inflater does the
    // inflating and the size and CRC checks itself. For any other method libzip decodes, and the
    // Inflater treats its output as plain bytes held to the declared size.
    const bool ours = e.method == ZIP_CM_DEFLATE || e.method == ZIP_CM_STORE;
    zip_file_t *file = zip_fopen_index(zip_->archive.get(), e.index, ours ? ZIP_FL_COMPRESSED : 0);
    if (!file) {
        const zip_error_t *ze = zip_get_error(zip_->archive.get());
        error = zip_error_code_zip(ze) == ZIP_ER_NOENT
                    ? "la parte " + e.name + " manca nell'archivio"
                    : "la parte " + e.name + " non si può leggere (" + zipCause(ze) + ")";
        return nullptr;
    }
    auto reader = std::make_unique<Inflater>(e.name, e.size, ours ? e.compressed : e.size, e.crc,
                                             e.method == ZIP_CM_DEFLATE);
    reader->FromArchive(file, keep);
    return reader;
}

// out is cleared first. On failure it keeps the pieces read before the failing one. The reserve
// uses the declared size, which OpenPart has already capped.
bool Package::ReadPart(size_t part, uint64_t cap, std::string &out, std::string &error)
{
    out.clear();
    auto reader = OpenPart(part, cap, false, error);
    if (!reader)
        return false;
    out.reserve(static_cast<size_t>(entries_[part].size));
    return readAll(*reader, out, error);
}

std::unique_ptr<PartReader> ReadAhead(std::unique_ptr<PartReader> reader)
{
    return std::make_unique<ReadAheadReader>(std::move(reader));
}

// Reverses TakeKept. A 'B' blob is the part itself, and a 'D' blob is inflated again and checked
// against its stored size and CRC as on the first read. An empty blob, any other tag, or a 'D'
// blob shorter than its 13-byte header is refused.
bool UnpackKeptPart(const std::string &name, std::string_view kept, std::string &out, std::string &error)
{
    out.clear();
    if (!kept.empty() && kept.front() == kKeptBytes) {
        out.assign(kept.substr(1));
        return true;
    }
    if (kept.size() < kKeptHeader || kept.front() != kKeptDeflated) {
        error = "la parte " + name + " conservata dal caricamento non è valida";
        return false;
    }
    uint64_t size = 0;
    uint32_t crc = 0;
    // Bytes 1 to 8 hold the size and bytes 9 to 12 the CRC, least significant first, so reading
    // from the highest index down rebuilds each value.
    for (int i = 7; i >= 0; --i)
        size = size << 8 | static_cast<unsigned char>(kept[1 + static_cast<size_t>(i)]);
    for (int i = 3; i >= 0; --i)
        crc = crc << 8 | static_cast<unsigned char>(kept[9 + static_cast<size_t>(i)]);
    std::string_view deflated = kept.substr(kKeptHeader);
    Inflater inflater(name, size, deflated.size(), crc, true);
    inflater.FromMemory(deflated);
    out.reserve(static_cast<size_t>(size));
    return readAll(inflater, out, error);
}

const PackagePart *FindPart(const std::vector<PackagePart> &parts, std::string_view name)
{
    for (const PackagePart &p : parts)
        if (sameName(p.name, name))
            return &p;
    return nullptr;
}

PackagePart *FindPart(std::vector<PackagePart> &parts, std::string_view name)
{
    // Reuses the const search; casting away const is fine here because parts itself is not const.
    return const_cast<PackagePart *>(FindPart(static_cast<const std::vector<PackagePart> &>(parts), name));
}

// Writes every part in order into a temporary file beside path and then lets ReplaceWithTemporary
// put it in place, so path is not written before that step.
bool WritePackage(const std::string &path, const std::vector<PackagePart> &parts, std::string &error)
{
    std::string temporary = TemporaryPathBeside(path, error);
    if (temporary.empty())
        return false;
    int zerr = 0;
    zip_t *za = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) {
        error = "impossibile creare il file temporaneo nella cartella di destinazione (" + zipCause(zerr) + ")";
        std::remove(temporary.c_str());
        return false;
    }
    for (const PackagePart &p : parts) {
        // With freep 0 libzip neither copies nor frees the bytes and reads them only at zip_close,
        // so parts must stay alive until then.
        zip_source_t *src = zip_source_buffer(za, p.bytes.data(), p.bytes.size(), 0);
        // ZIP_FL_OVERWRITE makes a name that repeats in parts replace the earlier entry, so the
        // later bytes are kept.
        zip_int64_t index = src ? zip_file_add(za, p.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            // When zip_file_add fails, the source still belongs to the caller, so it is freed
            // here.
            if (src)
                zip_source_free(src);
            error = "impossibile aggiungere la parte " + p.name + " (" + zipCause(zip_get_error(za)) + ")";
            zip_discard(za);
            std::remove(temporary.c_str());
            return false;
        }
        // Sheet XML is very repetitive: the fastest deflate level costs little in size and
        // saves most of the time of a save.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    // zip_close does the actual writing and compression. When it fails the handle stays open, so
    // it is discarded and the temporary file is removed.
    if (zip_close(za) != 0) {
        error = "scrittura del file non riuscita (" + zipCause(zip_get_error(za)) + ")";
        zip_discard(za);
        std::remove(temporary.c_str());
        return false;
    }
    return ReplaceWithTemporary(temporary, path, error);
}

} // namespace spreadsheet::xlsx
