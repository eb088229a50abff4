// The .xlsx back end: a package of XML parts, read and written part by part.
#include "platform/spreadsheet/backend.h"

namespace spreadsheet {
namespace {
class XlsxBackend final : public Backend {
public:
    bool Load(const std::string &, Book &, std::string &error) override
    {
        error = "lettura .xlsx non ancora disponibile";
        return false;
    }
    bool Save(Book &, const std::string &, std::string &error) override
    {
        error = "scrittura .xlsx non ancora disponibile";
        return false;
    }
    void Initialise(Book &book) override { book.origin = "xlsx"; }
    const char *Kind() const override { return "xlsx"; }
};
} // namespace

std::unique_ptr<Backend> MakeXlsxBackend() { return std::make_unique<XlsxBackend>(); }

} // namespace spreadsheet
