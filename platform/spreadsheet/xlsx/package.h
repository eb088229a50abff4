#pragma once
// The zip container of an .xlsx file.
//
// Reading lists the parts from the archive's central directory (names with '\' for '/' read as
// the part they mean; two entries for one part refuse the archive) and reads each part when it is
// wanted, whole or piece by piece, checking what is read: the inflated size against the one the
// directory declares and against the bounds below, and the CRC. The archive as a whole is not held
// to libzip's consistency check: other programs write local headers that differ from the central
// directory in details (entries with data descriptors, for one), which every other reader accepts.
//
// Writing puts a list of parts into a temporary zip beside the target and renames it over.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

// True when `head` begins as a zip archive does: with a local file header, or, for an archive
// that holds nothing, with its end record.
bool StartsAsZipArchive(std::span<const unsigned char> head);

// What the parts may inflate to. The parts that are always small (content types, relationships,
// the workbook, document properties) have a small cap and the styles a larger one. Past an
// allowance, no part may inflate to more than kMaxInflateRatio times its compressed size (the
// parts of real workbooks stay well under it; a zip bomb's inflate a thousand times), nor all the
// parts read together to more than that ratio times the archive, nor to more than kMaxPackageBytes.
constexpr uint64_t kMaxSmallPartBytes = 16u << 20;
constexpr uint64_t kMaxStylesBytes = 64u << 20;
constexpr uint64_t kMaxInflateRatio = 250;
constexpr uint64_t kRatioAllowance = 1u << 20;
constexpr uint64_t kMaxPackageBytes = 8ull << 30;
constexpr size_t kMaxParts = 20000;

// What a load may take: the model it builds (cells, rows, formulas, texts, column settings) and
// the parts it reads, at their inflated size (a part read whole is held so; a streamed one is
// inflated again by a save, and any one of its elements is held whole while it is read). The
// bounds above let XML inflate 250 times, and the model of some XML costs several times its size
// (a four-byte <c/> is a cell of 32 bytes). So past an allowance that ordinary workbooks stay
// under, a load may take kLoadRatio times the archive's size, and never more than
// kMaxPackageBytes: a file of 4 MiB some 650 MiB, not gigabytes. Large real workbooks take 10 to
// 40 times their compressed size, 80 when millions of cells hold the same formula and value.
constexpr uint64_t kLoadAllowance = 256u << 20;
constexpr uint64_t kLoadRatio = 100;

class LoadBudget {
public:
    explicit LoadBudget(uint64_t archiveBytes);
    // Counts `bytes` as taken; false once the load would take more than its budget.
    bool Take(uint64_t bytes)
    {
        if (bytes > limit_ - taken_)
            return false;
        taken_ += bytes;
        return true;
    }
    // Why a load was stopped (Italian).
    std::string Refusal() const;

private:
    uint64_t limit_;
    uint64_t taken_ = 0;
};

// What a text of the model costs, pool entry and heap together.
inline uint64_t StringBytes(const std::string &text) { return sizeof(std::string) + text.size(); }

struct PackagePart {
    std::string name;   // without leading '/', as stored in the zip ('/' between folders)
    std::string bytes;
};

// The cap on the inflated size of a part read for no other purpose than keeping it, by its name:
// relationships and document properties are small; anything else may be large.
uint64_t SizeCapOf(std::string_view name);

// One part read piece by piece.
class PartReader {
public:
    virtual ~PartReader() = default;
    // Appends the next piece of the part to `out`; appends nothing once the whole part is read and
    // found intact. False, with the cause, when the part is damaged or larger than declared.
    virtual bool Read(std::string &out, std::string &error) = 0;
    // The part, once read whole, kept for writing it back (when asked to keep it): a deflated
    // part's compressed bytes as the archive held them (a fraction of its size), any other part's
    // bytes. UnpackKeptPart gives the part's bytes again.
    virtual std::string TakeKept() = 0;
};

class Package {
public:
    Package();
    ~Package();
    Package(const Package &) = delete;
    Package &operator=(const Package &) = delete;

    // Errors say what is wrong (Italian): not a zip, a damaged archive, one part stored twice.
    bool Open(const std::string &path, std::string &error);

    size_t PartCount() const { return entries_.size(); }
    const std::string &PartName(size_t part) const { return entries_[part].name; }
    uint64_t PartSize(size_t part) const { return entries_[part].size; }  // as declared
    uint64_t ArchiveBytes() const { return archiveBytes_; }
    // The part with that name, case-insensitively (part names are); npos when absent.
    size_t Find(std::string_view name) const;

    // Starts reading a part; `cap` bounds its inflated size beside the package's own bounds,
    // which are checked here, before anything is inflated. `keep`: the reader keeps the part for
    // TakeKept. Null with the cause on failure.
    std::unique_ptr<PartReader> OpenPart(size_t part, uint64_t cap, bool keep, std::string &error);
    // Reads a whole part.
    bool ReadPart(size_t part, uint64_t cap, std::string &out, std::string &error);

private:
    struct Entry {
        std::string name;
        uint64_t index = 0;
        uint64_t size = 0;
        uint64_t compressed = 0;
        uint32_t crc = 0;
        uint16_t method = 0;
    };
    struct Zip;
    std::unique_ptr<Zip> zip_;
    std::vector<Entry> entries_;
    uint64_t archiveBytes_ = 0;
    uint64_t inflated_ = 0;   // declared sizes of the parts opened so far
};

// Reads `reader`'s part ahead on a thread of its own, a few pieces at most, so that inflating a
// large part overlaps the parsing of what came before.
std::unique_ptr<PartReader> ReadAhead(std::unique_ptr<PartReader> reader);

// The bytes of a part kept by PartReader::TakeKept.
bool UnpackKeptPart(const std::string &name, std::string_view kept, std::string &out, std::string &error);

// Finds a part by name, case-insensitively (part names are case-insensitive); null when absent.
const PackagePart *FindPart(const std::vector<PackagePart> &parts, std::string_view name);
PackagePart *FindPart(std::vector<PackagePart> &parts, std::string_view name);

// Writes the parts in order into a temporary zip beside `path`, then renames it over `path`.
bool WritePackage(const std::string &path, const std::vector<PackagePart> &parts, std::string &error);

} // namespace spreadsheet::xlsx
