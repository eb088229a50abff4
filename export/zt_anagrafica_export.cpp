// Reading clients from the database and writing them as records "ANAGRAF".
#include <cwchar>

#include "export/hypertrack.h"
#include "export/zt_anagrafica.h"
#include "framework/apex.h"
#include "framework/dbutils.h"
#include "framework/logfile.h"
#include "framework/querybase.h"
#include "framework/textexception.h"
#include "platform/database/dataset.h"
#include "platform/rtl/text.h"
#include "platform/ui/ui.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace {

// The columns every export source must have, read by name in LoadRow; CheckSourceColumns stops the
// whole export on the first one missing, before anything is written.
const char *const kSourceColumns[] = {"PersFisica", "CodDatev", "CodNatGiur", "RagSociale", "DenomGen", "TipoStato",
                                      "CodFiscale", "PIVA",     "TipoSogg",   "Nome",       "Cognome",  "Indirizzo",
                                      "NumCiv",     "CAP",      "Comune",     "Pv",         "Nazione",  "ISO"};

// Text to integer with a default: blanks around and a sign allowed, nothing else.
int TextToIntDefault(const std::string &text, int fallback)
{
    // i and n narrow the text to what lies between surrounding blanks; only the space character
    // counts as a blank, so "  42 " gives i=2, n=4 and the result 42, while a tab makes the text
    // fall back.
    size_t i = 0, n = text.size();
    while (i < n && text[i] == ' ')
        ++i;
    while (n > i && text[n - 1] == ' ')
        --n;
    bool negative = false;
    // A sign with nothing after it, such as "-" or " + ", leaves i == n and gives the fallback.
    if (i < n && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == n)
        return fallback;
    // Accumulated in 64 bits so that the limit check below runs before narrowing: "2147483648"
    // gives the fallback, "-2147483647" gives -2147483647; the magnitude is checked before the
    // sign, so "-2147483648" also gives the fallback.
    long long v = 0;
    for (; i < n; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return fallback;
        v = v * 10 + (text[i] - '0');
        if (v > 2147483647LL)
            return fallback;
    }
    return static_cast<int>(negative ? -v : v);
}

// A null field is false; otherwise the upper-cased text is matched against the affirmative words,
// so "si" and "Yes" are true, and any other text counts as true when the field's integer value is
// not zero, e.g. "1".
bool IsTrue(const db::Field &f)
{
    if (f.IsNull())
        return false;
    std::string t = f.AsString();
    for (auto &c : t)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t == "TRUE" || t == "S" || t == "SI" || t == "Y" || t == "YES" || f.AsInteger() != 0;
}

// An SQL identifier between double quotes, inner quotes doubled.
std::wstring QuoteIdentifier(const std::wstring &name)
{
    // Doubling each inner quote keeps a table name as one identifier: a"b becomes "a""b".
    std::wstring out = L"\"";
    for (wchar_t c : name) {
        out.push_back(c);
        if (c == L'"')
            out.push_back(L'"');
    }
    out.push_back(L'"');
    return out;
}

} // namespace

// The lambda holds the raw log pointer, so the log has to outlive this object or be detached with
// SetLog(nullptr) before it goes.
void Orv_ZTAnagrafica::SetLog(OrvLogFile *log)
{
    if (log == nullptr)
        log_ = nullptr;
    else
        log_ = [log](const std::wstring &line, int severity) { log->WriteString(line, severity); };
}

// Severity 1 marks a warning and Inform writes with 0; with no writer set, the line is dropped.
void Orv_ZTAnagrafica::Warn(const std::wstring &line)
{
    if (log_)
        log_(line, 1);
}

void Orv_ZTAnagrafica::WarnAboutSubject(const std::wstring &what)
{
    // Subject() is read when the warning is made, so the line names the client as loaded at that
    // moment.
    Warn(L"(W) Soggetto=" + Subject() + L" - " + what);
}

void Orv_ZTAnagrafica::Inform(const std::wstring &line)
{
    if (log_)
        log_(line, 0);
}

