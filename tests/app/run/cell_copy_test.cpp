// One cell copied between workbooks by the kind of its value, from a workbook openpyxl wrote with
// every kind of cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/run/cell_copy.h"
#include "platform/rtl/text.h"
#include "platform/spreadsheet/spreadsheet.h"

namespace {

class CellCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *dir = std::getenv("ZT_FIXTURES");
        ASSERT_NE(dir, nullptr);
        const std::wstring path = rtl::Widen(std::string(dir) + "/xlsx_kinds.xlsx");
        source_.reset(CreateBookForPath(path));
        ASSERT_TRUE(source_->LoadFile(path)) << rtl::Narrow(source_->ErrorText());
        from_ = source_->SheetAt(0);
        // A formatted cell without a value beside the kinds the file holds.
        ASSERT_TRUE(from_->StoreBlank(1, 6, source_->NewFormat()));
        target_.reset(CreateXlsxBook());
        to_ = target_->InsertSheetAt(0, L"Copia");
        valueFormat_ = target_->NewFormat();
        valueFormat_->AssignNumberFormat(NUMFORMAT_NUMBER_SEP_D2);
        otherFormat_ = target_->NewFormat();
        otherFormat_->AssignNumberFormat(NUMFORMAT_DATE);
    }

    SpreadsheetBookPtr source_, target_;
    SpreadsheetSheet *from_ = nullptr, *to_ = nullptr;
    SpreadsheetFormat *valueFormat_ = nullptr, *otherFormat_ = nullptr;
};

} // namespace

TEST_F(CellCopyTest, CopiesTheValueByItsKind)
{
    struct Case {
        const char *what;
        int row, col;          // in the source ("Dati")
        int kind;              // the source's kind, returned
        int copied;            // the target's kind afterwards
        const wchar_t *text;   // text of a copied text
        double number;         // value of a copied number
        bool valueLook;        // the target took the value's format, else the other one
    } cases[] = {
        {"text", 1, 0, CELLKIND_TEXT, CELLKIND_TEXT, L"  0123  ", 0, true},
        {"number", 1, 1, CELLKIND_NUMBER, CELLKIND_NUMBER, nullptr, 1234.5, true},
        {"boolean", 1, 2, CELLKIND_BOOLEAN, CELLKIND_BOOLEAN, nullptr, 0, true},
        {"formula's number", 3, 1, CELLKIND_NUMBER, CELLKIND_NUMBER, nullptr, 2469, true},
        {"formula's text", 3, 2, CELLKIND_TEXT, CELLKIND_TEXT, L"Codicex", 0, true},
        {"error", 3, 0, CELLKIND_ERROR, CELLKIND_BLANK, nullptr, 0, false},
        {"blank", 1, 6, CELLKIND_BLANK, CELLKIND_BLANK, nullptr, 0, false},
        {"empty", 1, 7, CELLKIND_EMPTY, CELLKIND_BLANK, nullptr, 0, false},
    };
    int row = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run::CopyCellByKind(from_, c.row, c.col, to_, row, 2, valueFormat_, otherFormat_), c.kind);
        EXPECT_EQ(to_->KindOfCell(row, 2), c.copied);
        EXPECT_FALSE(to_->IsFormula(row, 2));
        if (c.text) {
            EXPECT_EQ(to_->TextOfCell(row, 2), c.text);
        }
        if (c.copied == CELLKIND_NUMBER) {
            EXPECT_EQ(to_->NumberOfCell(row, 2), c.number);
        }
        if (c.copied == CELLKIND_BOOLEAN) {
            EXPECT_TRUE(to_->FlagOfCell(row, 2));
        }
        EXPECT_EQ(to_->FormatOfCell(row, 2)->Index(), (c.valueLook ? valueFormat_ : otherFormat_)->Index());
        ++row;
    }
}

// A value replaces the target's, a cell without one leaves the target's value in place; a null
// format for a value keeps the target's format.
TEST_F(CellCopyTest, WhatTheTargetKeeps)
{
    to_->StoreText(0, 0, L"vecchio", valueFormat_);
    EXPECT_EQ(run::CopyCellByKind(from_, 3, 0, to_, 0, 0, valueFormat_, otherFormat_), CELLKIND_ERROR);
    EXPECT_EQ(to_->TextOfCell(0, 0), L"vecchio");
    EXPECT_EQ(to_->FormatOfCell(0, 0)->Index(), otherFormat_->Index());

    EXPECT_EQ(run::CopyCellByKind(from_, 1, 1, to_, 0, 0, nullptr, otherFormat_), CELLKIND_NUMBER);
    EXPECT_EQ(to_->NumberOfCell(0, 0), 1234.5);
    EXPECT_EQ(to_->FormatOfCell(0, 0)->Index(), otherFormat_->Index());
}
