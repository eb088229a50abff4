#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/fastobject.h"
#include "framework/querybase.h"

// The database object: one connection and a fixed array of query slots. Every
// statement runs on a slot, by default in a transaction of its own; a failure is
// shown in an "Errore!" box and reported as false.
//
// Slots: an index names a slot in [0, count); -1 names the current slot (the
// last one). On an explicit slot every "%TABLE" of a statement becomes the slot's
// table name; on the current slot the statement is sent unchanged.
// Statement modes: 1 opens a statement that yields rows, 0 executes one.
//
// Texts thrown (Connect, DataSource) are OrvTextException.
class OrvDBUtils : public OrvFastObject {
public:
    OrvDBUtils(int queries, uint32_t tableMask);
    ~OrvDBUtils() override;
    OrvDBUtils(const OrvDBUtils &) = delete;
    OrvDBUtils &operator=(const OrvDBUtils &) = delete;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;

    virtual bool GetLoginPrompt() const = 0;
    virtual void SetLoginPrompt(bool on) = 0;
    virtual const char *GetDatabase() = 0;
    virtual void SetDatabase(const char *name) = 0;
    virtual const wchar_t *GetDatabaseW() = 0;
    virtual void SetDatabaseW(const wchar_t *name) = 0;
    virtual void Connect(bool on) = 0;
    virtual void SelectListItem(int i);
    virtual int ReservedSlot1() { return 0; }
    virtual void ReservedSlot2() {}
    virtual OrvQueryBase *Query(int i);
    virtual OrvDataSource *DataSource(int i);
    virtual bool InTransaction() = 0;
    virtual db::DataSet *ActiveDataSet();
    virtual db::DataSet *CurrentDataSet();
    virtual void CreateQueries(int n) = 0;
    virtual void FreeQueries();
    virtual void ReservedSlot3() {}
    virtual int ReservedSlot4() { return 0; }
    // The "%TABLE" replacement changes the caller's statement.
    virtual void Prepare(std::string &statement, int mode, bool showErrors, int index, bool transaction);
    virtual bool Run(std::string &statement, int mode, bool showErrors, int index, bool transaction);
    virtual bool RunW(const wchar_t *statement, int mode, bool showErrors, int index, bool transaction);
    virtual bool Execute(int index) = 0;
    virtual bool ExecuteQuery(int index);
    virtual bool SelectAll(const char *table, int index);
    virtual bool DropTable(const char *table);
    virtual bool DropTableW(const wchar_t *table);
    // -1 when the table does not exist, 1 when it has rows, else 0.
    virtual int HasRows(const char *table);
    virtual int ReservedSlot5() { return 0; }
    virtual bool TableExists(const char *name);
    virtual bool TableExistsW(const wchar_t *name);
    virtual void StartTransaction() = 0;
    virtual void Commit() = 0;
    virtual void Rollback() = 0;
    virtual void RecreateQuery(int i) = 0;
    virtual bool OpenMasterDetail(int detail, int master, const char *statement);
    // Runs the statement finished by slot index's builder (execute mode, errors shown, own transaction).
    virtual bool RunBuiltStatement(int index);
    // Makes the database file alone hold every commit so far (a backup may copy only the file);
    // false when the copy failed and the commits stand only in the database's own log. Nothing
    // to do here.
    virtual bool Checkpoint() { return true; }
    // The database can be read but not written (a file in read-only mode, say): every run that
    // writes is refused before it starts. Nothing of the kind here.
    virtual bool ReadOnly() { return false; }

    bool IsConnected() const { return connected_; }
    void SetActiveQuery(int i);
    // Rows of the last statement: its record count (open) or affected rows (execute); -1 after a failure.
    int RowCount() const;
    // The table's row count, -1 after a failed count.
    int CountRows(const char *table);
    // Drops the table and re-creates it from its prototype file (column lines, then
    // after a "[" line one index statement a line, "%PFX" the index prefix and
    // "%TABLE" the table); every index gets a name not yet used. A failure has been
    // shown in an "Errore!" box; what was done before it stays.
    bool CreateTableFromDescriptor(const char *table, const char *prototype, const char *indexPrefix);
    // The same with the plain index statements checked and kept in deferredIndexes ("%PFX"
    // replaced) instead of run, when it is given: an import builds them after its rows. A unique
    // index, or any other statement of the section, is run at once: it constrains the rows.
    bool CreateTableFromDescriptor(const char *table, const char *prototype, const char *indexPrefix,
                                   std::vector<std::string> *deferredIndexes);
    // Runs index statements kept by CreateTableFromDescriptor on the table, each under a name not
    // yet used. False after the boxes of the first that failed.
    bool CreateIndexes(const char *table, const std::vector<std::string> &indexes);
    bool IndexExists(const char *name);
    const char *SetIndexPrefix(const char *prefix);
    const char *IndexPrefix() const { return indexPrefix_ ? indexPrefix_->c_str() : nullptr; }

    int SlotCount() const { return count_; }
    int CurrentSlot() const { return current_; }
    int ActiveSlot() const { return active_; }
    int ListSelection() const { return listSelection_; }

protected:
    bool CreateIndex(const std::string &table, std::string line);

    bool connected_ = false;
    int count_;
    int current_ = 0;
    int active_ = -1;
    uint32_t tableMask_;
    std::string workA_;
    std::wstring workW_;
    std::unique_ptr<std::vector<std::wstring>> itemList_;
    int listSelection_ = -1;
    std::vector<std::unique_ptr<OrvQueryBase>> slots_;
    std::unique_ptr<std::string> indexPrefix_;
};