// Memo lines are progress text for the window and never reach the log.
void Orv_ZTAnagrafica::Message(const std::wstring &line)
{
    if (memo_)
        memo_->AddLine(line);
}

// Each length here is the capacity WriteRecord checks a value against; a longer value refuses the
// whole client rather than cutting the field.
OrvRecordDescriptor Orv_ZTAnagrafica::AnagrafLayout()
{
    OrvRecordDescriptor d;
    d.recordName = "ANAGRAF";
    d.fields = {
        // Every value a field can take fits it: a civil status from -1 (not given) to 8, a legal
        // form of any positive code.
        {"AZT_COD_DATEV", 0, 8},      {"AZT_TIPO_SOGG", 0, 2},       {"AZT_NAT_GIURIDICA", 0, 10},
        {"AZT_COGNOME", 0, 80},       {"AZT_NOME", 0, 80},           {"AZT_RAG_SOCIALE", 0, 80},
        {"AZT_COD_FISCALE", 0, 22},   {"AZT_PIVA", 0, 20},           {"AZT_SEX", 0, 1},
        {"AZT_STATO_CIV", 0, 2},      {"AZT_NASC_DATA", 0, 10},      {"AZT_NASC_COMUNE", 0, 80},
        {"AZT_NASC_CAP", 0, 8},       {"AZT_NASC_PV", 0, 8},         {"AZT_FOREIGN_FLAG", 0, 1, "\"0"},
        {"AZT_IP_VIA", 0, 80},        {"AZT_IP_NUM_CIV", 0, 40},     {"AZT_IP_CAP", 0, 8},
        {"AZT_IP_COMUNE", 0, 80},     {"AZT_IP_PV", 0, 4},           {"AZT_FA_VIA", 0, 80},
        {"AZT_FA_NUM_CIV", 0, 40},    {"AZT_FA_ZIP", 0, 8},          {"AZT_FA_COMUNE", 0, 80},
        {"AZT_FA_NAZIONE", 0, 80},    {"AZT_FA_ISO", 0, 2},          {"AZT_FA_PIVA", 0, 22},
        {"AZT_FA_COD_FISCALE", 0, 22},
    };
    return d;
}

// The record length comes from the layout so a full record fits one line; WriteHeader widens it
// when the header line is longer.
std::unique_ptr<OrvHyperTrack> Orv_ZTAnagrafica::MakeOutputFile()
{
    auto file = std::make_unique<OrvHyperTrack>(true);
    const OrvRecordDescriptor layout = AnagrafLayout();
    file->SetRecordLength(layout.DelimitedLength());
    file->DeclareRecord(layout);
    return file;
}

// ---- Country --------------------------------------------------------------------------------

void Orv_ZTAnagrafica::SetUnknownCountry()
{
    // The result for a code that could not be resolved: foreign flag 2, the same as a non-EU
    // country found in the table.
    countryIso_ = L"OO";
    countryName_ = std::make_unique<std::wstring>(L"Timor Est");
    foreign_ = 2;
}

