// The run log every host keeps for its runs, and where a run's log lies.
#include "app/run/run_host.h"

#include "framework/logdatev.h"
#include "platform/rtl/wide_path.h"

namespace run {

std::wstring LogPath(const std::wstring &folder, const std::wstring &name)
{
    return WideOfPath(PathOfW(folder) / PathOfW(name + L".LOG"));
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
