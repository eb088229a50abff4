/*
 * Holds one client's registry data (names, tax code, VAT number, address, birth data, country) as
 * wide strings, enforcing each field's length as values are set, and derives a subject type and
 * legal form from them. A setter that cuts or drops a value adds a readable line to remarks_,
 * while codes that would be wrong if cut (tax code, VAT number, country) keep a refusal line
 * instead. Clear restores the defaults (zip "00000", country "IT", foreign_ -1) and rearms the
 * splits that run once per client. The derivations read the stored fields and call the setters
 * back, so their result depends on which setters ran before them.
 */
#include "export/zt_anagrafica.h"

#include <algorithm>
#include <cwctype>

#include "platform/rtl/text.h"

#include <fmt/format.h>
#include <fmt/xchar.h>

namespace {

// Capacities in characters: depending on the field, a longer value is either cut to them
// (CutRemarked) or refused.
constexpr size_t kNameChars = 80;
constexpr size_t kHouseNumberChars = 40;
constexpr size_t kCodeChars = 20;
constexpr size_t kZipChars = 8;
constexpr size_t kProvinceChars = 4;
constexpr size_t kDatevChars = 8;
constexpr size_t kBirthZipChars = 8;
constexpr size_t kBirthProvinceChars = 8;
constexpr size_t kCountryCodeText = 6;  // the longest text a country code is taken from

// At most n characters of text; null gives an empty string, which the getters using NullWhenEmpty
// turn back into null.
std::wstring Cut(const wchar_t *text, size_t n)
{
    if (text == nullptr)
        return {};
    std::wstring s(text);
    if (s.size() > n)
        s.resize(n);
    return s;
}

// False for null, so setters using it ignore null as well as a value that is too long; an empty
// text fits.
bool Fits(const wchar_t *text, size_t n) { return text != nullptr && std::wcslen(text) <= n; }

// The pointer is into s and stays valid only while s is unchanged.
const wchar_t *NullWhenEmpty(const std::wstring &s) { return s.empty() ? nullptr : s.c_str(); }

// ASCII only: accented letters count as non-letters in the tax code and VAT number tests.
bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

// Uses towupper, so letters outside ASCII follow the current C locale.
std::wstring Upper(std::wstring s)
{
    for (auto &c : s)
        c = static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
    return s;
}

// The leading integer of a text as the run-time library reads it: blanks, an optional sign,
// digits; 0 when there are none.
int64_t LeadingInteger(std::wstring_view s, bool *hasDigits = nullptr)
{
    size_t i = 0;
    while (i < s.size() && (s[i] == L' ' || s[i] == L'\t'))
        ++i;
    bool negative = false;
    // Examples: " -42abc" gives -42 with digits found; "abc" gives 0 with none.
    if (i < s.size() && (s[i] == L'+' || s[i] == L'-'))
        negative = s[i++] == L'-';
    int64_t v = 0;
    bool digits = false;
    while (i < s.size() && IsDigit(s[i])) {
        digits = true;
        // Once v reaches (INT64_MAX - 9) / 10, further digits are consumed but not added, so the
        // result stays within int64_t.
        if (v < (INT64_MAX - 9) / 10)
            v = v * 10 + (s[i] - L'0');
        ++i;
    }
    if (hasDigits)
        *hasDigits = digits;
    return negative ? -v : v;
}

} // namespace

// Clear sets every field, so a new object starts out as a client just cleared.
Orv_ZTAnagrafica::Orv_ZTAnagrafica()
{
    SetName("Orv_ZTAnagrafica");
    Clear();
}

Orv_ZTAnagrafica::~Orv_ZTAnagrafica() = default;

// Same text for every code.
const char *Orv_ZTAnagrafica::ErrorText(uint32_t) const { return "Errore non definito"; }

const wchar_t *Orv_ZTAnagrafica::ErrorTextW(uint32_t) const { return L"Errore non definito"; }

