// The report types offered on the report page, from the table Adempimenti.
#include <QComboBox>
#include <QVariant>

#include "framework/sqlite_dbutils.h"
#include "platform/database/dataset.h"
#include "platform/ui/ui.h"
#include "ui_zt_interface_frm.h"
#include "window_rules.h"
#include "zt_interface_frm.h"

void TfrmMain::bntReportTypeReloadClick() { LoadReportTypes(); }

void TfrmMain::LoadReportTypes()
{
    auto &f = *ui_;
    if (!pDatabase || !pDatabase->IsConnected() || !pDatabase->TableExists("Adempimenti")) {
        AppendUser(L"E' necessario caricare le anagrafiche");
        return;
    }
    f.cboReportType->clear();
    f.cboScarta->clear();
    // Each type keeps its own AdempimentoID: the list position is not the number the
    // report looks for once the numbering has gaps.
    if (!pDatabase->RunW(L"SELECT Adempimento, AdempimentoID FROM Adempimenti ORDER By AdempimentoID", 1, true, -1,
                         true)) {
        ui::ShowError(L"Query estrazione adempimenti sbagliata");
        return;
    }
    db::DataSet *ds = pDatabase->ActiveDataSet();
    for (ds->First(); !ds->Eof(); ds->Next()) {
        const QString text = QString::fromStdWString(window_rules::ReportTypeDisplayText(ds->Fields(0).AsWideString()));
        const int id = ds->Fields(1).AsInteger();
        f.cboReportType->addItem(text, id);
        f.cboScarta->addItem(text, id);
    }
    f.cboReportType->setCurrentIndex(-1);
    f.cboScarta->setCurrentIndex(-1);
}

int TfrmMain::SelectedAdempimentoID() const
{
    const int i = ItemIndex(ui_->cboReportType);
    return i < 0 ? -1 : ui_->cboReportType->itemData(i).toInt();
}
