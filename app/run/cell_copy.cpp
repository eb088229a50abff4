/*
 * Copies one cell to another sheet by the kind of value the source cell reports. Numbers, texts
 * and booleans are stored with valueFormat; any other kind only lays otherFormat on the target.
 * The kind is returned so the caller can tell what was copied.
 */
#include "app/run/cell_copy.h"

#include "platform/spreadsheet/spreadsheet.h"

namespace run {

int CopyCellByKind(const SpreadsheetSheet *source, int sourceRow, int sourceCol, SpreadsheetSheet *target,
                   int targetRow, int targetCol, SpreadsheetFormat *valueFormat, SpreadsheetFormat *otherFormat)
{
    const int kind = source->KindOfCell(sourceRow, sourceCol);
    switch (kind) {
    case CELLKIND_NUMBER:
        target->StoreNumber(targetRow, targetCol, source->NumberOfCell(sourceRow, sourceCol), valueFormat);
        break;
    case CELLKIND_TEXT:
        target->StoreText(targetRow, targetCol, source->TextOfCell(sourceRow, sourceCol), valueFormat);
        break;
    case CELLKIND_BOOLEAN:
        target->StoreFlag(targetRow, targetCol, source->FlagOfCell(sourceRow, sourceCol), valueFormat);
        break;
    // The target's existing value is left in place here.
    default:
        target->ApplyCellFormat(targetRow, targetCol, otherFormat);
        break;
    }
    return kind;
}

} // namespace run