void Orv_ZTAnagrafica::SetWriteHeader(bool on) { writeHeader_ = on; }
void Orv_ZTAnagrafica::SetSpareFlag(bool on) { spareFlag_ = on; }
bool Orv_ZTAnagrafica::GetSpareFlag() const { return spareFlag_; }
void Orv_ZTAnagrafica::SetSplitStreet(bool on) { splitStreet_ = on; }
bool Orv_ZTAnagrafica::GetSplitStreet() const { return splitStreet_; }
void Orv_ZTAnagrafica::SetNaturalPerson(bool on) { naturalPerson_ = on; }
// Any nonzero value is kept as 1.
void Orv_ZTAnagrafica::SetSpareSwitch(int value) { spareSwitch_ = value != 0; }
int Orv_ZTAnagrafica::GetSpareSwitch() const { return spareSwitch_ ? 1 : 0; }
void Orv_ZTAnagrafica::SetSplitFullName(bool on) { splitFullName_ = on; }
void Orv_ZTAnagrafica::SetNameFirst(bool on) { nameFirst_ = on; }
bool Orv_ZTAnagrafica::IsNaturalPerson() const { return naturalPerson_; }
void Orv_ZTAnagrafica::SetSpareTextRef(const wchar_t *text) { spareTextRef_ = text; }
const wchar_t *Orv_ZTAnagrafica::GetSpareTextRef() const { return spareTextRef_; }

// A type outside 0..10 becomes 9; for example 12 gives 9.
void Orv_ZTAnagrafica::SetSubjectType(int type) { subjectType_ = (type >= 0 && type <= 10) ? type : 9; }
int Orv_ZTAnagrafica::GetSubjectType() const { return subjectType_; }
// A status outside 0..8 becomes 1.
void Orv_ZTAnagrafica::SetCivilStatus(int status) { civilStatus_ = (status >= 0 && status <= 8) ? status : 1; }
int Orv_ZTAnagrafica::GetCivilStatus() const { return civilStatus_; }
// Not checked; while it stays -1, SetCompanyName derives the form from the name.
void Orv_ZTAnagrafica::SetLegalForm(int form) { legalForm_ = form; }
int Orv_ZTAnagrafica::GetLegalForm() const { return legalForm_; }

// ---- Values that do not fit ----------------------------------------------------------------

std::wstring Orv_ZTAnagrafica::FieldLine(std::wstring_view field, size_t length, size_t capacity,
                                         std::wstring_view outcome)
{
    // Example: "Campo Cognome: 95 caratteri, il campo ne contiene 80 => Troncato a 80 caratteri".
    return fmt::format(L"Campo {}: {} caratteri, il campo ne contiene {} => {}", field, length, capacity, outcome);
}

void Orv_ZTAnagrafica::Remark(const wchar_t *field, size_t length, size_t capacity, std::wstring_view outcome)
{
    // A value set twice the same way (the company name is) is said once.
    std::wstring line = FieldLine(field, length, capacity, outcome);
    // The linear search keeps remarks_ in the order lines first appeared.
    if (std::find(remarks_.begin(), remarks_.end(), line) == remarks_.end())
        remarks_.push_back(std::move(line));
}

// The remark records the full length before the cut; null gives an empty field and no remark.
std::wstring Orv_ZTAnagrafica::CutRemarked(const wchar_t *text, size_t n, const wchar_t *field)
{
    if (text != nullptr && std::wcslen(text) > n)
        Remark(field, std::wcslen(text), n, fmt::format(L"Troncato a {} caratteri", n));
    return Cut(text, n);
}

// Unlike CutRemarked, the first 20 characters are still stored, and the refusal is replaced on
// every call, so a later value that fits clears it. For a 22-character VAT number: "Campo PIVA: 22
// caratteri, il campo ne contiene 20 => Non esportata".
void Orv_ZTAnagrafica::StoreCode(std::wstring &code, std::wstring &refusal, const wchar_t *field,
                                 std::wstring_view text)
{
    code = text.substr(0, kCodeChars);
    refusal = text.size() > kCodeChars ? FieldLine(field, text.size(), kCodeChars, L"Non esportata") : std::wstring();
}

// ---- Setters and getters -----------------------------------------------------------------

