// The procedures of the wizard's second step whose units are not in the program yet.
// Each one leaves this file when its own unit arrives.
#include "zt_interface_frm.h"

namespace {
bool NotAvailable(TfrmMain &form)
{
    form.AppendUser(L"Procedura non ancora disponibile in questa versione");
    return false;
}
} // namespace

bool TfrmMain::ImportAnagrafiche() { return NotAvailable(*this); }
bool TfrmMain::ImportCompetenze() { return NotAvailable(*this); }
bool TfrmMain::ImportTempistica() { return NotAvailable(*this); }
bool TfrmMain::ImportDateAggiornamento(bool) { return NotAvailable(*this); }
bool TfrmMain::ImportEsterni() { return NotAvailable(*this); }
