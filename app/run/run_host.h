#pragma once
// What every run of the program (an import, the report) needs from whoever starts it: the run's
// annotation log, the message memo and the progress bar. The window implements it once and
// lends it to every run; tests and benchmarks record or drop what a run says. A run never sees
// the window itself.
#include <memory>
#include <string>

class OrvLogDatev;

namespace run {

// Severities of a log line: they decide the log's counts and the line's form.
enum Severity : int { kInfo = 0, kWarning = 1, kError = 2 };

// The log file named name (without its extension) in folder (the folder as a field shows it,
// with or without its trailing separator). Each run names its own log.
std::wstring LogPath(const std::wstring &folder, const std::wstring &name);

} // namespace run

class RunHost {
public:
    RunHost();
    virtual ~RunHost();
    RunHost(const RunHost &) = delete;
    RunHost &operator=(const RunHost &) = delete;

    // The run log, kept by the host as the annotation file of the run (a test host may keep the
    // lines otherwise). One log object serves run after run: opening truncates the file at path
    // and writes its header "FILE DELLE ANNOTAZIONI <title>", after closing the log an earlier run
    // left open (deleted when it holds no warning and no error). False when it cannot be opened.
    virtual bool OpenLog(const std::wstring &path, const std::wstring &title);
    // One line of the open log; nothing without one.
    virtual void Log(int severity, const std::wstring &text);
    // The counts of the last log opened, kept after closing until the next one opens.
    virtual int LogErrors() const;
    virtual int LogWarnings() const;
    // A line of the last log could not be written: the log is not a complete account.
    virtual bool LogIncomplete() const;
    // Closes the open log; one without warnings and errors is deleted.
    virtual void CloseLog();

    // One entry of the message memo; a "\n" in it starts a new line of the entry.
    virtual void Memo(const std::wstring &line) = 0;
    // The progress bar: its range becomes 0..maximum and its position the position, kept
    // within the range; a negative maximum moves the position within the range the bar has.
    virtual void Progress(int position, int maximum) = 0;

private:
    // Made by the first opening; a log still open when the host goes keeps its file as it is.
    std::unique_ptr<OrvLogDatev> log_;
};