void Orv_ZTAnagrafica::SetSurname(const wchar_t *text) { surname_ = CutRemarked(text, kNameChars, L"Cognome"); }
const wchar_t *Orv_ZTAnagrafica::GetSurname() const { return NullWhenEmpty(surname_); }
void Orv_ZTAnagrafica::SetFirstName(const wchar_t *text) { firstName_ = CutRemarked(text, kNameChars, L"Nome"); }
const wchar_t *Orv_ZTAnagrafica::GetFirstName() const { return NullWhenEmpty(firstName_); }

// The form is derived only while legalForm_ is -1, so an earlier SetLegalForm wins. The subject
// type is then reset from the form, replacing any set before: 2, 3 and 4 give 6; 24 and 25 give 5;
// every other form, including 99, gives 9.
void Orv_ZTAnagrafica::SetCompanyName(const wchar_t *text)
{
    companyName_ = CutRemarked(text, kNameChars, L"Ragione sociale");
    if (legalForm_ == -1)
        legalForm_ = LegalFormFromName();
    switch (legalForm_) {
    case 2:
    case 3:
    case 4: subjectType_ = 6; break;
    case 24:
    case 25: subjectType_ = 5; break;
    default: subjectType_ = 9; break;
    }
}

const wchar_t *Orv_ZTAnagrafica::GetCompanyName() const { return NullWhenEmpty(companyName_); }
// Unlike the other name getters, gives an empty string rather than null when nothing is set.
const wchar_t *Orv_ZTAnagrafica::GetDisplayName() const { return displayName_.c_str(); }

void Orv_ZTAnagrafica::DefaultSexToMale()
{
    if (sex_ != 15)
        sex_ = L'M';
}

wchar_t Orv_ZTAnagrafica::GetSex() const { return sex_; }

// Null for an invalid date, or a birth year of referenceDate_'s year minus 16 or later. The text
// is kept in birthDateText_, so the pointer stays valid until the next call.
const wchar_t *Orv_ZTAnagrafica::GetBirthDateText()
{
    if (!birthDate_.IsValid() || birthDate_.Year() >= referenceDate_.Year() - 16)
        return nullptr;
    birthDateText_ = rtl::Widen(birthDate_.ToText("GG/MM/AAAA"));
    return birthDateText_.c_str();
}

// Null removes the birth place; otherwise it is kept on the heap, where OverwriteBirthPlace can
// rewrite it at its size.
void Orv_ZTAnagrafica::SetBirthPlace(const wchar_t *text)
{
    birthPlace_ = text ? std::make_unique<std::wstring>(text) : nullptr;
}

const wchar_t *Orv_ZTAnagrafica::GetBirthPlace() const
{
    return birthPlace_ && !birthPlace_->empty() ? birthPlace_->c_str() : nullptr;
}

// False for null, with no birth place stored, or for a text under 7 characters. Example: stored
// "ROMA" (4) and text "FIRENZE" (7) leave "FIRE".
bool Orv_ZTAnagrafica::OverwriteBirthPlace(const wchar_t *text)
{
    if (text == nullptr || !birthPlace_ || std::wcslen(text) < 7)
        return false;
    // The storage keeps its size: a longer text is cut to it.
    *birthPlace_ = Cut(text, birthPlace_->size());
    return true;
}

// Unlike GetBirthPlace, gives an empty string for an empty birth place.
const wchar_t *Orv_ZTAnagrafica::BirthPlaceBuffer() const { return birthPlace_ ? birthPlace_->c_str() : nullptr; }

// A value that is too long keeps the previous zip, and the remark names it; null is ignored.
void Orv_ZTAnagrafica::SetBirthZip(const wchar_t *text)
{
    if (Fits(text, kBirthZipChars))
        birthZip_ = text;
    else if (text != nullptr)
        Remark(L"CAP di nascita", std::wcslen(text), kBirthZipChars, L"Sostituito da " + birthZip_);
}

const wchar_t *Orv_ZTAnagrafica::GetBirthZip() const { return birthZip_.c_str(); }

void Orv_ZTAnagrafica::SetBirthProvince(const wchar_t *text)
{
    if (Fits(text, kBirthProvinceChars))
        birthProvince_ = text;
    else if (text != nullptr)
        Remark(L"Provincia di nascita", std::wcslen(text), kBirthProvinceChars, L"Omesso");
}

const wchar_t *Orv_ZTAnagrafica::GetBirthProvince() const { return birthProvince_.c_str(); }