void Orv_ZTAnagrafica::LookUpCountry()
{
    // "XX" and "IT" are settled without the database: XX as unknown, IT as domestic with foreign
    // flag 0. Every path through this method sets the country name.
    if (countryIso_ == L"XX") {
        SetUnknownCountry();
        return;
    }
    if (countryIso_ == L"IT") {
        foreign_ = 0;
        countryName_ = std::make_unique<std::wstring>(L"ITALIA");
        return;
    }
    if (database_ != nullptr && database_->IsConnected()) {
        // The code is quoted as SQL text and run in the lookup slot, so the export's rows in the
        // query slot stay in place while the country is looked up.
        const std::wstring sql =
            L"SELECT nazione, EU FROM nazioni WHERE ISO='" + QuoteSqlText(std::wstring_view(countryIso_)) + L"'";
        // Foreign flag 1 when the row's EU column is true, 2 otherwise; closing the dataset frees
        // the lookup slot for the next client.
        if (database_->RunW(sql.c_str(), 1, true, lookupSlot_, true) && database_->RowCount() > 0) {
            db::DataSet *ds = database_->ActiveDataSet();
            countryName_ = std::make_unique<std::wstring>(ds->FindField("nazione").AsWideString());
            foreign_ = IsTrue(ds->FindField("EU")) ? 1 : 2;
            ds->Close();
            return;
        }
    }
    // Reached without a connection, on a failed statement or when no row matches; the warning
    // names the client by the first non-empty of tax code, VAT number and display name, and with
    // none of them gives only the code.
    if (!taxCode_.empty())
        work_ = fmt::format(L"(W) Cod.Fiscale: {} - Nazione ({}) non trovata inserita Timor Est", taxCode_, countryIso_);
    else if (!vatNumber_.empty())
        work_ = fmt::format(L"(W) PIVA: {} - Nazione ({}) non trovata inserita Timor Est", vatNumber_, countryIso_);
    else if (!displayName_.empty())
        work_ = fmt::format(L"(W) Soggetto={} - Nazione ({}) non trovata inserita Timor Est", displayName_, countryIso_);
    else
        work_ = fmt::format(L"(W) Nazione ({}) non trovata inserita Timor Est", countryIso_);
    // work_ keeps the line after the warning; WorkText() returns it.
    Warn(work_);
    SetUnknownCountry();
}

// ---- Reading a row --------------------------------------------------------------------------

void Orv_ZTAnagrafica::LoadRow(int slot)
{
    // Clear runs first so nothing of the previous row stays, even when there is no query in the
    // slot and the method returns at once.
    Clear();
    if (database_ == nullptr || database_->Query(slot) == nullptr)
        return;
    const db::DataSet &ds = *database_->Query(slot)->DataSet();
    auto field = [&](const char *name) { return ds.FindField(name); };
    auto text = [&](const char *name) { return field(name).AsWideString(); };

    // PersFisica is read here as text to choose the company branch below, and read again at the
    // end as an integer, which then decides.
    naturalPerson_ = TextToIntDefault(field("PersFisica").AsString(), 0) != 0;
    if (!field("CodDatev").IsNull())
        SetDatevCode(rtl::TrimSpaces(text("CodDatev")).c_str());
    // Company fields only for a non-natural person; DenomGen stands in for the company name when
    // RagSociale is null.
    if (!naturalPerson_) {
        if (!field("CodNatGiur").IsNull())
            SetLegalForm(field("CodNatGiur").AsInteger());
        if (!field("RagSociale").IsNull())
            SetCompanyName(text("RagSociale").c_str());
        else if (!field("DenomGen").IsNull())
            SetCompanyName(text("DenomGen").c_str());
    }
    if (!field("TipoStato").IsNull())
        SetForeignFlag(field("TipoStato").AsInteger());
    // StoreCode keeps the first 20 characters and, for a longer code, leaves the refusal line that
    // makes WriteRecord refuse this client.
    if (!field("CodFiscale").IsNull())
        StoreCode(taxCode_, taxCodeRefusal_, L"Cod.Fiscale", text("CodFiscale"));
    if (!field("PIVA").IsNull())
        StoreCode(vatNumber_, vatNumberRefusal_, L"PIVA", text("PIVA"));
    // TipoSogg is set even when null; subject types above 3 take the legal form straight from
    // CodNatGiur, without the setter.
    SetSubjectType(field("TipoSogg").AsInteger());
    if (subjectType_ > 3)
        legalForm_ = field("CodNatGiur").AsInteger();

    struct Setter {
        const char *column;
        void (Orv_ZTAnagrafica::*set)(const wchar_t *);
    };
    // Applied after TipoSogg and in this order. RagSociale is set here for natural persons too.
    // The Nazione value does not last: LookUpCountry, run afterwards, replaces the country name on
    // every path.
    static const Setter setters[] = {
        {"DenomGen", &Orv_ZTAnagrafica::SetDisplayName}, {"Nome", &Orv_ZTAnagrafica::SetFirstName},
        {"Cognome", &Orv_ZTAnagrafica::SetSurname},      {"RagSociale", &Orv_ZTAnagrafica::SetCompanyName},
        {"Indirizzo", &Orv_ZTAnagrafica::SetStreet},     {"NumCiv", &Orv_ZTAnagrafica::SetHouseNumber},
        {"CAP", &Orv_ZTAnagrafica::SetZip},              {"Comune", &Orv_ZTAnagrafica::SetTown},
        {"Pv", &Orv_ZTAnagrafica::SetProvince},          {"Nazione", &Orv_ZTAnagrafica::SetCountryName},
        {"ISO", &Orv_ZTAnagrafica::SetCountryIso},
    };
    for (const auto &s : setters)
        if (!field(s.column).IsNull())
            (this->*s.set)(text(s.column).c_str());

    // Runs after ISO has been stored, so the lookup uses this row's code.
    LookUpCountry();
    // The integer reading overrides the first one; a natural person then has no legal form (-1),
    // and a company without CodNatGiur gets 99, the same code WriteRecord uses for forms below 1.
    if (!field("PersFisica").IsNull())
        naturalPerson_ = field("PersFisica").AsInteger() != 0;
    if (naturalPerson_)
        legalForm_ = -1;
    else
        legalForm_ = field("CodNatGiur").IsNull() ? 99 : field("CodNatGiur").AsInteger();
}

