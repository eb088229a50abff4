// The run log every host keeps for its runs, and the names of the runs' logs.
#include "app/run/run_host.h"

#include <filesystem>

#include "framework/logdatev.h"
#include "platform/rtl/text.h"

namespace run {

std::wstring LogPath(const std::wstring &folder, LogKind kind, const std::wstring &reportType)
{
    std::wstring name;
    switch (kind) {
    case LogKind::Accounting:
        name = L"ECONT_" + reportType;
        break;
    case LogKind::Declarations:
        name = L"EDICH_" + reportType;
        break;
    case LogKind::MasterData:
        name = L"IMP_Anagrafiche";
        break;
    case LogKind::WorkingTimes:
        name = L"IMP_Tempistica";
        break;
    case LogKind::Fees:
        name = L"IMP_Competenze";
        break;
    case LogKind::UpdateDates:
        name = L"IMP_DateAggiornamento";
        break;
    case LogKind::ExternalClients:
        name = L"IMP_Clienti_Esterni";
        break;
    case LogKind::ExternalUpdateDates:
        name = L"IMP_DateAggiornamento_Esterni";
        break;
    }
    // The path crosses over as its UTF-8 bytes: the library's own wide conversion follows the
    // C++ global locale, which stays "C" here and refuses every letter outside ASCII.
    const std::filesystem::path path = std::filesystem::path(rtl::Narrow(folder)) / rtl::Narrow(name + L".LOG");
    return rtl::Widen(path.string());
}

} // namespace run

RunHost::RunHost() = default;

// A log still open keeps its file: the log object closes it as a plain file.
RunHost::~RunHost() = default;

bool RunHost::OpenLog(const std::wstring &path, const std::wstring &title)
{
    if (log_)
        log_->Close();
    else
        log_ = std::make_unique<OrvLogDatev>(132, 1, nullptr);
    log_->SetFileNameW(path.c_str());
    log_->SetOpenMode(1);
    log_->SetRecordLength(1024);
    return log_->BeginFile(path.c_str(), title.c_str());
}

void RunHost::Log(int severity, const std::wstring &text)
{
    if (log_ && log_->IsOpen())
        log_->WriteString(text, severity);
}

int RunHost::LogErrors() const { return log_ ? log_->Errors() : 0; }
int RunHost::LogWarnings() const { return log_ ? log_->Warnings() : 0; }
bool RunHost::LogIncomplete() const { return log_ && log_->WriteFailed(); }

void RunHost::CloseLog()
{
    if (log_ && log_->IsOpen())
        log_->Close();
}
