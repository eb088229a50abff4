// Placeholder until the .xls (BIFF8) back end is in: .xls books refuse to load and to save.
#include "platform/spreadsheet/backend.h"

namespace spreadsheet {
namespace {
class XlsPlaceholder final : public Backend {
public:
    bool Load(const std::string &, Book &, std::string &error) override
    {
        error = "i file .xls non sono ancora gestiti";
        return false;
    }
    bool Save(Book &, const std::string &, std::string &error) override
    {
        error = "i file .xls non sono ancora gestiti";
        return false;
    }
    void Initialise(Book &book) override { book.origin = "xls"; }
    const char *Kind() const override { return "xls"; }
};
} // namespace

std::unique_ptr<Backend> MakeXlsBackend() { return std::make_unique<XlsPlaceholder>(); }

} // namespace spreadsheet
