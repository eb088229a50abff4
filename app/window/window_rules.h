#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/clock.h"

// Small rules of the main window that need no window: how report types are shown,
// how names become file names, how the external files are picked.
namespace window_rules {

// A report type as listed: the word "CONTABILIT" (case counts) with its own ending (an A, with or
// without an accent, and an apostrophe right after it, each when there) becomes "CONTABILITA'";
// failing that, "SOCIET" with its ending "SOCIETA'". The rest of the text stays as stored.
std::wstring ReportTypeDisplayText(std::wstring stored);

// A text usable inside a file name: the characters a file name cannot hold here or on
// the office's Windows shares (/ \ : * ? " < > | and control characters) become "_".
std::wstring FileNameSafe(std::wstring_view text);

// The folder holding the tank folder, with a trailing "/": the text up to and including
// its last "/" (a trailing "/" of the text ignored). Empty when there is none (a bare name or
// the root).
std::wstring TankParentFolder(std::wstring_view tank);

// The items of "Suffiso dei nomi file" (cboExternalSuffix) by their index, and none selected.
enum ExternalSuffix : int {
    kNoSuffixSelected = -1,
    kSuffixNessuno = 0, // "Nessuno": the names that do not end in "PN"
    kSuffixPN = 1,      // "PN": the names ending in "PN"
};

// The external workbooks to list, by the suffix item: an office program's owner files ("~$...")
// are always dropped, and with "Nessuno" the names ending in "PN" in any letter case, those the
// "PN" item lists.
std::vector<std::wstring> FilterExternalNames(std::vector<std::wstring> names, ExternalSuffix suffix);

// The last day of the month before the one of day.
rtl::CivilDate LastDayOfPreviousMonth(rtl::CivilDate day);

} // namespace window_rules
