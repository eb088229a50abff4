#pragma once
#include <string>

#include "framework/orvfile.h"

// The annotation log of one run: a CR LF text file that begins with the header
// "FILE DELLE ANNOTAZIONI <title>" and then holds one line per message. Warnings
// (severity 1) and errors (severity 2) are counted; any other severity is written and not
// counted. A log closed without a warning or an error is deleted.
//
// Each line is pushed to the file as it is written, so a failed write is seen at once: the
// log then keeps counting (the run's summary still shows its warnings and errors) but
// writes no further lines, and WriteFailed() tells the summary that the log is incomplete.
// The next Begin starts clean.
class OrvLogFile : public OrvFile {
public:
    enum : int { SeverityInformation = 0, SeverityWarning = 1, SeverityError = 2 };

    OrvLogFile(int recordLength, int openMode);
    ~OrvLogFile() override = default;

    // Both counts to 0, then the file's own opening.
    bool Open(const char *name, int mode) override;
    // Closes and, when nothing was counted, deletes the file. The counts stay readable.
    void Close() override;

    virtual void WriteChars(const char *text, int severity);
    virtual void WriteWideChars(const wchar_t *text, int severity);
    virtual void WriteString(const std::wstring &text, int severity);
    virtual void WriteAnsiString(const std::string &text, int severity);

    // Names the log (closing a log still open first) and begins it.
    bool BeginFile(const wchar_t *path, const wchar_t *title);
    // Opens the log and writes its header; on failure the box "ERRORE" and false.
    bool Begin(const wchar_t *title);

    int Errors() const { return errors_; }
    int Warnings() const { return warnings_; }
    // A line of this log could not be written since it was opened.
    bool WriteFailed() const { return status_.Has(ErrInputOutput) || status_.Has(ErrPositioning); }

protected:
    // Counts the message and tells whether its line is to be written.
    bool Count(int severity);
    void WriteLineNow();

    int errors_ = 0;
    int warnings_ = 0;
};
