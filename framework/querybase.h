#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/database/dataset.h"

// Links a data set to the statements that take their parameters from its current row
// (the master of a master-detail pair).
class OrvDataSource {
public:
    explicit OrvDataSource(db::DataSet *dataSet) : dataSet_(dataSet) {}
    db::DataSet *DataSet() const { return dataSet_; }

private:
    db::DataSet *dataSet_;
};

// One query slot of the database object: a data set with the settings of the
// statement prepared on it last, its row count, and a builder that composes one
// INSERT OR IGNORE (or UPDATE) statement column by column.
class OrvQueryBase {
public:
    OrvQueryBase();
    OrvQueryBase(const OrvQueryBase &) = delete;
    OrvQueryBase &operator=(const OrvQueryBase &) = delete;

    // The data set as a query, nullptr for a table slot; as a table, nullptr for a query slot.
    virtual db::DataSet *AsQuery();
    virtual void ReservedSlot1() {}
    virtual db::DataSet *AsTable();
    virtual void ReservedSlot2() {}
    virtual bool GetSpare() const { return spare_; }
    virtual void SetSpare(bool on) { spare_ = on; }
    virtual ~OrvQueryBase();

    db::DataSet *DataSet() const { return dataSet_; }
    // Created on first use over the data set.
    OrvDataSource *DataSource();

    void SetMode(int mode) { mode_ = (mode == 1) ? 1 : 0; }
    int Mode() const { return mode_; }
    int Rows() const { return rows_; }
    void SetRows(int rows) { rows_ = rows; }
    bool Transaction() const { return transaction_; }
    void SetTransaction(bool on) { transaction_ = on; }
    bool ShowErrors() const { return showErrors_; }
    void SetShowErrors(bool on) { showErrors_ = on; }

    void SetTable(const wchar_t *table);
    const std::wstring &Table() const { return table_; }
    // A fresh UTF-8 copy of the table name, valid until the next call.
    const char *TableNameA();

    // Statement builder. Names and texts are wide; a null text counts as empty.
    // Every result is false only when the head cannot be written (no table name).
    void SetConflict(const wchar_t *conflict);
    const std::wstring &Conflict() const { return conflict_; }
    void Reset(bool update);
    bool Begin(const wchar_t *table);
    bool AddName(const wchar_t *column);
    bool AddText(const wchar_t *column, const wchar_t *text, bool skipEmpty);
    bool AddInt(const wchar_t *column, int32_t value, bool skipZero);
    bool AddReal(const wchar_t *column, double value, bool skipZero);
    // kind 0 Date('now'), 1 CURRENT_TIME, 2 DateTime('now').
    bool AddNow(const wchar_t *column, int kind);
    bool PutText(const wchar_t *column, const wchar_t *text, bool skipEmpty)
    {
        return AddText(column, text, skipEmpty);
    }
    bool PutReal(const wchar_t *column, double value, bool skipZero) { return AddReal(column, value, skipZero); }
    // Finishes the statement and returns it (held by the slot; empty when nothing was built).
    const wchar_t *Sql();
    // The same statement as a UTF-8 text with a '?' for each value and the values in order
    // (a real as the very number its six-decimal text reads as), for running it as a
    // prepared statement. False when nothing was built.
    bool BoundStatement(std::string &sql, std::vector<db::Value> &values) const;

protected:
    db::DataSet *dataSet_ = nullptr;
    bool ownsDataSet_ = false;

private:
    // One column of the statement being built and how its value is written.
    struct Column {
        enum class Kind { NameOnly, Sql, Null, Text, Integer, Real };
        std::wstring name;
        Kind kind = Kind::NameOnly;
        std::wstring text; // the text of Text, the expression of Sql
        int64_t integer = 0;
        double real = 0;
    };
    // Appends a column (writing the head first); false without a table name.
    Column *AddColumn(const wchar_t *column, Column::Kind kind);

    bool updateMode_ = false;
    OrvDataSource *dataSource_ = nullptr;
    std::wstring table_;
    std::wstring head_;     // the table the statement was begun on
    std::vector<Column> columns_;
    std::wstring sql_;      // the finished text, made by Sql()
    bool sqlDone_ = false;
    std::wstring conflict_;
    std::string tableNameA_;
    bool begun_ = false;
    bool spare_ = false;
    bool transaction_ = false;
    bool showErrors_ = false;
    bool ownsDataSource_ = false;
    int mode_ = 0;
    int rows_ = -1;
};
