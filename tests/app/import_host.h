/*
 * Implements ImportHost for runs without a window. OpenLog starts a new run log file for each run,
 * Memo collects lines into a public vector, and every progress and counter call is ignored. Table
 * creation reads a descriptor file from the patterns folder. A test reads memo afterwards and can
 * set onPump to act at each ProcessMessages; TakeStopRequest always answers false.
 */
#pragma once
// A host for import runs without a window: the run log in a folder of the test's choosing,
// the memo kept as lines, the prototypes of a pattern folder, and a hook at every message pump.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/import_frame.h"
#include "framework/logdatev.h"
#include "framework/sqlite_dbutils.h"

class HeadlessImportHost : public ImportHost {
public:
    HeadlessImportHost(OrvSQLite_DBUtils &db, std::filesystem::path patterns, std::filesystem::path logs)
        : db_(db), patterns_(std::move(patterns)), logs_(std::move(logs))
    {
    }

    bool OpenLog(unsigned kind, const std::wstring &title) override
    {
        // Each OpenLog destroys the previous log object, so a pointer taken from RunLog before it
        // no longer points to a live log.
        log_ = std::make_unique<OrvLogDatev>(132, 1, nullptr);
        // The file name is built from the kind number: for example, kind 3 gives IMP_3.LOG in the
        // logs folder.
        const std::wstring path = (logs_ / ("IMP_" + std::to_string(kind) + ".LOG")).wstring();
        log_->SetFileNameW(path.c_str());
        log_->SetOpenMode(1);
        log_->SetRecordLength(1024);
        // OpenLog reports whatever BeginFile returns.
        return log_->BeginFile(path.c_str(), title.c_str());
    }
    // Returns nullptr until the first OpenLog.
    OrvLogFile *RunLog() override { return log_.get(); }
    void Memo(const std::wstring &line) override { memo.push_back(line); }
    void SetProgress(int, int) override {}
    void SetProgressPosition(int) override {}
    void StepProgress() override {}
    void ProgressToMaximum() override {}
    void ShowTotalRows(int) override {}
    void ShowDoneRows(int) override {}
    void DoneRowsFromTotal() override {}
    void EnterLoop() override {}
    void LeaveLoop() override {}
    // The hook is optional, and with none set a pump does nothing.
    void ProcessMessages() override
    {
        if (onPump)
            onPump();
    }
    bool TakeStopRequest() override { return false; }
    bool CreateTableFromPrototype(const char *table, const char *prototype, const char *prefix,
                                  std::vector<std::string> *indexes) override
    {
        // A prototype name maps to the file of that name with a .tbl extension in the patterns
        // folder.
        const std::string path = (patterns_ / (std::string(prototype) + ".tbl")).string();
        return db_.CreateTableFromDescriptor(table, path.c_str(), prefix, indexes);
    }

    std::vector<std::wstring> memo;
    std::function<void()> onPump;

private:
    OrvSQLite_DBUtils &db_;
    std::filesystem::path patterns_, logs_;
    std::unique_ptr<OrvLogDatev> log_;
};
