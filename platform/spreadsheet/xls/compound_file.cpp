#include "platform/spreadsheet/xls/compound_file.h"

#include <gsf/gsf.h>
#include <gsf/gsf-infile-impl.h>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <gsf/gsf-utils.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/rtl/errortext.h"
#include "platform/rtl/filereplace.h"
#include "platform/spreadsheet/xls/xls_error.h"

namespace spreadsheet::xls {
namespace {

// A workbook stream larger than this is refused rather than read into memory.
constexpr gsf_off_t kMaxStream = gsf_off_t{1} << 30;

void DropMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

void InitOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        gsf_init();
        // A damaged container makes libgsf log criticals on stderr; the
        // failure itself reaches the user as our own error text.
        g_log_set_handler("libgsf:msole", static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING),
                          DropMessage, nullptr);
    });
}

struct Unref {
    void operator()(void* p) const {
        if (p) g_object_unref(p);
    }
};
template <typename T>
using GPtr = std::unique_ptr<T, Unref>;

// libgsf's messages are English and its failures are told in our own words: the error is
// only released.
void DropError(GError* err) {
    if (err) g_error_free(err);
}

// gsf_infile_child_by_index prints why a child cannot be opened (a damaged
// block chain) as a warning in GLib's default domain, which libgsf shares with
// everything else in the process: the class method reports it to us alone.
GsfInput* ChildByIndex(GsfInfile* infile, int i) {
    GError* err = nullptr;
    GsfInput* child = GSF_INFILE_CLASS(G_OBJECT_GET_CLASS(infile))->child_by_index(infile, i, &err);
    if (!err) return child;
    DropError(err);
    if (child) g_object_unref(child);
    return nullptr;
}

std::vector<std::byte> ReadWhole(GsfInput* input, const char* name) {
    const gsf_off_t size = gsf_input_size(input);
    if (size < 0 || size > kMaxStream)
        throw XlsError(fmt::format("File .xls non leggibile: il flusso {} è troppo grande", name));
    std::vector<std::byte> data(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < data.size()) {
        const std::size_t n = std::min<std::size_t>(data.size() - done, 1 << 16);
        if (!gsf_input_read(input, n, reinterpret_cast<guint8*>(data.data() + done)))
            throw XlsError(fmt::format("File .xls danneggiato: il flusso {} non si legge per intero", name));
        done += n;
    }
    return data;
}

constexpr unsigned char kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::span<const unsigned char> AsBytes(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()};
}

// The streams that hold a workbook: "Workbook", and Excel 5's "Book"; writers differ in the
// letter case ("WorkBook").
bool IsWorkbookStream(const char* name) {
    return g_ascii_strcasecmp(name, "Workbook") == 0 || g_ascii_strcasecmp(name, "Book") == 0;
}

CompoundContent ReadFrom(GsfInput* input, std::span<const std::byte> head) {
    GError* err = nullptr;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input, &err));
    if (!ole) {
        DropError(err);
        if (StartsAsBareBiff(AsBytes(head)))
            throw XlsError("Formato Excel non supportato: file di Excel 2.x-4.x (BIFF2-BIFF4); salvarlo come Excel 97-2003");
        if (StartsAsCompoundFile(AsBytes(head)))
            throw XlsError("Il file composto OLE2 è danneggiato o troncato: il suo indice non si legge");
        throw XlsError("Il file non è una cartella di lavoro .xls: non è un file composto OLE2");
    }
    CompoundContent out;
    bool found = false;
    // Excel 5 named its stream "Book", and some writers still store a BIFF8
    // workbook under that name: the stream is taken when there is no
    // "Workbook", and its BOF record tells the version.
    std::optional<std::vector<std::byte>> book;
    std::string unreadable;  // the name of a workbook stream the container cannot give
    const int count = gsf_infile_num_children(ole.get());
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (!name) continue;
        GPtr<GsfInput> child(ChildByIndex(ole.get(), i));
        if (!child) {
            // A stream beside the workbook that cannot be read is left out;
            // the workbook stream itself cannot be.
            if (IsWorkbookStream(name))
                unreadable = name;
            continue;
        }
        // Storages (macros, embedded objects) are not kept.
        if (GSF_IS_INFILE(child.get()) && gsf_infile_num_children(GSF_INFILE(child.get())) >= 0) continue;
        const std::string n = name;
        // Writers differ in the letter case of the stream name ("WorkBook").
        if (g_ascii_strcasecmp(name, "Workbook") == 0 && !found) {
            out.workbook = ReadWhole(child.get(), "Workbook");
            found = true;
        } else if (g_ascii_strcasecmp(name, "Book") == 0) {
            // Beside a "Workbook" it is the older copy of a dual-format file, gone on save.
            if (!book) book = ReadWhole(child.get(), "Book");
        } else {
            out.others.push_back({n, ReadWhole(child.get(), n.c_str())});
        }
    }
    if (!found) {
        if (!book && !unreadable.empty())
            throw XlsError(fmt::format("File .xls danneggiato: il flusso {} non si legge", unreadable));
        if (!book) throw XlsError("Il file composto non contiene il flusso Workbook di una cartella di lavoro Excel");
        out.workbook = std::move(*book);
    }
    return out;
}

}  // namespace