// Null or a text over 4 characters is ignored without a remark.
void Orv_ZTAnagrafica::SetFourCharCode(const wchar_t *text)
{
    if (Fits(text, 4))
        fourCharCode_ = text;
}

const wchar_t *Orv_ZTAnagrafica::GetFourCharCode() const { return fourCharCode_.c_str(); }

// Null or empty keeps the previous code and naturalPerson_; any other code first clears
// naturalPerson_.
void Orv_ZTAnagrafica::SetTaxCode(const wchar_t *text)
{
    if (text == nullptr || *text == L'\0')
        return;
    naturalPerson_ = false;
    // Cut, a tax code would name somebody else: the client is refused when it is written.
    StoreCode(taxCode_, taxCodeRefusal_, L"Cod.Fiscale", text);
    const std::wstring_view t(text);
    // Letters at the 4th and 5th characters mark a natural person: subject type 1, and Italy when
    // the country is still undetermined (foreign_ -1). A code of digits only leaves naturalPerson_
    // false.
    if (t.size() >= 5 && IsLetter(t[3]) && IsLetter(t[4])) {
        naturalPerson_ = true;
        subjectType_ = 1;
        if (foreign_ == -1)
            foreign_ = 0;
    }
}

const wchar_t *Orv_ZTAnagrafica::GetTaxCode() const { return taxCode_.c_str(); }

// Two leading letters are taken as a country code ("DE123" sets DE, foreign_ -1). A text not
// starting with a letter sets IT when the country is still undetermined. Null or empty text with
// foreign_ -1 or 0 therefore stores "00000000000".
void Orv_ZTAnagrafica::SetVatNumber(const wchar_t *text)
{
    const std::wstring t = text ? text : L"";
    size_t letters = 0;
    while (letters < 2 && letters < t.size() && IsLetter(t[letters]))
        ++letters;
    if (letters == 2)
        SetCountryIso(t.substr(0, 2).c_str());
    else if (foreign_ == -1 && !(t.size() > 0 && IsLetter(t[0])))
        SetCountryIso(L"IT");

    // For Italy, the digits after the leading letters are zero-padded to at least 11: "IT123"
    // gives 123, so "00000000123". Otherwise the text is kept as given, prefix included.
    if (foreign_ == 0) {
        wchar_t digits[32];
        std::swprintf(digits, 32, L"%.011lld", static_cast<long long>(LeadingInteger(std::wstring_view(t).substr(letters))));
        StoreCode(vatNumber_, vatNumberRefusal_, L"PIVA", digits);
    } else {
        StoreCode(vatNumber_, vatNumberRefusal_, L"PIVA", t);
    }
    if (naturalPerson_)
        subjectType_ = 3;
    if (foreign_ == -1)
        LookUpCountry();
}

const wchar_t *Orv_ZTAnagrafica::GetVatNumber() const { return vatNumber_.c_str(); }

// With splitStreet_ on, only the first call after Clear tries to split, using work_ as scratch.
// When no house number is found, an earlier one is kept; when SplitStreetNumber returns false, the
// whole text is stored below.
void Orv_ZTAnagrafica::SetStreet(const wchar_t *text)
{
    if (splitStreet_ && !streetSplitDone_) {
        work_ = text ? text : L"";
        if (SplitStreetNumber(work_, housePart_)) {
            street_ = CutRemarked(work_.c_str(), kNameChars, L"Indirizzo");
            if (!housePart_.empty())
                SetHouseNumber(housePart_.c_str());
            return;
        }
    }
    street_ = CutRemarked(text, kNameChars, L"Indirizzo");
}

const wchar_t *Orv_ZTAnagrafica::GetStreet() const { return NullWhenEmpty(street_); }
void Orv_ZTAnagrafica::SetHouseNumber(const wchar_t *text)
{
    houseNumber_ = CutRemarked(text, kHouseNumberChars, L"Numero civico");
}
const wchar_t *Orv_ZTAnagrafica::GetHouseNumber() const { return NullWhenEmpty(houseNumber_); }

