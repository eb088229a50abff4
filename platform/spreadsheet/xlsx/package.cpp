#include "platform/spreadsheet/xlsx/package.h"

#include <zip.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/xlsx/xml_part.h"

namespace spreadsheet::xlsx {

namespace {
struct ZipCloser {
    void operator()(zip_t *z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *f) const { zip_fclose(f); }
};

bool sameName(std::string_view a, std::string_view b)
{
    if (!a.empty() && a.front() == '/')
        a.remove_prefix(1);
    if (!b.empty() && b.front() == '/')
        b.remove_prefix(1);
    return SameNameIgnoringCase(a, b);
}
} // namespace

bool ReadPackage(const std::string &path, std::vector<PackagePart> &parts, std::string &error)
{
    unsigned char magic[8] = {};
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = "file non trovato o non leggibile";
        return false;
    }
    size_t got = std::fread(magic, 1, sizeof magic, f);
    std::fclose(f);
    static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (got == sizeof magic && std::memcmp(magic, ole, sizeof ole) == 0) {
        error = "il file è un documento protetto da password (cifrato) o un file .xls, non un .xlsx leggibile";
        return false;
    }
    if (got < 4 || magic[0] != 'P' || magic[1] != 'K') {
        error = "il file non è un archivio .xlsx (zip) valido";
        return false;
    }
    int zerr = 0;
    std::unique_ptr<zip_t, ZipCloser> za(zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &zerr));
    if (!za) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, zerr);
        error = std::string("archivio zip danneggiato o troncato (") + zip_error_strerror(&ze) + ")";
        zip_error_fini(&ze);
        return false;
    }
    zip_int64_t count = zip_get_num_entries(za.get(), 0);
    if (count < 0 || static_cast<size_t>(count) > kMaxParts) {
        error = "l'archivio contiene troppe parti";
        return false;
    }
    size_t total = 0;
    std::vector<PackagePart> out;
    out.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), static_cast<zip_uint64_t>(i), 0, &st) != 0 || !st.name) {
            error = "voce " + std::to_string(i) + " dell'archivio illeggibile";
            return false;
        }
        std::string name = st.name;
        if (!name.empty() && name.back() == '/')
            continue;  // a folder entry
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) {
            error = "la parte " + name + " è cifrata";
            return false;
        }
        if ((st.valid & ZIP_STAT_SIZE) && st.size > kMaxPartBytes) {
            error = "la parte " + name + " supera la dimensione massima ammessa";
            return false;
        }
        std::unique_ptr<zip_file_t, ZipFileCloser> zf(zip_fopen_index(za.get(), static_cast<zip_uint64_t>(i), 0));
        if (!zf) {
            error = "la parte " + name + " non si può leggere (" + zip_strerror(za.get()) + ")";
            return false;
        }
        PackagePart part;
        part.name = name;
        size_t expected = (st.valid & ZIP_STAT_SIZE) ? static_cast<size_t>(st.size) : 0;
        part.bytes.reserve(std::min<size_t>(expected, kMaxPartBytes));
        char buf[65536];
        for (;;) {
            zip_int64_t n = zip_fread(zf.get(), buf, sizeof buf);
            if (n < 0) {
                error = "la parte " + name + " è danneggiata (" + zip_file_strerror(zf.get()) + ")";
                return false;
            }
            if (n == 0)
                break;
            part.bytes.append(buf, static_cast<size_t>(n));
            if (part.bytes.size() > kMaxPartBytes || total + part.bytes.size() > kMaxPackageBytes) {
                error = "la parte " + name + " supera la dimensione massima ammessa";
                return false;
            }
        }
        total += part.bytes.size();
        out.push_back(std::move(part));
    }
    parts = std::move(out);
    return true;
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
    return const_cast<PackagePart *>(FindPart(static_cast<const std::vector<PackagePart> &>(parts), name));
}

bool WritePackage(const std::string &path, const std::vector<PackagePart> &parts, std::string &error)
{
    std::string temporary = TemporaryPathBeside(path);
    int zerr = 0;
    zip_t *za = zip_open(temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zerr);
    if (!za) {
        error = "impossibile creare il file temporaneo nella cartella di destinazione";
        return false;
    }
    for (const PackagePart &p : parts) {
        zip_source_t *src = zip_source_buffer(za, p.bytes.data(), p.bytes.size(), 0);
        zip_int64_t index = src ? zip_file_add(za, p.name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (src)
                zip_source_free(src);
            error = "impossibile aggiungere la parte " + p.name + " (" + zip_strerror(za) + ")";
            zip_discard(za);
            std::remove(temporary.c_str());
            return false;
        }
        // Sheet XML is very repetitive: the fastest deflate level costs little in size and
        // saves most of the time of a save.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
    }
    if (zip_close(za) != 0) {
        error = std::string("scrittura del file non riuscita (") + zip_strerror(za) + ")";
        zip_discard(za);
        std::remove(temporary.c_str());
        return false;
    }
    return ReplaceWithTemporary(temporary, path, error);
}

} // namespace spreadsheet::xlsx