bool Orv_ZTAnagrafica::CheckSourceColumns(int slot)
{
    // Relies on a dataset in the slot; ExportW calls this only after its statement ran.
    const db::DataSet &ds = *database_->Query(slot)->DataSet();
    for (const char *column : kSourceColumns)
        if (!ds.FindField(column).Exists()) {
            ui::ShowError(fmt::format(L"Colonna {} assente nei dati da esportare: esportazione annullata",
                                      rtl::Widen(column)));
            return false;
        }
    return true;
}

// ---- Writing --------------------------------------------------------------------------------

std::wstring &Orv_ZTAnagrafica::CleanText(std::wstring &text)
{
    // What the record allows: printable 7-bit characters other than ';'. Anything else
    // (accented letters, typographic apostrophes, control characters) becomes a blank, never
    // the character of its low byte.
    for (auto &c : text)
        if (c == L';' || c < 0x20 || c > 0x7E)
            c = L' ';
    // The member passed in is changed in place and returned, so a caller can clean a member and
    // hand it to a field in one expression.
    return text;
}

// Examples: ISO "DE" with "de123" gives "DE123", ISO "FR" with "ABC" gives "FRABC", and "12345"
// comes back unchanged.
std::wstring Orv_ZTAnagrafica::VatPrefixedForForeign() const
{
    // A number that does not begin with a digit gets the country code before it; one that
    // already begins with the code, in either case, gets it once, upper case.
    if (vatNumber_.empty() || (vatNumber_[0] >= L'0' && vatNumber_[0] <= L'9'))
        return vatNumber_;
    const std::wstring prefix = vatNumber_.substr(0, countryIso_.size());
    const bool hasPrefix = rtl::EqualsIgnoringAsciiCase(rtl::Narrow(prefix), rtl::Narrow(countryIso_));
    return countryIso_ + (hasPrefix ? vatNumber_.substr(prefix.size()) : vatNumber_);
}

std::wstring Orv_ZTAnagrafica::Subject() const
{
    // The order decides the name: a tax code wins over everything, the surname is the last resort,
    // and a client with none gives an empty text.
    for (const std::wstring *text : {&taxCode_, &vatNumber_, &displayName_, &companyName_, &surname_})
        if (!text->empty())
            return *text;
    return {};
}