void Orv_ZTAnagrafica::SetZip(const wchar_t *text)
{
    if (text == nullptr)
        return;
    // A text of more than 18 characters, or a number that does not fit the zip's 8
    // characters, leaves the zip as it was ("00000" for a client just cleared).
    const size_t length = std::wcslen(text);
    if (length > 18) {
        Remark(L"CAP", length, kZipChars, L"Sostituito da " + zip_);
        return;
    }
    wchar_t digits[32];
    // Precision 5 pads to five digits: "123" gives "00123", "abc" gives "00000", "123456789" gives
    // nine digits and keeps the old zip.
    std::swprintf(digits, 32, L"%.5lld", static_cast<long long>(LeadingInteger(text)));
    if (std::wcslen(digits) <= kZipChars)
        zip_ = digits;
    else
        Remark(L"CAP", std::wcslen(digits), kZipChars, L"Sostituito da " + zip_);
}

const wchar_t *Orv_ZTAnagrafica::GetZip() const { return zip_.c_str(); }
void Orv_ZTAnagrafica::SetTown(const wchar_t *text) { town_ = CutRemarked(text, kNameChars, L"Comune"); }
const wchar_t *Orv_ZTAnagrafica::GetTown() const { return NullWhenEmpty(town_); }

// Null removes the text.
void Orv_ZTAnagrafica::SetSpareText(const wchar_t *text)
{
    spareText_ = text ? std::make_unique<std::wstring>(text) : nullptr;
}

const wchar_t *Orv_ZTAnagrafica::GetSpareText() const { return spareText_ ? spareText_->c_str() : nullptr; }

void Orv_ZTAnagrafica::SetSixCharCode(const wchar_t *text)
{
    if (Fits(text, 6))
        sixCharCode_ = text;
}

const wchar_t *Orv_ZTAnagrafica::GetSixCharCode() const { return sixCharCode_.c_str(); }

void Orv_ZTAnagrafica::SetProvince(const wchar_t *text)
{
    if (Fits(text, kProvinceChars))
        province_ = text;
    else if (text != nullptr)
        Remark(L"Provincia", std::wcslen(text), kProvinceChars, L"Omesso");
}

const wchar_t *Orv_ZTAnagrafica::GetProvince() const { return province_.c_str(); }

// Codes are turned into country codes, cut to 2 and upper-cased: "de" gives DE with foreign_ -1,
// "it" gives IT with foreign_ 0. -1 here is the value with which SetVatNumber calls LookUpCountry.
void Orv_ZTAnagrafica::SetCountryIso(const wchar_t *text)
{
    if (text == nullptr)
        return;
    // A longer text is no country code: the client, left in the country it had (Italy after
    // Clear), would be written as living there, so it is refused when it is written.
    if (const size_t length = std::wcslen(text); length > kCountryCodeText) {
        countryRefusal_ = FieldLine(L"Codice nazione", length, kCountryCodeText, L"Non esportata");
        return;
    }
    // A blank code says nothing about the country: the client stays where it was.
    const std::wstring code = Upper(rtl::TrimSpaces(Cut(text, 2)));
    if (code.empty())
        return;
    countryIso_ = code;
    countryRefusal_.clear();
    foreign_ = countryIso_ == L"IT" ? 0 : -1;
}

// Null or empty keeps the previous name; only Clear removes it.
void Orv_ZTAnagrafica::SetCountryName(const wchar_t *text)
{
    if (text == nullptr || *text == L'\0')
        return;
    countryName_ = std::make_unique<std::wstring>(text);
}

const wchar_t *Orv_ZTAnagrafica::GetCountryIso() const { return countryIso_.c_str(); }
const wchar_t *Orv_ZTAnagrafica::GetCountryName() const { return countryName_ ? countryName_->c_str() : nullptr; }

// Null or empty keeps the previous text; only Clear removes it.
void Orv_ZTAnagrafica::SetExtraText1(const wchar_t *text)
{
    if (text != nullptr && *text != L'\0')
        extra1_ = std::make_unique<std::wstring>(text);
}

const wchar_t *Orv_ZTAnagrafica::GetExtraText1() const { return extra1_ ? extra1_->c_str() : nullptr; }

void Orv_ZTAnagrafica::SetExtraText2(const wchar_t *text)
{
    if (text != nullptr && *text != L'\0')
        extra2_ = std::make_unique<std::wstring>(text);
}

