// The .xlsx back end: reads the package part by part into the model and writes it back,
// rebuilding only what changed and copying every other part byte for byte.
//
// What it keeps in the model's native fields:
//   Book::native   every package part under its own name (the original bytes), and
//                  "xlsx:workbook", "xlsx:styles", "xlsx:strings" (part names, "" when absent),
//                  "xlsx:stringCount" (entries of the original shared string table);
//   Sheet::native  "xlsx:part", "xlsx:relId", "xlsx:sheetId", "xlsx:index" (position when read);
//   Format/Font::native  the index of the styles record they were read from or copy.
#include <algorithm>
#include <set>

#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/xlsx/content_types.h"
#include "platform/spreadsheet/xlsx/package.h"
#include "platform/spreadsheet/xlsx/relationships.h"
#include "platform/spreadsheet/xlsx/shared_strings.h"
#include "platform/spreadsheet/xlsx/styles.h"
#include "platform/spreadsheet/xlsx/workbook_part.h"
#include "platform/spreadsheet/xlsx/worksheet_part.h"
#include "platform/spreadsheet/xlsx/xml_part.h"
#include "platform/spreadsheet/xlsx/xml_text.h"

namespace spreadsheet {
namespace {

using namespace xlsx;

// Linear scan that returns the bytes of the first blob whose name matches exactly, or null when
// none does. Save uses it both to fetch a value and to test whether a key is present, as with
// "xlsx:workbook".
const std::string *findBlob(const std::vector<NativeBlob> &blobs, std::string_view name)
{
    for (const NativeBlob &b : blobs)
        if (b.name == name)
            return &b.bytes;
    return nullptr;
}

// Returns a copy, with an absent name and an empty value both giving "". For example, a sheet
// without "xlsx:part" reads as "", and Save then treats that sheet as new.
std::string blobOr(const std::vector<NativeBlob> &blobs, std::string_view name)
{
    const std::string *b = findBlob(blobs, name);
    return b ? *b : std::string();
}

// Bookkeeping entries in the native list are skipped when Save rebuilds the part list. The kept
// prefix also starts with "xlsx:", so Save must test for it before calling this.
bool isMeta(std::string_view name) { return name.starts_with("xlsx:"); }

// A part kept as the archive held it (see PartReader::TakeKept), under its name behind this.
const std::string kKeptPrefix = "xlsx:kept:";

// Load fills a Book and, unless the book is only for reading, its native blobs. Save reuses the
// original parts only when those blobs are present; otherwise it builds a fresh package from the
// model alone.
class XlsxBackend final : public Backend {
public:
    // The claim rests on the leading bytes alone; the path is not looked at.
    FileClaim ClaimOf(const std::string &, std::span<const unsigned char> head) const override
    {
        return StartsAsZipArchive(head) ? FileClaim::Mine : FileClaim::NotMine;
    }
    bool Load(const std::string &path, Book &book, std::string &error) override;
    bool Save(Book &book, const std::string &path, std::string &error) override;
    void Initialise(Book &book) override { book.origin = "xlsx"; }
    const char *Kind() const override { return "xlsx"; }
};

// The reading order matters. The workbook rels must precede styles, strings and sheets, and the
// shared strings must precede the sheets because ReadWorksheet checks t="s" indices against
// stringCount. On failure it returns false with error set, and the book may already be partly
// filled.
bool XlsxBackend::Load(const std::string &path, Book &book, std::string &error)
{
    book.origin = "xlsx";
    Package package;
    if (!package.Open(path, error))
        return false;
    // The parts as read, kept for saving in the archive's order: the small ones as they are,
    // the streamed ones (sheets, shared strings) as the archive held them. A book loaded only
    // for reading keeps none.
    const bool keep = !book.forReading;
    // Every part read and what the model makes of it is taken from what a file of this size may
    // cost (see LoadBudget).
    LoadBudget budget(package.ArchiveBytes());
    // Charges the budget and, on refusal, puts the budget's message in error, so each caller just
    // returns false.
    auto take = [&](uint64_t bytes) {
        if (budget.Take(bytes))
            return true;
        error = budget.Refusal();
        return false;
    };
    // Both vectors are indexed by archive part number, so the blobs end up in archive order
    // whatever order the parts are read in.
    std::vector<NativeBlob> kept(package.PartCount());
    std::vector<bool> done(package.PartCount());
    // Reads a part whole at most once. A later call for the same index returns the cached bytes
    // without charging the budget again. `cap` bounds the bytes the read may produce.
    auto whole = [&](size_t part, uint64_t cap) -> const std::string * {
        if (!done[part]) {
            if (!take(package.PartSize(part)) || !package.ReadPart(part, cap, kept[part].bytes, error))
                return nullptr;
            kept[part].name = package.PartName(part);
            done[part] = true;
        }
        return &kept[part].bytes;
    };
    // Streams a part through the scanner. When keeping, the reader's raw archive form is stored
    // under kKeptPrefix plus the part name and marked done, so the closing whole() loop does not
    // read that part again.
    auto stream = [&](size_t part, auto &&read) -> bool {
        auto reader = package.OpenPart(part, kMaxPackageBytes, keep, error);
        // The budget is charged only once the part has opened.
        if (!reader || !take(package.PartSize(part)))
            return false;
        reader = ReadAhead(std::move(reader));
        XmlScanner scanner([&reader](std::string &out, std::string &why) { return reader->Read(out, why); });
        if (!read(scanner))
            return false;
        if (keep) {
            kept[part] = {kKeptPrefix + package.PartName(part), reader->TakeKept()};
            done[part] = true;
        }
        return true;
    };

    // An archive without [Content_Types].xml is refused as having no workbook.
    size_t ctPart = package.Find("[Content_Types].xml");
    if (ctPart == std::string::npos) {
        error = kNoWorkbookInArchive;
        return false;
    }
    ContentTypes types;
    const std::string *bytes = whole(ctPart, kMaxSmallPartBytes);
    if (!bytes || !types.Parse(*bytes, error))
        return false;

    // The workbook part, by the package relationships; a damaged _rels/.rels falls back to
    // the usual name, as other readers do.
    std::string workbookName;
    // A parse error in the package rels goes to `ignored` and never fails the load; only reading
    // the part itself can fail here.
    if (size_t rels = package.Find("_rels/.rels"); rels != std::string::npos) {
        if (!(bytes = whole(rels, kMaxSmallPartBytes)))
            return false;
        Relationships pkg;
        std::string ignored;
        if (pkg.Parse(*bytes, "_rels/.rels", ignored))
            if (const Relationship *r = pkg.ByKind("officeDocument"))
                workbookName = ResolveTarget("", r->target);
    }
    // This fallback covers a missing or unparseable rels part, a missing officeDocument
    // relationship, and a target that is not in the archive.
    if (workbookName.empty() || package.Find(workbookName) == std::string::npos)
        workbookName = "xl/workbook.xml";
    size_t wbPart = package.Find(workbookName);
    if (wbPart == std::string::npos) {
        error = kNoWorkbookInArchive;
        return false;
    }
    // Keeps the name as the archive lists it, since that is the name Save looks up in its part
    // list.
    workbookName = package.PartName(wbPart);
    WorkbookInfo info;
    if (!(bytes = whole(wbPart, kMaxSmallPartBytes)) || !ReadWorkbook(*bytes, info, error))
        return false;
    book.date1904 = info.date1904;

    Relationships wbRels;
    std::string wbRelsName = RelsPartOf(workbookName);
    // Without this part wbRels stays empty, so no styles or strings are found. Every sheet entry
    // is then skipped, and the load ends in the no-sheets error.
    if (size_t p = package.Find(wbRelsName); p != std::string::npos) {
        if (!(bytes = whole(p, kMaxSmallPartBytes)) || !wbRels.Parse(*bytes, wbRelsName, error))
            return false;
    }

    std::string stylesName, stringsName;
    if (const Relationship *r = wbRels.ByKind("styles"))
        if (size_t p = package.Find(ResolveTarget(workbookName, r->target)); p != std::string::npos) {
            stylesName = package.PartName(p);
            if (!(bytes = whole(p, kMaxStylesBytes)) || !ReadStyles(*bytes, book, error))
                return false;
        }
    // Stays 0 when there is no shared string table, so every t="s" index is out of range for
    // ReadWorksheet.
    size_t stringCount = 0;
    if (const Relationship *r = wbRels.ByKind("sharedStrings"))
        if (size_t p = package.Find(ResolveTarget(workbookName, r->target)); p != std::string::npos) {
            stringsName = package.PartName(p);
            if (!stream(p, [&](XmlScanner &scanner) {
                    return ReadSharedStrings(scanner, book, stringCount, budget, error);
                }))
                return false;
        }

    // `i` is the position in the workbook's own list and is stored as "xlsx:index" even after
    // skipped entries. If entry 0 is skipped and entry 1 is read, the first sheet gets index "1".
    for (size_t i = 0; i < info.sheets.size(); ++i) {
        const WorkbookSheet &ws = info.sheets[i];
        // An entry whose relationship id is empty or unknown leads to no part, so there is
        // nothing of it to read: it is left out, as openpyxl leaves out one without an id, and a
        // save lists the sheets that were read.
        const Relationship *r = ws.relId.empty() ? nullptr : wbRels.ById(ws.relId);
        if (!r)
            continue;
        auto sheet = std::make_unique<Sheet>();
        sheet->name = ws.name;
        sheet->visibility = ws.state == "hidden" ? Visibility::Hidden
                          : ws.state == "veryHidden" ? Visibility::VeryHidden : Visibility::Visible;
        std::string partName = ResolveTarget(workbookName, r->target);
        size_t p = package.Find(partName);
        if (p != std::string::npos)
            partName = package.PartName(p);
        // Only worksheets are parsed. Other sheet kinds get just their kind and native entries,
        // and their parts are carried by the closing copy loop.
        if (TypeIs(r->type, "worksheet")) {
            // A worksheet relationship whose target is absent fails the load, whereas an unknown
            // relationship id is merely skipped.
            if (p == std::string::npos) {
                error = "foglio \"" + ws.name + "\": parte " + partName + " mancante";
                return false;
            }
            if (!stream(p, [&](XmlScanner &scanner) {
                    return ReadWorksheet(scanner, book, *sheet, stringCount, package.PartSize(p), budget, error);
                }))
                return false;
        } else {
            // Any type other than chartsheet or dialogsheet is taken as a macro sheet.
            sheet->kind = TypeIs(r->type, "chartsheet") ? SheetKind::Chart
                        : TypeIs(r->type, "dialogsheet") ? SheetKind::Dialog : SheetKind::Macro;
        }
        sheet->native.push_back({"xlsx:part", partName});
        sheet->native.push_back({"xlsx:relId", ws.relId});
        sheet->native.push_back({"xlsx:sheetId", ws.sheetId});
        sheet->native.push_back({"xlsx:index", std::to_string(i)});
        // Cleared after reading, so Save rewrites only sheets edited afterwards.
        sheet->changed = false;
        book.sheets.push_back(std::move(sheet));
    }
    if (book.sheets.empty()) {
        error = "la cartella di lavoro non contiene fogli";
        return false;
    }
    book.stringsChanged = false;
    // A book loaded for reading gets no native entries. Save therefore sees it as not loaded and
    // writes a whole new package.
    if (!keep)
        return true;
    // After these entries, the loop below has whole() read every part not yet read, with the size
    // cap its name calls for, so each kept slot is filled.
    book.native.push_back({"xlsx:workbook", workbookName});
    book.native.push_back({"xlsx:styles", stylesName});
    book.native.push_back({"xlsx:strings", stringsName});
    book.native.push_back({"xlsx:stringCount", std::to_string(stringCount)});
    // Every other part is carried as it is.
    for (size_t p = 0; p < package.PartCount(); ++p)
        if (!whole(p, SizeCapOf(package.PartName(p))))
            return false;
    for (NativeBlob &b : kept)
        book.native.push_back(std::move(b));
    return true;
}

// Rebuilt parts replace the originals in place through putPart, which keeps the archive order. New
// parts are appended, and only the content types part is moved to the front at the end.
bool XlsxBackend::Save(Book &book, const std::string &path, std::string &error)
{
    // A book counts as loaded only when it came from this back end and kept its native entries.
    bool loaded = book.origin == "xlsx" && findBlob(book.native, "xlsx:workbook");
    // The parts as they were read, in their order.
    std::vector<PackagePart> parts;
    if (loaded)
        for (const NativeBlob &b : book.native) {
            // This test must come before isMeta, because the kept prefix itself starts with
            // "xlsx:".
            if (b.name.starts_with(kKeptPrefix)) {
                parts.push_back({b.name.substr(kKeptPrefix.size()), {}});
                if (!UnpackKeptPart(parts.back().name, b.bytes, parts.back().bytes, error))
                    return false;
            } else if (!isMeta(b.name)) {
                parts.push_back({b.name, b.bytes});
            }
        }
    // Returns a copy of the named part's bytes, or "" when no part has that name.
    auto partBytes = [&parts](std::string_view name) -> std::string {
        const PackagePart *p = FindPart(parts, name);
        return p ? p->bytes : std::string();
    };
    auto putPart = [&parts](const std::string &name, std::string bytes) {
        if (PackagePart *p = FindPart(parts, name))
            p->bytes = std::move(bytes);
        else
            parts.push_back({name, std::move(bytes)});
    };

    ContentTypes types;
    // A fresh package starts from an empty ContentTypes, gets the two defaults, and is always
    // written.
    bool typesChanged = !loaded || !FindPart(parts, "[Content_Types].xml");
    if (!typesChanged && !types.Parse(partBytes("[Content_Types].xml"), error))
        return false;
    if (typesChanged) {
        types.EnsureDefault("rels", mime::kRelationships);
        types.EnsureDefault("xml", mime::kXml);
    }

    std::string workbookName = loaded ? blobOr(book.native, "xlsx:workbook") : "xl/workbook.xml";
    if (!loaded) {
        Relationships pkg;
        pkg.items.push_back({"rId1", reltype::kOfficeDocument, workbookName, false});
        putPart("_rels/.rels", pkg.Write());
        types.SetOverride(workbookName, mime::kWorkbook);
    }
    std::string wbRelsName = RelsPartOf(workbookName);
    Relationships wbRels;
    // An absent workbook rels part starts empty and is marked to be written.
    bool wbRelsChanged = !FindPart(parts, wbRelsName);
    if (!wbRelsChanged && !wbRels.Parse(partBytes(wbRelsName), wbRelsName, error))
        return false;

    // Styles.
    std::string stylesName = loaded ? blobOr(book.native, "xlsx:styles") : "";
    // Styles are written when the model's styles changed or no styles part exists. A new part
    // takes the first free name: if xl/styles.xml is taken, xl/styles2.xml, then xl/styles3.xml.
    if (stylesName.empty() || StylesChanged(book)) {
        std::string out;
        if (!WriteStyles(stylesName.empty() ? "" : partBytes(stylesName), book, out, error))
            return false;
        if (stylesName.empty()) {
            stylesName = "xl/styles.xml";
            for (int n = 2; FindPart(parts, stylesName); ++n)
                stylesName = "xl/styles" + std::to_string(n) + ".xml";
            wbRels.items.push_back({wbRels.NewId(), reltype::kStyles, RelativeTarget(workbookName, stylesName), false});
            wbRelsChanged = true;
            types.SetOverride(stylesName, mime::kStyles);
            typesChanged = true;
        }
        putPart(stylesName, std::move(out));
    }

    // Worksheets.
    std::set<std::string> sheetIds;
    // The largest parsable sheetId below 0xFFFFFFF; new sheets number on from it. For example, ids
    // 1 and 3 give a new sheet the id 4, then 5.
    unsigned maxSheetId = 0;
    for (const auto &s : book.sheets) {
        std::string id = blobOr(s->native, "xlsx:sheetId");
        uint64_t v;
        if (ParseUint(id, v) && v > maxSheetId && v < 0xFFFFFFF)
            maxSheetId = static_cast<unsigned>(v);
    }
    std::string stringsName = loaded ? blobOr(book.native, "xlsx:strings") : "";
    uint64_t stringCount = 0;
    if (loaded)
        ParseUint(blobOr(book.native, "xlsx:stringCount"), stringCount);
    bool needStrings = false;
    std::vector<WorkbookSheet> listed;
    std::vector<int> order;
    bool anyRewritten = false, recalc = false, workbookChanged = !loaded;
    int position = 0;
    for (const auto &sp : book.sheets) {
        Sheet &s = *sp;
        std::string part = blobOr(s.native, "xlsx:part");
        std::string relId = blobOr(s.native, "xlsx:relId");
        std::string sheetId = blobOr(s.native, "xlsx:sheetId");
        std::string index = blobOr(s.native, "xlsx:index");
        // A sheet is new when it lacks a part or relationship id, or when the book was not loaded.
        // It then gets the first unused sheetN name, a new relationship, the next sheetId and a
        // content type override.
        bool isNew = part.empty() || relId.empty() || !loaded;
        if (isNew) {
            for (int n = 1;; ++n) {
                part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
                if (!FindPart(parts, part))
                    break;
            }
            relId = wbRels.NewId();
            sheetId = std::to_string(++maxSheetId);
            wbRels.items.push_back({relId, reltype::kWorksheet, RelativeTarget(workbookName, part), false});
            wbRelsChanged = true;
            types.SetOverride(part, mime::kWorksheet);
            typesChanged = true;
            workbookChanged = true;
        }
        // Only worksheets are rewritten, and only when new or edited; every other sheet keeps its
        // original part.
        if (s.kind == SheetKind::Worksheet && (isNew || s.changed)) {
            putPart(part, WriteWorksheet(isNew ? "" : partBytes(part), book, s));
            anyRewritten = true;
            for (const Row &r : s.rows)
                for (const Cell &c : r.cells) {
                    // A formula without a cached value asks for recalculation on open. A text
                    // index at or beyond the table read means the string was added after loading
                    // and the table must be written.
                    recalc |= c.formula && !c.hasCachedValue;
                    needStrings |= c.kind == CellKind::Text && c.text >= stringCount;
                }
        }
        WorkbookSheet ws;
        ws.name = s.name;
        ws.sheetId = sheetId;
        ws.relId = relId;
        ws.state = s.visibility == Visibility::Hidden ? "hidden" : s.visibility == Visibility::VeryHidden ? "veryHidden" : "";
        listed.push_back(ws);
        uint64_t oldIndex;
        // Holds each sheet's position when read, or -1 for a new one. Any sheet whose old position
        // differs from its current one marks the workbook changed; two swapped sheets give {1, 0}.
        order.push_back(!isNew && ParseUint(index, oldIndex) ? static_cast<int>(oldIndex) : -1);
        if (order.back() != position)
            workbookChanged = true;
        ++position;
    }

    // Shared strings: appended when a rewritten sheet uses strings beyond the table read.
    if (needStrings || (!loaded && stringsName.empty())) {
        std::string original = stringsName.empty() ? "" : partBytes(stringsName);
        std::string out = WriteSharedStrings(original, book, original.empty() ? 0 : stringCount);
        if (stringsName.empty()) {
            stringsName = "xl/sharedStrings.xml";
            for (int n = 2; FindPart(parts, stringsName); ++n)
                stringsName = "xl/sharedStrings" + std::to_string(n) + ".xml";
            wbRels.items.push_back(
                {wbRels.NewId(), reltype::kSharedStrings, RelativeTarget(workbookName, stringsName), false});
            wbRelsChanged = true;
            types.SetOverride(stringsName, mime::kSharedStrings);
            typesChanged = true;
        }
        putPart(stringsName, std::move(out));
    }

    // A calculation chain would name cells that may no longer hold formulas: drop it.
    if (anyRewritten) {
        for (auto it = wbRels.items.begin(); it != wbRels.items.end();) {
            if (TypeIs(it->type, "calcChain")) {
                std::string name = ResolveTarget(workbookName, it->target);
                std::erase_if(parts, [&](const PackagePart &p) { return SameNameIgnoringCase(p.name, name); });
                types.RemoveOverride(name);
                typesChanged = wbRelsChanged = true;
                it = wbRels.items.erase(it);
            } else {
                ++it;
            }
        }
    }

    // The workbook part: rewritten when the sheet list, the date system or recalculation changed.
    if (loaded) {
        WorkbookInfo before;
        std::string ignored;
        ReadWorkbook(partBytes(workbookName), before, ignored);
        if (before.date1904 != book.date1904 || before.sheets.size() != listed.size())
            workbookChanged = true;
        for (size_t i = 0; !workbookChanged && i < listed.size(); ++i)
            workbookChanged = before.sheets[i].name != listed[i].name || before.sheets[i].state != listed[i].state;
    }
    // Recalculation alone also forces the workbook to be rewritten, since WriteWorkbook receives
    // the flag.
    if (workbookChanged || recalc) {
        std::string out;
        if (!WriteWorkbook(loaded ? partBytes(workbookName) : "", listed, order, book.date1904, recalc, out, error))
            return false;
        putPart(workbookName, std::move(out));
    }
    if (wbRelsChanged)
        putPart(wbRelsName, wbRels.Write());
    if (typesChanged)
        putPart("[Content_Types].xml", types.Write());

    // [Content_Types].xml goes first, as readers expect it there.
    std::stable_partition(parts.begin(), parts.end(),
                          [](const PackagePart &p) { return p.name == "[Content_Types].xml"; });
    // The list now holds the kept original parts in archive order, rewritten parts in their old
    // places, and new parts at the end.
    return WritePackage(path, parts, error);
}

} // namespace

// Factory that gives each caller a separate XlsxBackend instance.
std::unique_ptr<Backend> MakeXlsxBackend() { return std::make_unique<XlsxBackend>(); }

} // namespace spreadsheet
