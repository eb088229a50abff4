#pragma once
// A host for runs without a window: the run log written for real (the base keeps it, the host
// knows whether it is open), the memo kept as lines, the progress bar dropped, the counters and
// the busy state kept as values, a hook at every message pump and a stop request the test raises.
#include <functional>
#include <string>
#include <vector>

#include "app/imports/import_frame.h"
#include "platform/rtl/text.h"

class RecordingHost : public ImportHost {
public:
    // Each entry of the memo as the window shows it: one line per "\n".
    void Memo(const std::wstring &entry) override
    {
        const std::string text = rtl::Narrow(entry);
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            memo.push_back(text.substr(start, end - start));
        memo.push_back(text.substr(start));
    }
    void Progress(int, int) override {}
    void ShowTotalRows(int rows) override { totalRows = rows; }
    void ShowDoneRows(int rows) override { doneRows = rows; }
    void DoneRowsFromTotal() override { doneRows = totalRows; }
    void EnterLoop() override { busy = true; }
    void LeaveLoop() override { busy = false; }
    void ProcessMessages() override
    {
        if (onPump)
            onPump();
    }
    bool OpenLog(const std::wstring &path, const std::wstring &title) override
    {
        logOpen = RunHost::OpenLog(path, title);
        return logOpen;
    }
    void CloseLog() override
    {
        RunHost::CloseLog();
        logOpen = false;
    }
    bool TakeStopRequest() override
    {
        const bool asked = stopRequested;
        stopRequested = false;
        return asked;
    }

    bool MemoHas(const std::string &part) const
    {
        for (const std::string &line : memo)
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::string> MemoTail(size_t n) const
    {
        return std::vector<std::string>(memo.end() - static_cast<long>(std::min(n, memo.size())), memo.end());
    }

    std::vector<std::string> memo;
    int totalRows = -1, doneRows = -1;
    bool busy = false;
    bool logOpen = false; // a run left its log open (the next opening closes it)
    bool stopRequested = false;
    std::function<void()> onPump;
};