const wchar_t *Orv_ZTAnagrafica::GetExtraText2() const { return extra2_ ? extra2_->c_str() : nullptr; }

void Orv_ZTAnagrafica::AttachDatabase(OrvDBUtils *database) { database_ = database; }
// No-op hooks; SpareCount always gives -1.
void Orv_ZTAnagrafica::SpareHook() {}
void Orv_ZTAnagrafica::OnRecordWritten() {}
int Orv_ZTAnagrafica::SpareCount() const { return -1; }
void Orv_ZTAnagrafica::SpareAction() {}

// Only 1 and 2 are kept; anything else, including -1, becomes 0.
void Orv_ZTAnagrafica::SetForeignFlag(int flag) { foreign_ = (flag == 1 || flag == 2) ? flag : 0; }

void Orv_ZTAnagrafica::SetTableName(const wchar_t *name)
{
    tableName_ = name ? std::make_unique<std::wstring>(name) : nullptr;
}

// Empty is ignored; a text over 8 characters keeps the previous code.
void Orv_ZTAnagrafica::SetDatevCode(const wchar_t *text)
{
    if (text == nullptr || *text == L'\0')
        return;
    if (std::wcslen(text) <= kDatevChars)
        datev_ = text;
    else
        Remark(L"Codice DATEV", std::wcslen(text), kDatevChars, L"Omesso");
}

// A given text sets subject type 9. With null, the name is composed as surname, blank, first name
// ("A" and "B" give "A B"), and the subject type is left as it is.
void Orv_ZTAnagrafica::SetDisplayName(const wchar_t *text)
{
    if (text != nullptr) {
        displayName_ = CutRemarked(text, kNameChars, L"Denominazione");
        subjectType_ = 9;
        return;
    }
    std::wstring composed = surname_;
    if (!firstName_.empty()) {
        if (!composed.empty())
            composed += L' ';
        composed += firstName_;
    }
    displayName_ = CutRemarked(composed.c_str(), kNameChars, L"Denominazione");
}

// fourCharCode_, tableName_, database_, spareTextRef_, referenceDate_ and the switches
// splitStreet_, splitFullName_ and nameFirst_ are not reset here.
void Orv_ZTAnagrafica::Clear()
{
    spareFlag_ = false;
    fullNameSplitDone_ = false;
    streetSplitDone_ = false;
    naturalPerson_ = false;
    spareNumber_ = 0;
    foreign_ = -1;
    subjectType_ = -1;
    civilStatus_ = -1;
    legalForm_ = -1;
    datev_.clear();
    taxCode_.clear();
    vatNumber_.clear();
    surname_.clear();
    firstName_.clear();
    companyName_.clear();
    displayName_.clear();
    birthProvince_.clear();
    street_.clear();
    houseNumber_.clear();
    town_.clear();
    province_.clear();
    sixCharCode_.clear();
    countryName_.reset();
    extra1_.reset();
    extra2_.reset();
    birthPlace_.reset();
    spareText_.reset();
    sex_ = L'*';
    birthDate_.SetToday();
    birthZip_ = L"00000";
    zip_ = L"00000";
    countryIso_ = L"IT";
    remarks_.clear();
    taxCodeRefusal_.clear();
    vatNumberRefusal_.clear();
    countryRefusal_.clear();
}

// ---- Derivations -------------------------------------------------------------------------

int Orv_ZTAnagrafica::LegalFormFromName()
{
    // An empty name returns 99 and sets subject 9 without storing the form; SetCompanyName stores
    // it.
    if (companyName_.empty()) {
        subjectType_ = 9;
        return 99;
    }
    std::wstring name;
    // Upper-cased, with dots and commas removed, so "Beta S.r.l." becomes "BETA SRL" and matches
    // form 2 with subject 6.
    for (wchar_t c : Upper(companyName_))
        if (c != L'.' && c != L',')
            name.push_back(c);
    struct Row {
        std::initializer_list<const wchar_t *> words;
        int form;
        int subject;
    };
    static const Row rows[] = {
        {{L"COOP", L"SCS"}, 4, 6},
        {{L"SRL", L"GMBH", L"BVBA", L"LTD"}, 2, 6},
        {{L"SCRL"}, 4, 6},
        {{L"SNC"}, 24, 5},
        {{L"SAS"}, 25, 5},
        {{L"SPA"}, 3, 6},
    };
    int form = 99, subject = 9;
    // Rows are tried in order, and the first with any word as a substring wins; "ALFA SCRL"
    // contains neither COOP nor SRL, so it reaches SCRL and gets form 4.
    for (const auto &row : rows) {
        bool found = false;
        for (const wchar_t *w : row.words)
            found = found || name.find(w) != std::wstring::npos;
        if (found) {
            form = row.form;
            subject = row.subject;
            break;
        }
    }
    subjectType_ = subject;
    legalForm_ = form;
    return form;
}