CompoundContent ReadCompoundFile(const std::string& path) {
    InitOnce();
    // libgsf says why it cannot open a file in English: the cause comes from the system.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        throw XlsError(fmt::format("Impossibile aprire il file {}: {}", path, rtl::SystemErrorText(errno)));
    if (S_ISDIR(st.st_mode))
        throw XlsError(fmt::format("Impossibile aprire il file {}: {}", path, rtl::SystemErrorText(EISDIR)));
    GError* err = nullptr;
    GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), &err));
    if (!input) {
        DropError(err);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        const std::string why = fd < 0 ? rtl::SystemErrorText(errno) : "file non leggibile";
        if (fd >= 0) ::close(fd);
        throw XlsError(fmt::format("Impossibile aprire il file {}: {}", path, why));
    }
    std::byte head[sizeof kSignature] = {};
    const gsf_off_t size = gsf_input_size(input.get());
    const std::size_t got = size < 0 ? 0 : std::min<std::size_t>(static_cast<std::size_t>(size), sizeof head);
    std::span<const std::byte> headSpan;
    if (got > 0 && gsf_input_read(input.get(), got, reinterpret_cast<guint8*>(head))) headSpan = std::span(head, got);
    gsf_input_seek(input.get(), 0, G_SEEK_SET);
    return ReadFrom(input.get(), headSpan);
}

CompoundContent ReadCompoundMemory(std::span<const std::byte> bytes) {
    InitOnce();
    GPtr<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.data()), static_cast<gsf_off_t>(bytes.size()), FALSE));
    if (!input) throw XlsError("Il file non è una cartella di lavoro .xls: non è un file composto OLE2");
    return ReadFrom(input.get(), bytes.first(std::min<std::size_t>(bytes.size(), sizeof kSignature)));
}

bool StartsAsCompoundFile(std::span<const unsigned char> head) {
    return head.size() >= sizeof kSignature && std::memcmp(head.data(), kSignature, sizeof kSignature) == 0;
}

bool StartsAsBareBiff(std::span<const unsigned char> head) {
    if (head.size() < 4) return false;
    const unsigned id = static_cast<unsigned>(head[0]) | (static_cast<unsigned>(head[1]) << 8);
    return id == 0x0009 || id == 0x0209 || id == 0x0409 || id == 0x0809;
}

CompoundHolds WhatCompoundFileHolds(const std::string& path) {
    InitOnce();
    GPtr<GsfInput> input(gsf_input_stdio_new(path.c_str(), nullptr));
    if (!input) return CompoundHolds::Neither;
    GPtr<GsfInfile> ole(gsf_infile_msole_new(input.get(), nullptr));
    if (!ole) return CompoundHolds::Neither;
    bool encrypted = false;
    const int count = gsf_infile_num_children(ole.get());
    for (int i = 0; i < count; ++i) {
        const char* name = gsf_infile_name_by_index(ole.get(), i);
        if (!name) continue;
        if (IsWorkbookStream(name))
            return CompoundHolds::Workbook;
        if (g_ascii_strcasecmp(name, "EncryptedPackage") == 0) encrypted = true;
    }
    return encrypted ? CompoundHolds::EncryptedPackage : CompoundHolds::Neither;
}

std::vector<std::byte> BuildCompoundFile(std::span<const std::byte> workbook, const std::vector<NamedStream>& others) {
    InitOnce();
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    GPtr<GsfOutfile> ole(gsf_outfile_msole_new(sink.get()));
    if (!ole) throw XlsError("Impossibile creare il contenitore del file .xls");
    auto put = [&](const std::string& name, std::span<const std::byte> data) {
        GPtr<GsfOutput> child(gsf_outfile_new_child(ole.get(), name.c_str(), FALSE));
        if (!child || !gsf_output_write(child.get(), data.size(), reinterpret_cast<const guint8*>(data.data())) ||
            !gsf_output_close(child.get()))
            throw XlsError(fmt::format("Impossibile scrivere il flusso {} del file .xls", name));
    };
    put("Workbook", workbook);
    for (const auto& s : others) put(s.name, s.data);
    if (!gsf_output_close(GSF_OUTPUT(ole.get()))) throw XlsError("Impossibile chiudere il contenitore del file .xls");
    auto* mem = GSF_OUTPUT_MEMORY(sink.get());
    const guint8* bytes = gsf_output_memory_get_bytes(mem);
    const gsf_off_t size = gsf_output_size(sink.get());
    std::vector<std::byte> out(static_cast<std::size_t>(size));
    if (size > 0) std::memcpy(out.data(), bytes, out.size());
    return out;
}

void WriteFileAtomically(const std::string& path, std::span<const std::byte> bytes) {
    std::string error;
    if (!rtl::ReplaceFileContents(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error))
        throw XlsError(error);
}

}  // namespace spreadsheet::xls
