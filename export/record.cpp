/*
 * Holds one record type's fields and maps between them and a line. The layout constructor adds the
 * descriptor's placed fields in order, and ParseLine cuts each field's value out of a line by
 * character position. Lookups work by index or by name: Field and FieldByName report a miss to the
 * user with a box or an exception, while FieldAt and IndexOf return null or -1 without one.
 */
#include "export/record.h"

#include "framework/textexception.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

bool OrvSameTextNoCase(const std::string &a, const std::string &b)
{
    return rtl::EqualsIgnoringAsciiCase(a, b);
}

OrvRecord::OrvRecord() = default;

OrvRecord::OrvRecord(const OrvRecordDescriptor &layout)
    : caseSensitive_(layout.caseSensitiveNames), typeCode_(layout.typeCode), recordName_(layout.recordName)
{
    // Placed has already resolved every start, so AddField's own placement applies only to fields
    // added directly.
    for (const auto &f : layout.Placed())
        AddField(f);
}

OrvRecord::~OrvRecord() { Clear(); }

const char *OrvRecord::ErrorText(uint32_t code) const
{
    switch (code) {
    case 0: return "Numero di campo esterno all'intervallo dichiarato";
    case 1: return "Superata la dimensione dichiarata per il record ";
    default: return "Errore non definito ";
    }
}

const wchar_t *OrvRecord::ErrorTextW(uint32_t code) const
{
    switch (code) {
    case 0: return L"Numero di campo esterno all'intervallo dichiarato";
    case 1: return L"Superata la dimensione dichiarata per il record ";
    default: return L"Errore non definito ";
    }
}

OrvField &OrvRecord::AddField(const OrvFieldDescriptor &f)
{
    int start = f.start;
    // An unset start goes after the field that reaches farthest. Fields at 1 with length 5 and at
    // 10 with length 2 put the new field at 12.
    if (start <= 0) {
        // Right after the last field placed so far.
        start = 1;
        for (const auto &p : fields_)
            if (p && p->Start() + p->Length() > start)
                start = p->Start() + p->Length();
    }
    fields_.push_back(std::make_unique<OrvField>(f.name, start, f.length, f.defaultSpec, f.kind, f.description));
    return *fields_.back();
}

void OrvRecord::ParseLine(const char *line)
{
    // Positions count characters, as in the 8-bit files the lines come from.
    const std::wstring text = rtl::Widen(line ? line : "");
    for (auto &f : fields_) {
        if (!f)
            continue;
        // A start of 0 or less reads from the first character.
        const size_t from = static_cast<size_t>(f->Start() > 0 ? f->Start() - 1 : 0);
        // A field that starts past the end of the line gets an empty value. One that runs past the
        // end takes what remains, because substr stops at the end.
        if (text.size() < from + 1)
            f->SetText("");
        else
            f->SetString(text.substr(from, static_cast<size_t>(f->Length())));
    }
}

OrvField *OrvRecord::FieldAt(int index) const
{
    if (index < 0 || index >= FieldCount())
        return nullptr;
    return fields_[static_cast<size_t>(index)].get();
}

OrvField *OrvRecord::Field(int index)
{
    if (index < 0 || index >= FieldCount()) {
        ui::ShowError(fmt::format(L"Tentativo di lettura del campo n.{}", index));
        return nullptr;
    }
    return fields_[static_cast<size_t>(index)].get();
}

int OrvRecord::IndexOf(const char *name) const
{
    const std::string wanted = name ? name : "";
    for (size_t i = 0; i < fields_.size(); ++i) {
        const auto &f = fields_[i];
        if (!f)
            continue;
        // Case-sensitive records compare names exactly; the others fold ASCII letters only. With
        // duplicate names the first match wins.
        if (caseSensitive_ ? f->Name() == wanted : OrvSameTextNoCase(f->Name(), wanted))
            return static_cast<int>(i);
    }
    return -1;
}

OrvField &OrvRecord::FieldByName(const char *name)
{
    const int index = IndexOf(name);
    if (index < 0)
        throw OrvTextException(std::wstring(L"Campo ") + rtl::Widen(name ? name : "") +
                               L" non previsto sul record " + rtl::Widen(recordName_));
    return *fields_[static_cast<size_t>(index)];
}

void OrvRecord::ClearValues(int first)
{
    // A negative first clears from field 0.
    for (int i = first < 0 ? 0 : first; i < FieldCount(); ++i)
        if (auto *f = fields_[static_cast<size_t>(i)].get())
            f->SetText("");
}

// Clear removes the fields themselves, not only their values.
void OrvRecord::Clear() { fields_.clear(); }