// The header line is the field names of record type 0 without their "AZT_" prefix, joined by ';',
// e.g. "COD_DATEV;TIPO_SOGG;...", written to the current file only.
bool Orv_ZTAnagrafica::WriteHeader()
{
    if (output_ == nullptr)
        return false;
    output_->NewRecord(0);
    const OrvRecord *first = output_->RecordType(0);
    std::string header;
    for (int i = 0; first != nullptr && i < first->FieldCount(); ++i) {
        const OrvField *f = first->FieldAt(i);
        std::string name = f ? f->Name() : std::string();
        if (name.rfind("AZT_", 0) == 0)
            name.erase(0, 4);
        if (i > 0)
            header.push_back(';');
        header += name;
    }
    if (static_cast<int>(header.size()) > output_->RecordLength())
        output_->SetRecordLength(static_cast<int>(header.size()));
    // The base class's ClearRecord empties the record buffer before the whole header goes in as
    // one string.
    output_->OrvFile::ClearRecord();
    output_->PutString(header);
    return output_->WriteLine(false);
}

bool Orv_ZTAnagrafica::WriteRecord()
{
    // Reset first: ExportW tells a refused client (go on) from a failure (stop) by this flag, so a
    // failure must leave it false.
    refused_ = false;
    if (output_ == nullptr || !output_->IsOpen())
        return false;
    // A tax code or VAT number cut by its setter, a country code that was no code, or a value
    // longer than its field: the client is refused rather than written with a wrong identifier,
    // in the wrong country or with a cut field.
    std::vector<std::wstring> refusals;
    // Refusal lines left by the setters and the country handling come first; field overflows found
    // below are added to them.
    for (const std::wstring *line : {&taxCodeRefusal_, &vatNumberRefusal_, &countryRefusal_})
        if (!line->empty())
            refusals.push_back(*line);
    try {
        // Without a record "ANAGRAF" no record is current and CurrentRecord throws: nothing of
        // an earlier client can reach the file.
        output_->NewRecordByName("ANAGRAF");
        OrvRecord &r = output_->CurrentRecord();
        // An overflow is recorded but the value still goes into the field; nothing reaches the
        // file because a refused record is never written.
        auto set = [&](const char *name, const std::wstring &value) {
            OrvField &field = r.FieldByName(name);
            if (value.size() > static_cast<size_t>(field.Length()))
                refusals.push_back(FieldLine(rtl::Widen(name), value.size(), static_cast<size_t>(field.Length()),
                                             L"Non esportata"));
            field.SetString(value);
        };

        set("AZT_TIPO_SOGG", std::to_wstring(subjectType_));
        if (!datev_.empty())
            set("AZT_COD_DATEV", datev_);
        if (naturalPerson_) {
            if (vatNumber_.empty() || VatNumericValue() < 10)
                set("AZT_TIPO_SOGG", L"1");
            set("AZT_COGNOME", CleanText(surname_));
            set("AZT_NOME", CleanText(firstName_));
            set("AZT_NAT_GIURIDICA", L"");
            // Birth fields are written only when a birthplace exists; the date additionally has to
            // be valid and differ from the reference date, and uses "AAAA-MM-GG", unlike
            // GetBirthDateText.
            if (const wchar_t *place = GetBirthPlace()) {
                set("AZT_NASC_COMUNE", place);
                if (birthDate_.IsValid() && birthDate_.Differs(referenceDate_))
                    set("AZT_NASC_DATA", rtl::Widen(birthDate_.ToText("AAAA-MM-GG")));
                if (!birthZip_.empty())
                    set("AZT_NASC_CAP", birthZip_);
                if (!birthProvince_.empty())
                    set("AZT_NASC_PV", birthProvince_);
                set("AZT_SEX", std::wstring(1, sex_));
                set("AZT_STATO_CIV", std::to_wstring(civilStatus_));
            }
        } else {
            set("AZT_RAG_SOCIALE", CleanText(companyName_));
            set("AZT_PIVA", vatNumber_);
            set("AZT_NAT_GIURIDICA", std::to_wstring(legalForm_ < 1 ? 99 : legalForm_));
        }
        // Foreign clients fill the FA fields; both tax-code fields get the tax code or, without
        // one, the VAT number with its country prefix.
        if (foreign_ != 0) {
            r.FieldByName("AZT_FOREIGN_FLAG").SetBool(1);
            if (!street_.empty())
                set("AZT_FA_VIA", CleanText(street_));
            if (!houseNumber_.empty())
                set("AZT_FA_NUM_CIV", houseNumber_);
            if (!zip_.empty())
                set("AZT_FA_ZIP", zip_);
            if (!town_.empty())
                set("AZT_FA_COMUNE", CleanText(town_));
            if (countryName_ && !countryName_->empty())
                set("AZT_FA_NAZIONE", *countryName_);
            // "XX" is never written as a code, though LookUpCountry already turns it into "OO".
            if (!countryIso_.empty() && countryIso_ != L"XX")
                set("AZT_FA_ISO", countryIso_);
            const std::wstring foreignVat = VatPrefixedForForeign();
            if (!vatNumber_.empty())
                set("AZT_FA_PIVA", foreignVat);
            if (!taxCode_.empty() || !vatNumber_.empty()) {
                const std::wstring code = !taxCode_.empty() ? taxCode_ : foreignVat;
                set("AZT_FA_COD_FISCALE", code);
                set("AZT_COD_FISCALE", code);
            }
        } else {
            r.FieldByName("AZT_FOREIGN_FLAG").SetBool(0);
            if (!street_.empty())
                set("AZT_IP_VIA", CleanText(street_));
            if (!houseNumber_.empty())
                set("AZT_IP_NUM_CIV", houseNumber_);
            if (!town_.empty())
                set("AZT_IP_COMUNE", CleanText(town_));
            if (!zip_.empty())
                set("AZT_IP_CAP", zip_);
            if (!province_.empty())
                set("AZT_IP_PV", province_);
            // Domestic clients: the tax code is written only when longer than 5 characters, the
            // VAT number only when its numeric value is above 10.
            if (taxCode_.size() > 5)
                set("AZT_COD_FISCALE", taxCode_);
            if (!vatNumber_.empty() && VatNumericValue() > 10)
                set("AZT_PIVA", vatNumber_);
        }
    } catch (const OrvTextException &e) {
        ui::ShowError(e.Text());
        return false;
    }
    // The setters' remarks are said even for a refused client, then cleared so each is said once.
    for (const auto &remark : remarks_)
        WarnAboutSubject(remark);
    remarks_.clear();
    // A refused client is not written; refused_ lets ExportW count it and move to the next row.
    if (!refusals.empty()) {
        for (const auto &line : refusals)
            WarnAboutSubject(line);
        refused_ = true;
        return false;
    }
    // OnRecordWritten runs before the record goes to the file.
    OnRecordWritten();
    const bool written = output_->WriteCurrent();
    // Separators, line ends and characters outside Windows-1252 that the file replaced are
    // reported after writing; the record is written all the same.
    for (const auto &name : output_->MendedFields())
        WarnAboutSubject(fmt::format(L"Campo {}: separatori o fine riga sostituiti da spazi", rtl::Widen(name)));
    for (const auto &name : output_->UnencodableFields())
        WarnAboutSubject(fmt::format(L"Campo {}: caratteri non previsti dalla codifica Windows-1252 "
                                     L"sostituiti da spazi",
                                     rtl::Widen(name)));
    return written;
}

