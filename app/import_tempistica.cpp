// The working-times import: times and costs per client into the table Tempistica, read
// through the typed cell reader.
#include <QLineEdit>

#include "framework/querybase.h"
#include "framework/sqlite_dbutils.h"
#include "framework/winstepper.h"
#include "framework/xls_reader.h"
#include "import_frame.h"
#include "import_support.h"
#include "platform/rtl/format.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "zt_interface_frm.h"

using namespace imports;

namespace {
constexpr int kSlot = 0;
enum : int { kReadText = 0, kReadInteger = 1, kReadReal = 2 };
enum : int { kColCode = 0, kColName = 2, kColTime = 8, kColDirect = 13, kColCompany = 17 };
} // namespace

bool TfrmMain::ImportTempistica()
{
    if (bImportBusy)
        return false;
    if (pStepper)
        pStepper->Disable(1);
    // The workbook is opened before the table is re-created: a file that is no workbook
    // leaves the stored working times alone. The run takes the open reader.
    delete pReader;
    pReader = new OrvXLS_Reader();
    const bool opened = pReader->Open(Form()->tbAux_FileIn->text().toStdWString(), 0);
    if (!opened)
        ui::ShowError(L"Apertura file di importazione fallita");
    if (!opened || !CreateTableFromPrototype("Tempistica", "tempistica_SQLite", "tim") ||
        !OpenLogFile(3, L"FASE DI IMPORTAZIONE TEMPI DEDICATI")) {
        delete pReader;
        pReader = nullptr;
        return false;
    }
    return RunTempisticaImport();
}

bool TfrmMain::RunTempisticaImport()
{
    RunScope scope(*this); // also deletes the reader on every way out
    if (!pReader) { // run on its own, without the entry that opens the workbook first
        pReader = new OrvXLS_Reader();
        if (!pReader->Open(Form()->tbAux_FileIn->text().toStdWString(), 0)) {
            ui::ShowError(L"Apertura file di importazione fallita");
            return false;
        }
    }
    nRowLimit = pReader->rowLimit;
    SetProgress(*this, 0, nRowLimit);
    PrepareSlot(*this, kSlot, L"Tempistica");

    const int window = 15, start = 3;
    const int first = pReader->FindRow(kColCode, kReadInteger, -1, window, start);
    if (first >= std::min(start + window, nRowLimit)) {
        ui::ShowError(L"Impossibile trovare la riga iniziale nella tabella dei tempi e costi");
        return false;
    }
    nRow = first;
    SetProgressPosition(*this, nRow);
    // The page shows this workbook's rows, not those of the previous import.
    ShowTotalRows(*this, nRowLimit);
    EnterImportLoop(*this);
    while (bImportBusy && nRow < nRowLimit) {
        if (RowTopStopsRun(*this, true))
            return false;
        pDatabase->Query(kSlot)->Reset(false);
        const int r = ImportTempisticaRow();
        if (r < 0)
            bImportBusy = false;
        else if (r > 0 && !InsertBuiltRow(*this, kSlot))
            break;
        ++nRow;
    }
    ProgressToMaximum(*this);
    delete pReader;
    pReader = nullptr;
    EndImportRun(*this, L"File con i tempi di lavoro", false);
    CloseLog(*this);
    return true;
}

int TfrmMain::ImportTempisticaRow()
{
    OrvQueryBase *q = pDatabase->Query(kSlot);
    const int maxLen = NameMaxLen(*this);

    if (!pReader->ReadCell(nRow, kColCode, kReadText)) {
        // The row is skipped, so it is annotated as an error.
        LogRowOutcome(L"Manca il Codice Cliente", true);
        return 0;
    }
    const std::wstring code = std::wstring(pReader->BufferText());
    if (Upper(code).find(L"TOTALE") != std::wstring::npos)
        return -1;
    q->AddText(L"Codice", code.c_str(), false);

    if (!pReader->ReadCell(nRow, kColName, kReadText)) {
        LogRowOutcome(L"Manca la Denominazione Soggetto", true);
        return 0;
    }
    const std::wstring name = std::wstring(pReader->BufferText());
    if (!Trim(name).empty()) {
        std::wstring shown = name;
        CutToChars(shown, static_cast<size_t>(maxLen));
        q->AddText(L"Denominazione", Trim(shown).c_str(), false);
    }
    NormalizeName(name.c_str());
    std::wstring key = synKey.WideKey();
    if (key.empty()) {
        LogRowOutcome(L"In elaborazione del sinonimo soggetto", true);
        return 0;
    }
    CutToChars(key, static_cast<size_t>(maxLen));
    q->AddText(L"Sinonimo", key.c_str(), false);

    std::wstring t = pReader->ReadCell(nRow, kColTime, kReadText) ? std::wstring(pReader->BufferText()) : std::wstring(L"0 ore 0 min");
    if (!Trim(t).empty())
        q->AddText(L"TempoRaw", Trim(t).c_str(), false);
    int64_t hours = 0, minutes = 0;
    const size_t p = Lower(t).find(L"ore");
    if (p != std::wstring::npos) {
        LeadingInteger(t, hours);
        t.erase(0, p + 3);
    }
    const bool hasMinutes = Lower(t).find(L"min") != std::wstring::npos;
    if (hasMinutes)
        LeadingInteger(Trim(t), minutes);
    const int64_t total = hours * 60 + minutes;
    constexpr int64_t kMax = 2147483647;
    if (hours > kMax / 60 || hours < -kMax / 60 || total > kMax || total < -kMax || minutes > kMax ||
        minutes < -kMax) {
        LogRowOutcome(L"Tempo di lavoro fuori dall'intervallo ammesso", true);
        return 0;
    }
    if (p != std::wstring::npos)
        q->AddInt(L"Tempo_HH", static_cast<int32_t>(hours), false);
    if (hasMinutes)
        q->AddInt(L"Tempo_MM", static_cast<int32_t>(minutes), false);
    q->AddInt(L"TotMinuti", static_cast<int32_t>(total), false);

    // Costs: a text is read by the user's decimal separator; what cannot be read counts 0.
    q->AddReal(L"CostoDiretto", pReader->ReadCell(nRow, kColDirect, kReadReal) ? pReader->realValue : 0.0, false);
    q->AddReal(L"CostoAziendale", pReader->ReadCell(nRow, kColCompany, kReadReal) ? pReader->realValue : 0.0, false);
    return 1;
}
