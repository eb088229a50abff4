/*
 * Recreates a table from the "<prototype>.tbl" descriptor in the pattern folder. The file is first
 * looked up ignoring case; a missing file shows an error and returns false before the database is
 * touched. Otherwise the table, its indexes under indexPrefix and any deferred indexes come from
 * the descriptor.
 */
#include "app/run/table_prototypes.h"

#include <filesystem>

#include "framework/dbutils.h"
#include "platform/rtl/filelookup.h"
#include "platform/rtl/format.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

TablePrototypes::TablePrototypes(OrvDBUtils &db, std::string folder) : db_(db), folder_(std::move(folder)) {}

bool TablePrototypes::Recreate(const char *table, const char *prototype, const char *indexPrefix,
                               std::vector<std::string> *deferredIndexes) const
{
    const std::string name = std::string(prototype) + ".tbl";
    std::string path = rtl::FindFileIgnoringCase(folder_, name);
    // With no match ignoring case, the exact joined path is used, so the error names where the
    // file was expected.
    if (path.empty())
        path = (std::filesystem::path(folder_) / name).string();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) {
        ui::ShowError(rtl::FormatW(L"Il prototipo tabella\r\n%s\r\nnon esiste nella cartella dei 'pattern'",
                                   rtl::Widen(path).c_str()));
        return false;
    }
    return db_.CreateTableFromDescriptor(table, path.c_str(), indexPrefix, deferredIndexes);
}