// "out/anag.csv" with block 3 gives "out/anag_03.csv"; a dot before the last '/' is no extension,
// so "d.v/anag" gives "d.v/anag_03". Only '/' counts as a separator.
std::string Orv_ZTAnagrafica::BlockFileName(const std::string &baseName, int block)
{
    const size_t slash = baseName.rfind('/');
    const size_t dot = baseName.rfind('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string stem = hasExtension ? baseName.substr(0, dot) : baseName;
    const std::string extension = hasExtension ? baseName.substr(dot) : std::string();
    return fmt::format("{}_{:02d}{}", stem, block, extension);
}

bool Orv_ZTAnagrafica::OpenBlockFile(int block)
{
    if (output_ == nullptr)
        return false;
    // Set once, from the file's name at the first call, unless ExportW already set it.
    if (blockBase_.empty() && output_->FileName() != nullptr)
        blockBase_ = output_->FileName();
    try {
        // The file is closed, renamed and reopened in create mode, so the new block starts empty.
        output_->SetActive(false);
        // Every block's name comes from block 1's: never from the previous block's, so no
        // block can take the name (and empty the file) of another.
        output_->SetFileName(BlockFileName(blockBase_, block));
        output_->SetOpenMode(OrvFile::ModeCreate);
        output_->SetActive(true);
    } catch (const OrvTextException &e) {
        ui::ShowError(e.Text());
        return false;
    }
    return true;
}

bool Orv_ZTAnagrafica::ExportW(const wchar_t *text, bool byTable)
{
    // Reset at the start, so an early return reports zero refused clients.
    refusedCount_ = 0;
    if (database_ == nullptr || !database_->IsConnected() || output_ == nullptr || !output_->IsOpen() ||
        querySlot_ < 0 || querySlot_ >= database_->SlotCount())
        return false;
    // Without a lookup slot the current slot is used; it must not be the query slot, or each
    // country lookup would replace the rows being exported.
    const int lookup = lookupSlot_ < 0 ? database_->CurrentSlot() : lookupSlot_;
    if (lookup == querySlot_) {
        ui::ShowError(L"La ricerca delle nazioni non pu\u00F2 usare la query dell'esportazione: "
                      L"esportazione annullata");
        return false;
    }

    std::wstring sql;
    if (byTable) {
        // A non-empty text names the table; null or empty keeps the name set before.
        if (text != nullptr && *text != L'\0')
            SetTableName(text);
        if (!tableName_ || tableName_->empty())
            return false;
        // Rows come in RowID order.
        sql = L"SELECT * FROM " + QuoteIdentifier(*tableName_) + L" ORDER BY RowID";
    } else {
        sql = text ? text : L"";
    }

    // The rows and their columns are checked before anything is written: a failed statement or
    // a missing column ends the export with nothing in the file.
    if (!database_->RunW(sql.c_str(), 1, true, querySlot_, true))
        return false;
    if (!CheckSourceColumns(querySlot_))
        return false;
    db::DataSet &ds = *database_->Query(querySlot_)->DataSet();
    // Block 1's name, taken fresh for each export, is the base for every later block's name.
    blockBase_ = output_->FileName() ? output_->FileName() : "";

    // The header goes only into the first file; later blocks get none.
    if (writeHeader_ && !WriteHeader())
        return false;

    const int rows = ds.RecordCount();
    int written = 0;
    if (rows > 0) {
        if (progress_) {
            progress_->SetPosition(0);
            progress_->SetMaximum(rows);
            progress_->Repaint();
        }
        Message(L"Scrittura file anagrafiche: blocco 1");
        ds.First();
        int block = 1;
        for (int i = 0; !ds.Eof(); ++i) {
            // With a block size of 100, rows 0 to 99 go to block 1 and row 100 opens block 2 under
            // the name with "_02"; a size of 0 keeps every row in one file.
            if (i > 0 && blockSize_ > 0 && i % blockSize_ == 0) {
                ++block;
                if (!OpenBlockFile(block))
                    return false;
                if (progress_)
                    progress_->SetPosition(0);
                Message(fmt::format(L"Scrittura file anagrafiche: blocco {}", block));
            }
            if (progress_)
                progress_->SetPosition(progress_->Position() + 1);
            // A failure that is not a refusal ends the export at once, without the closing line;
            // rows already written stay in the file.
            LoadRow(querySlot_);
            if (WriteRecord())
                ++written;
            else if (refused_)
                ++refusedCount_;
            else
                return false;
            ds.Next();
        }
        if (progress_)
            progress_->SetPosition(progress_->Maximum());
    }
    // The refused clients were each said in the log; this says how many beside the written ones.
    Inform(fmt::format(L"Fine esportazione anagrafiche: esportate {}, non esportate {}", written, refusedCount_));
    return true;
}

// A null text stays null, so a table export keeps the stored table name; any other text is
// widened.
bool Orv_ZTAnagrafica::Export(const char *text, bool byTable)
{
    const std::wstring wide = rtl::Widen(text ? text : "");
    return ExportW(text ? wide.c_str() : nullptr, byTable);
}
