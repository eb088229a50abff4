// The synonym key of a subject's name, by which the imports store and the report finds subjects.
#include "window_rules.h"
#include "zt_interface_frm.h"

void TfrmMain::NormalizeName(const wchar_t *name)
{
    const std::wstring folded = window_rules::FoldItalianVowels(name ? name : L"");
    synKey.MakeKeyW(folded.c_str());
}
