#pragma once
// The tables a run fills are dropped and re-created from their prototypes: the files
// "<prototype>.tbl" of the pattern folder (the alias PTRN), looked up by their exact name first,
// then ignoring letter case.
#include <string>
#include <vector>

class OrvDBUtils;

class TablePrototypes {
public:
    TablePrototypes(OrvDBUtils &db, std::string folder);

    // Drops the table and re-creates it from its prototype, with the index prefix. With
    // deferredIndexes, its plain indexes are kept there to be built after the rows
    // (OrvDBUtils::CreateIndexes). False after the boxes that say why: "Il prototipo tabella
    // ... non esiste nella cartella dei 'pattern'" for a missing file (the table is left alone),
    // or those of the prototype's reader.
    bool Recreate(const char *table, const char *prototype, const char *indexPrefix,
                  std::vector<std::string> *deferredIndexes = nullptr) const;

private:
    OrvDBUtils &db_;
    std::string folder_;
};