// The stored "00000000000" gives 0, which the classifications treat as no VAT number.
int64_t Orv_ZTAnagrafica::VatNumericValue() const { return LeadingInteger(vatNumber_); }

int Orv_ZTAnagrafica::ClassifyByTitle(const wchar_t *text)
{
    // Without a usable VAT number, returns 1 and leaves the subject type unchanged.
    if (vatNumber_.empty() || VatNumericValue() == 0)
        return 1;
    if (text != nullptr) {
        work_ = Upper(rtl::TrimSpaces(text));
    } else if (!displayName_.empty() && surname_.empty()) {
        displayName_ = Upper(displayName_);
        work_ = displayName_;
        if (splitFullName_)
            SplitFullName();
        else
            SetSurname(displayName_.c_str());
    } else if (displayName_.empty() && !surname_.empty()) {
        surname_ = Upper(surname_);
        work_ = surname_;
    } else {
        return 99;
    }
    // Separators become '^' so a title matches only when followed by one: "DOTT. A B" becomes
    // "DOTT^^A^B", which contains "DOTT^" and gives 2.
    for (wchar_t mark : {L'.', L',', L' ', L'-'})
        for (auto &c : work_)
            if (c == mark)
                c = L'^';
    static const wchar_t *const titles[] = {L"ARCH^", L"GEOM^", L"PROF^", L"PERIND^", L"DR^", L"DOTT^", L"DOTTOR^"};
    for (const wchar_t *title : titles)
        if (work_.find(title) != std::wstring::npos) {
            subjectType_ = 2;
            return 2;
        }
    subjectType_ = 3;
    return 3;
}

bool Orv_ZTAnagrafica::ClassifySubject()
{
    // Starts from subject 9 and no legal form, so SetCompanyName below derives the form again;
    // false without a tax code.
    subjectType_ = 9;
    legalForm_ = -1;
    if (taxCode_.empty())
        return false;
    const bool fourthIsLetter = taxCode_.size() > 3 && IsLetter(taxCode_[3]);
    // A letter 4th with no usable VAT number means a natural person: subject 1, with the surname
    // filled from the display name when missing.
    if (fourthIsLetter && (vatNumber_.empty() || VatNumericValue() == 0)) {
        subjectType_ = 1;
        if (!displayName_.empty() && surname_.empty()) {
            if (firstName_.empty() || splitFullName_)
                SplitFullName();
            else
                SetSurname(displayName_.c_str());
        }
        return true;
    }
    // With a VAT number, a letter 4th is classified by title (2 or 3); otherwise as a company, by
    // its name, or by the display name (composed if empty) made its name.
    if (fourthIsLetter) {
        ClassifyByTitle(nullptr);
    } else if (!companyName_.empty()) {
        LegalFormFromName();
    } else {
        if (displayName_.empty())
            SetDisplayName(nullptr);
        const std::wstring name = displayName_;
        SetCompanyName(name.c_str());
    }
    return true;
}

