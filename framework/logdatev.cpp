/*
 * Decorates warning and error lines with data of an accounting movement before handing them to the
 * base log. Each of the four write entry points turns its text into a wide view, asks Decorates
 * whether decoration applies, and either falls back to the plain OrvLogFile write or builds the
 * line in WriteDecorated. The decorated line always goes out through OrvLogFile::WriteString, so
 * counting, the open check and the failed-write check stay in the base class. The movement pointer
 * is shared state, read on every call and replaceable between calls.
 */
#include "framework/logdatev.h"

#include "platform/rtl/format.h"
#include "platform/rtl/text.h"

OrvLogDatev::OrvLogDatev(int recordLength, int openMode, Orv_ZTMovimento *movement)
    : OrvLogFile(recordLength, openMode), movement_(movement)
{
}

bool OrvLogDatev::Decorates(std::wstring_view text, int severity) const
{
    // A text beginning with '(' counts as already decorated, so a decorated line passed back in is
    // not decorated twice; an empty text is decorated.
    return severity != SeverityInformation && movement_ != nullptr && (text.empty() || text.front() != L'(');
}

void OrvLogDatev::WriteDecorated(std::wstring_view text, int severity)
{
    Orv_ZTMovimento &m = *movement_;
    // Every severity other than error is marked 'W' here, since information lines never reach this
    // point.
    std::wstring line = rtl::FormatW(L"(%c) ", severity == SeverityError ? L'E' : L'W');
    if (m.originNumber > 0)
        line += rtl::FormatW(L"Mov.Orig.N. %d: ", m.originNumber);
    line += text;
    line += L' ';

    bool any = false;
    // The first piece opens the bracket and later ones are joined by '|': an amount of 12.5 and
    // free text "x" give "[IMP=12.50|x]".
    auto item = [&](const std::wstring &piece) {
        line += any ? L'|' : L'[';
        line += piece;
        any = true;
    };
    // The document date wins; the registration date appears only when there is no document date.
    if (m.hasDocumentDate) {
        std::wstring dd = L"DD=";
        dd += m.documentDate.FormatW(L"GG/MM/AAAA");
        if (!m.documentNumber.empty())
            dd += L"|N." + m.documentNumber;
        item(dd);
    } else if (m.hasRegistrationDate) {
        item(std::wstring(L"DR=") + m.registrationDate.FormatW(L"GG/MM/AAAA"));
    }
    if (m.amount != 0.0)
        item(rtl::FormatW(L"IMP=%.2f", m.amount));
    if (!m.freeText.empty())
        item(m.freeText);
    if (*m.Description() != L'\0')
        item(m.Description());
    if (m.hasTaxCode)
        item(std::wstring(L"CF=") + m.TaxCodeText());
    if (any)
        line += L']';
    // A line of 95 characters with a record length of 80 keeps its first 80, which can cut off the
    // closing ']'; a record length of 0 or less leaves it whole.
    if (RecordLength() > 0 && line.size() > static_cast<size_t>(RecordLength()))
        line.resize(static_cast<size_t>(RecordLength()));
    // The base class is called by name so this class's WriteString override does not decorate the
    // line again.
    decorated_ = std::move(line);
    OrvLogFile::WriteString(decorated_, severity);
}

void OrvLogDatev::WriteChars(const char *text, int severity)
{
    work_ = rtl::Widen(text ? text : "");
    if (!Decorates(work_, severity)) {
        OrvLogFile::WriteChars(text, severity);
        return;
    }
    WriteDecorated(work_, severity);
}

void OrvLogDatev::WriteWideChars(const wchar_t *text, int severity)
{
    const std::wstring_view t = text ? text : L"";
    if (!Decorates(t, severity)) {
        OrvLogFile::WriteWideChars(text, severity);
        return;
    }
    WriteDecorated(t, severity);
}

void OrvLogDatev::WriteString(const std::wstring &text, int severity)
{
    if (!Decorates(text, severity)) {
        OrvLogFile::WriteWideChars(text.c_str(), severity);
        return;
    }
    WriteDecorated(text, severity);
}

void OrvLogDatev::WriteAnsiString(const std::string &text, int severity)
{
    work_ = rtl::Widen(text);
    if (!Decorates(work_, severity)) {
        // The plain path passes the original narrow text, not the widened copy.
        OrvLogFile::WriteChars(text.c_str(), severity);
        return;
    }
    WriteDecorated(work_, severity);
}
