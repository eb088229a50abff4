// The .xls (BIFF8) back end: the compound-file container, the workbook stream
// read into the shared model and written back from it.
#include <fmt/format.h>

#include "platform/spreadsheet/backend.h"
#include "platform/spreadsheet/xls/compound_file.h"
#include "platform/spreadsheet/xls/workbook_reader.h"
#include "platform/spreadsheet/xls/workbook_writer.h"
#include "platform/spreadsheet/xls/xls_error.h"
#include "platform/spreadsheet/xls/xls_native.h"

namespace spreadsheet {
namespace {

class XlsBackend final : public Backend {
public:
    // A compound file is an .xls file to read, or to refuse as damaged or as holding no workbook,
    // unless all it holds is the encrypted package of a password-protected workbook.
    FileClaim ClaimOf(const std::string& path, std::span<const unsigned char> head) const override {
        if (xls::StartsAsCompoundFile(head))
            return xls::WhatCompoundFileHolds(path) == xls::CompoundHolds::EncryptedPackage ? FileClaim::EncryptedPackage
                                                                                             : FileClaim::Mine;
        return xls::StartsAsBareBiff(head) ? FileClaim::Mine : FileClaim::NotMine;
    }

    bool Load(const std::string& path, Book& book, std::string& error) override {
        try {
            xls::LoadWorkbook(xls::ReadCompoundFile(path), book);
            return true;
        } catch (const xls::XlsError& e) {
            error = e.what();
            return false;
        }
    }

    bool Save(Book& book, const std::string& path, std::string& error) override {
        try {
            auto stream = xls::BuildWorkbookStream(book);
            // Some readers refuse a workbook stream kept in the container's
            // small-block area: pad it past that threshold.
            if (stream.size() < 4096) stream.resize(4096, std::byte{0});
            std::vector<xls::NamedStream> others;
            if (book.origin == "xls") {
                for (const auto& blob : book.native)
                    if (blob.name.starts_with(xls::native::kStreamPrefix)) {
                        const auto bytes = xls::native::AsBytes(blob.bytes);
                        others.push_back({blob.name.substr(xls::native::kStreamPrefix.size()),
                                          std::vector<std::byte>(bytes.begin(), bytes.end())});
                    }
            }
            xls::WriteFileAtomically(path, xls::BuildCompoundFile(stream, others));
            return true;
        } catch (const xls::XlsError& e) {
            error = e.what();
            return false;
        }
    }

    void Initialise(Book& book) override {
        book.origin = "xls";
        // An .xls workbook's default font.
        book.fonts[0].name = "Arial";
        book.fonts[0].size = 10;
    }

    const char* Kind() const override { return "xls"; }
};

}  // namespace

std::unique_ptr<Backend> MakeXlsBackend() { return std::make_unique<XlsBackend>(); }

}  // namespace spreadsheet
