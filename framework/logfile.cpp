#include "framework/logfile.h"

#include "platform/ui/ui.h"

OrvLogFile::OrvLogFile(int recordLength, int openMode) : OrvFile(true)
{
    SetOpenMode(openMode);
    SetRecordLength(recordLength);
}

bool OrvLogFile::Open(const char *name, int mode)
{
    errors_ = 0;
    warnings_ = 0;
    return OrvFile::Open(name, mode);
}

void OrvLogFile::Close()
{
    if (stream_ != nullptr) {
        OrvFile::Close();
        if (errors_ == 0 && warnings_ == 0)
            Delete();
    }
    open_ = false;
    eof_ = false;
}

bool OrvLogFile::Count(int severity)
{
    // Without a name, a record length or a buffer the log is not usable: nothing happens.
    if (status_.Has(ErrNoFileName) || status_.Has(ErrNoRecordLength) || status_.Has(ErrNoRecordBuffer))
        return false;
    if (severity == SeverityWarning)
        ++warnings_;
    else if (severity == SeverityError)
        ++errors_;
    // Messages of a log that is not open are counted and lost; after a failed write the
    // lines stop, the counts go on.
    return open_ && !WriteFailed();
}

void OrvLogFile::WriteLineNow()
{
    if (WriteLine(false))
        Flush();
}

void OrvLogFile::WriteChars(const char *text, int severity)
{
    if (!Count(severity))
        return;
    PutText(text ? text : "", 0, true);
    WriteLineNow();
}

void OrvLogFile::WriteWideChars(const wchar_t *text, int severity)
{
    if (!Count(severity))
        return;
    PutTextW(text ? text : L"", 0, true);
    WriteLineNow();
}

void OrvLogFile::WriteString(const std::wstring &text, int severity)
{
    if (!Count(severity))
        return;
    PutStringW(text, true);
    WriteLineNow();
}

void OrvLogFile::WriteAnsiString(const std::string &text, int severity)
{
    if (!Count(severity))
        return;
    PutString(text, true);
    WriteLineNow();
}

bool OrvLogFile::BeginFile(const wchar_t *path, const wchar_t *title)
{
    // A log still open would otherwise be reopened, and emptied, under its old name.
    if (open_)
        Close();
    SetFileNameW(path);
    return Begin(title);
}

bool OrvLogFile::Begin(const wchar_t *title)
{
    if (FileName() == nullptr)
        return false;
    errors_ = 0;
    warnings_ = 0;
    try {
        SetActive(true);
    } catch (const OrvTextException &e) {
        ui::Current().MessageBox(L"ERRORE", e.Text(), ui::Icon::None, ui::Buttons::Ok);
        return false;
    }
    std::wstring header = L"FILE DELLE ANNOTAZIONI";
    if (title != nullptr) {
        header += L' ';
        header += title;
    }
    WriteString(header, SeverityInformation);
    return true;
}