bool Orv_ZTAnagrafica::SplitFullName()
{
    // Runs once per client; Clear rearms it.
    if (fullNameSplitDone_)
        return true;
    fullNameSplitDone_ = true;
    const std::wstring name = !surname_.empty() ? surname_ : displayName_;
    size_t blanks[5];
    int count = 0;
    for (size_t i = 0; i < name.size() && count < 5; ++i)
        if (name[i] == L' ')
            blanks[count++] = i;
    // Loop stops at 5 blanks, so 5 or more, like none, store the whole name as surname.
    if (count == 0 || count == 5) {
        SetSurname(name.c_str());
        return true;
    }
    // Positions from 1: a first word of up to 6 characters (a particle such as DE, DELLA)
    // stays with the next one.
    size_t at = blanks[0];
    // A first word of up to five characters joins the next: "DE LUCA A" (blanks at 2 and 7) gives
    // "DE LUCA" and "A". With nameFirst_, the first part is the first name.
    if (count >= 2 && blanks[0] + 1 <= 6)
        at = blanks[1];
    const std::wstring part1 = name.substr(0, at);
    const std::wstring part2 = name.substr(at + 1);
    if (nameFirst_) {
        SetFirstName(part1.c_str());
        SetSurname(part2.c_str());
    } else {
        SetSurname(part1.c_str());
        SetFirstName(part2.c_str());
    }
    return true;
}

bool Orv_ZTAnagrafica::SplitStreetNumber(std::wstring &work, std::wstring &house)
{
    // Set first so SetStreet never splits this client's street again, whatever the outcome.
    streetSplitDone_ = true;
    house.clear();
    work = rtl::TrimSpaces(work);
    // Positions found in u are used on work, which has the same length.
    std::wstring u = Upper(work);
    if (!u.empty() && u.back() == L',') {
        u.pop_back();
        work.pop_back();
    }
    const size_t n = u.size();

    // Cuts the work text before position k (from 1) when the number is short enough.
    auto takeNumber = [&](size_t k, size_t numberStart) {
        house = rtl::TrimSpaces(numberStart - 1 < work.size() ? work.substr(numberStart - 1) : std::wstring());
        if (house.size() < 9)
            work = work.substr(0, k - 1);
        else
            house.clear();
        return true;
    };

    if (size_t c = u.find(L','); c != std::wstring::npos)
        return takeNumber(c + 1, c + 2);

    // Each mark is blanked in u only, and only while its first remaining occurrence stands at
    // index 5 or later.
    for (wchar_t mark : std::wstring_view(L".;-|'\u00B0")) {
        for (;;) {
            const size_t at = u.find(mark);
            if (at == std::wstring::npos || at + 1 < 6)
                break;
            u[at] = L' ';
        }
    }

    // "VIA ROMA NUM 12" (blank at 8) calls takeNumber(9, 13), giving "12" and "VIA ROMA".
    if (size_t k = u.find(L" NUM"); k != std::wstring::npos)
        return takeNumber(k + 1, k + 1 + 4);
    if (size_t k = u.find(L" NR"); k != std::wstring::npos)
        return takeNumber(k + 1, k + 1 + 3);
    if (u.find(L" N ") != std::wstring::npos) {
        const size_t k = u.find(L"N ") + 1;
        if (!(k + 2 < n && !IsDigit(u[k + 1])))
            return takeNumber(k, k + 2);
    } else if (size_t at = u.find(L" N"); at != std::wstring::npos) {
        const size_t k = at + 1;
        if (!(k + 2 < n && std::iswprint(static_cast<wint_t>(u[k + 1]))))
            return takeNumber(k, k + 2);
    }

    // No blank at all returns false, and SetStreet stores the text whole.
    const size_t first = u.find(L' ');
    if (first == std::wstring::npos)
        return false;
    const size_t last = u.rfind(L' ');
    // With one blank, the last word is split off only when its leading integer is positive: "ROMA
    // 12" gives "12", and "ROMA BIS" stays whole.
    if (first == last) {
        bool digits = false;
        if (LeadingInteger(std::wstring_view(u).substr(first + 1), &digits) > 0) {
            house = rtl::TrimSpaces(work.substr(first + 1));
            work = work.substr(0, first);
        }
        return true;
    }
    // With several blanks, the last word is split off only if it holds a digit: "VIA ROMA 12B"
    // gives "12B", while "VIA DEI MILLE" stays whole.
    house = rtl::TrimSpaces(work.substr(last + 1));
    bool hasDigit = false;
    for (wchar_t c : house)
        hasDigit = hasDigit || IsDigit(c);
    if (hasDigit)
        work = work.substr(0, last);
    else
        house.clear();
    return true;
}
