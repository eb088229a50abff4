/*
 * Implements OrvDate as three stored fields plus status bit kInvalidDate, which every failing
 * setter sets and which Validate clears only when the fields make a date. Set, SetDayOfYear and
 * the parsers store the fields first and then validate, so a refused date keeps the values it was
 * given. Day numbers count from 1900-01-01 through DaysBeforeYear, with 1900 treated as a leap
 * year. Masks are scanned by FindField for the first run of G, M and A, both when reading text and
 * when writing the result over the mask into out_ or outW_. Those results stay valid until the
 * next format call.
 */
#include "framework/orvdate.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string_view>

#include "platform/rtl/clock.h"
#include "platform/rtl/text.h"

namespace {

// Days before each month in a common year; DayOfYear adds one from March on in a leap year.
constexpr int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Running totals at the end of each month. SetDayOfYear picks the first month whose total reaches
// the day; the next table is the leap-year version.
constexpr int kMonthEndCommon[12] = {31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
constexpr int kMonthEndLeap[12] = {31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
// Three-letter names at steps of four characters: entry k starts at 4*k, so a match at 8 ("MAR")
// gives month 8/4+1 = 3.
constexpr const char *kMonthNamesForMasks = "GEN*FEB*MAR*APR*MAG*GIU*LUG*AGO*SET*OTT*NOV*DIC";
// The Italian names are also the only ones Format writes for a three-letter month; the English
// ones are only read.
constexpr const char *kItalianMonths[12] = {"Gen", "Feb", "Mar", "Apr", "Mag", "Giu",
                                            "Lug", "Ago", "Set", "Ott", "Nov", "Dic"};
constexpr const char *kEnglishMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char *kAutoTrigger = ".-/\\,' _";    // any of these: read by tokens
constexpr const char *kTokenSeparators = "/-., _\\"; // the apostrophe stays inside a token

// ASCII-only upper-casing, independent of the locale.
char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Leading blanks skipped, then the run of digits; none gives 0. Saturates far above any
// date field so that a long run of digits cannot overflow.
int LeadingNumber(std::string_view s)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ')
        ++i;
    int value = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        // Digits stop counting once the value reaches 100000000: "1234567890" gives 123456789, so
        // at most nine digits count and int cannot overflow.
        if (value < 100000000)
            value = value * 10 + (s[i] - '0');
    }
    return value;
}

// The mask as the field finder reads it: upper case, D as G, Y as A.
std::string FieldMask(std::string_view mask)
{
    std::string m(mask);
    for (char &c : m) {
        c = Upper(c);
        // The mapping comes after upper-casing, so a lower-case "dd/mm/yy" is read like
        // "GG/MM/AA"; SetMask maps only upper-case D and Y.
        if (c == 'D')
            c = 'G';
        else if (c == 'Y')
            c = 'A';
    }
    return m;
}

struct Field {
    size_t pos = std::string::npos; // first occurrence of the letter
    size_t run = 0;                 // equal letters from there on
    bool found() const { return pos != std::string::npos; }
};

// Only the first run of the letter counts: in "GG/MM/GG" the day is the run at 0 of length 2.
Field FindField(const std::string &mask, char letter)
{
    Field f;
    f.pos = mask.find(letter);
    if (f.found())
        while (f.pos + f.run < mask.size() && mask[f.pos + f.run] == letter)
            ++f.run;
    return f;
}

// Up to n characters of text from pos (fewer when the text ends).
std::string_view Take(std::string_view text, size_t pos, size_t n)
{
    // Avoids substr's out_of_range when a field lies beyond the end of the text.
    if (pos >= text.size())
        return {};
    return text.substr(pos, n);
}

// Reads exactly three characters from each side; callers make sure both have them.
bool EqualsIgnoreCase3(const char *a, const char *b)
{
    for (int i = 0; i < 3; ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

} // namespace

OrvDate::OrvDate()
{
    SetToday();
}

const char *OrvDate::ErrorText(uint32_t code) const
{
    switch (code) {
    case kInvalidDate: return "Data Errata";
    case kNoHolidayTable: return "Tabella festività assente";
    default: return "Errore non definito";
    }
}

const wchar_t *OrvDate::ErrorTextW(uint32_t code) const
{
    switch (code) {
    case kInvalidDate: return L"Data Errata";
    case kNoHolidayTable: return L"Tabella festività assente";
    default: return L"Errore non definito";
    }
}

void OrvDate::SetAllowEmpty(bool allow) { allowEmpty_ = allow; }

bool OrvDate::IsEmpty() const { return empty_; }

bool OrvDate::Invalid()
{
    status_.Set(kInvalidDate);
    return false;
}

bool OrvDate::FieldsValid() const
{
    // Years from 1900 to kMaxYear; a month outside 1..12 is refused here before DaysInMonth is
    // asked.
    if (year_ < 1900 || year_ > kMaxYear || month_ < 1 || month_ > 12)
        return false;
    return day_ >= 1 && day_ <= DaysInMonth();
}

bool OrvDate::Validate()
{
    // The bit is set first and cleared only on success, so every false return leaves the date
    // marked invalid. Any empty-date state also ends here, even when the fields are zero.
    status_.Set(kInvalidDate);
    empty_ = false;
    if (!FieldsValid())
        return false;
    status_.Clear(kInvalidDate);
    return true;
}

bool OrvDate::StoreEmpty(bool statusBit)
{
    // The empty date has all-zero fields. statusBit decides whether it also reads as invalid: Set
    // stores it with the bit set, the parsers without.
    day_ = month_ = year_ = 0;
    if (statusBit)
        status_.Set(kInvalidDate);
    else
        status_.Clear(kInvalidDate);
    empty_ = true;
    return true;
}

bool OrvDate::SetToday()
{
    const rtl::CivilDate today = rtl::Today();
    day_ = today.day;
    month_ = today.month;
    year_ = today.year;
    empty_ = false;
    status_.Clear(kInvalidDate);
    return true;
}

int OrvDate::DaysBeforeYear(int year)
{
    if (year == 1900)
        return 0;
    // Gregorian leap years from year 1 through y.
    auto leapYearsThrough = [](int y) { return y / 4 - y / 100 + y / 400; };
    // 1900 has its 29 February, as in the spreadsheets' 1900 date system; every later year
    // follows the Gregorian rule (so 2100, 2200 and 2300 have none, 2000 and 2400 do).
    return 365 * (year - 1900) + 1 + leapYearsThrough(year - 1) - leapYearsThrough(1900);
}

// Only 99 goes to the 1900s: 24 gives 2024, 98 gives 2098, 99 gives 1999.
int OrvDate::WidenTwoDigitYear(int year) { return year < 99 ? year + 2000 : year + 1900; }

bool OrvDate::Set(int day, int month, int year)
{
    day_ = day;
    month_ = month;
    year_ = year;
    // Years 101..1899 and negative years are refused at once with the given fields kept; 100 goes
    // on to Validate, which refuses it.
    if ((year > 100 && year < 1900) || year < 0)
        return Invalid();
    // The empty check comes before widening, so day 0 and month 0 with any year is the empty date
    // when it is allowed.
    if (day == 0 && month == 0 && allowEmpty_)
        return StoreEmpty(true);
    if (year < 100)
        year_ = year < pivot_ ? year + 2000 : year + 1900;
    return Validate();
}

bool OrvDate::IsLeapYear(int year) const
{
    if (year == 0)
        year = year_;
    // 1900 counts as a leap year so that serial 60 is 1900-02-29.
    if (year == 1900)
        return true;
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int OrvDate::DaysInMonth() const
{
    switch (month_) {
    case 2: return IsLeapYear() ? 29 : 28;
    case 4: case 6: case 9: case 11: return 30;
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    // A month outside 1..12 gives 0, so no day fits it.
    default: return 0;
    }
}

int OrvDate::DayOfYear() const
{
    // Usable needs both a clear status bit and valid fields. Example: 1 March of a leap year gives
    // 59 + 1 + 1 = 61.
    if (!Usable())
        return 0;
    return kDaysBeforeMonth[month_ - 1] + day_ + ((IsLeapYear() && month_ > 2) ? 1 : 0);
}

int OrvDate::DayNumber() const
{
    if (!Usable())
        return -1;
    // Example: 1900-03-01 gives 0 + 61 - 1 = 60, so its Serial is 61.
    return DaysBeforeYear(year_) + DayOfYear() - 1;
}

int OrvDate::Serial() const
{
    const int n = DayNumber();
    return n < 0 ? -1 : n + 1;
}

bool OrvDate::SetDayOfYear(int dayOfYear, int year)
{
    // Only 0..99 are widened; the years 1900..9999 that SetSerial passes arrive unchanged.
    if (year >= 0 && year < 100)
        year = WidenTwoDigitYear(year);
    year_ = year;
    const bool leap = IsLeapYear(year);
    if (dayOfYear < 1 || dayOfYear > (leap ? 366 : 365))
        return Invalid(); // the year is already stored: never leave it looking valid
    const int *ends = leap ? kMonthEndLeap : kMonthEndCommon;
    int m = 0;
    // Example for day 60: in a leap year 31 < 60 and 60 is not, so month 2 and day 60 - 31 = 29.
    // In a common year the search stops at 90, giving 1 March (60 - 59).
    while (ends[m] < dayOfYear)
        ++m;
    month_ = m + 1;
    day_ = m == 0 ? dayOfYear : dayOfYear - ends[m - 1];
    return Validate();
}

bool OrvDate::SetSerial(int serial)
{
    if (serial < 1)
        return Invalid();
    // Every serial names exactly one day: find the last year that starts at or before it.
    const int dayNumber = serial - 1;
    // DaysBeforeYear(10000) is the first day number after 9999-12-31; storing year 10000 makes the
    // fields read as invalid too.
    if (dayNumber >= DaysBeforeYear(kMaxYear + 1)) {
        year_ = kMaxYear + 1;
        return Invalid();
    }
    // A year has at most 366 days, so dayNumber/366 years never overshoot and the loop only moves
    // forward. Example: serial 61 gives day number 60; DaysBeforeYear(1901) = 366 > 60, so the
    // year is 1900 and day of year 61 is 1 March 1900.
    int year = 1900 + dayNumber / 366; // never past the answer
    while (DaysBeforeYear(year + 1) <= dayNumber)
        ++year;
    return SetDayOfYear(dayNumber - DaysBeforeYear(year) + 1, year);
}

bool OrvDate::AddDays(int n)
{
    if (!Usable())
        return false;
    // A 64-bit sum, so an extreme n cannot overflow before the range check; SetSerial then refuses
    // anything past 9999-12-31.
    const int64_t target = static_cast<int64_t>(Serial()) + n;
    if (target < 1 || target > INT32_MAX)
        return Invalid();
    return SetSerial(static_cast<int>(target));
}

bool OrvDate::AddMonths(int n, int dayRule)
{
    if (!Usable())
        return false;
    // Division truncates toward zero, so the remainder has n's sign. n = -1 from January gives
    // month 0, corrected to December of the year before. n = 14 from November gives month 13,
    // which becomes January two years on.
    int year = year_ + n / 12;
    int month = month_ + n % 12;
    if (month > 12) {
        month -= 12;
        ++year;
    } else if (month < 1) {
        month += 12;
        --year;
    }
    // The new fields are stored before the range check, so a refused result still shows the year
    // it reached.
    year_ = year;
    month_ = month;
    if (year < 1900 || year > kMaxYear)
        return Invalid();
    // Example: 31 January 2024 plus one month with dayRule 0 gives 29 February. The fields are not
    // passed through Validate here, so the status stays as it was.
    const int last = DaysInMonth();
    if (dayRule == -1)
        day_ = 1;
    else if (dayRule == 1 || day_ > last)
        day_ = last;
    return true;
}

void OrvDate::ExpandOneDigitYear()
{
    // Example: in 2025 last year is 2024. Digit 3 gives 2023, which is below 2024, so the result
    // is 2033; digit 4 gives 2024.
    const int lastYear = rtl::Today().year - 1;
    int y = lastYear / 10 * 10 + year_;
    if (y < lastYear)
        y += 10;
    year_ = y;
}

bool OrvDate::IsAfter(const OrvDate &other) const
{
    if (!Usable() || !other.FieldsValid())
        return false;
    // Only other's fields are checked, not its status bit; the validated copy gives a usable
    // DayNumber without touching other.
    OrvDate checked(other);
    checked.Validate();
    return DayNumber() > checked.DayNumber();
}

bool OrvDate::Differs(const OrvDate &other) const
{
    if (!Usable() || !other.FieldsValid())
        return false;
    OrvDate checked(other);
    checked.Validate();
    return DayNumber() != checked.DayNumber();
}

void OrvDate::SetMask(const char *mask)
{
    if (mask == nullptr) {
        mask_ = kDefaultMask;
        return;
    }
    mask_ = mask;
    // Only upper-case D and Y are mapped and nothing is upper-cased; FieldMask does that when the
    // mask is used.
    for (char &c : mask_) {
        if (c == 'D')
            c = 'G';
        else if (c == 'Y')
            c = 'A';
    }
}

void OrvDate::SetMaskW(const wchar_t *mask)
{
    if (mask == nullptr) {
        SetMask(nullptr);
        return;
    }
    SetMask(rtl::Narrow(mask).c_str());
}

bool OrvDate::ParseMask(const char *text, const char *mask)
{
    if (mask == nullptr || *mask == '\0')
        return ParseAuto(text);
    const std::string_view t = text ? text : "";
    const std::string m = FieldMask(mask);
    // A text shorter than the mask cannot hold the fields: 99/99/99 fails Validate, which sets the
    // bit and ends any empty-date state.
    if (m.size() > t.size()) {
        day_ = month_ = year_ = 99;
        return Validate();
    }

    const Field g = FindField(m, 'G');
    if (!g.found())
        return Invalid();
    // The day takes two characters for a run of two or more, otherwise one. A non-digit first
    // character is dropped, leaving only the second.
    std::string_view dayText = Take(t, g.pos, g.run >= 2 ? 2 : 1);
    if (!dayText.empty() && !IsDigit(dayText.front()))
        dayText.remove_prefix(1);
    day_ = LeadingNumber(dayText);

    const Field mf = FindField(m, 'M');
    if (!mf.found())
        return Invalid();
    // A run of one or two letters reads that many digits; three or more read a name of three
    // characters from the table.
    const std::string_view monthText = Take(t, mf.pos, mf.run < 3 ? mf.run : 3);
    if (mf.run <= 2) {
        month_ = LeadingNumber(monthText);
    } else {
        if (monthText.size() < 3)
            return Invalid();
        const char name[4] = {Upper(monthText[0]), Upper(monthText[1]), Upper(monthText[2]), '\0'};
        // Whole entries only: "N*F" or "*FE" name no month.
        const std::string_view names = kMonthNamesForMasks;
        size_t found = std::string_view::npos;
        for (size_t at = 0; at + 3 <= names.size(); at += 4)
            if (names.compare(at, 3, name) == 0) {
                found = at;
                break;
            }
        if (found == std::string_view::npos)
            return Invalid();
        month_ = static_cast<int>(found / 4) + 1;
    }

    const Field a = FindField(m, 'A');
    if (!a.found())
        return Invalid();
    // The year takes at most four characters, however long the run.
    year_ = LeadingNumber(Take(t, a.pos, a.run < 4 ? a.run : 4));

    // The empty date is recognised before the year is widened or validated, and it is stored with
    // the bit clear.
    if (day_ == 0 && month_ == 0 && allowEmpty_)
        return StoreEmpty(false);
    // Example: mask "GGMMAA" and text "150324" give 15, 3 and 24, which becomes 2024. A run of
    // three has no reading and is refused.
    switch (a.run) {
    case 1: ExpandOneDigitYear(); break;
    case 2: year_ = WidenTwoDigitYear(year_); break;
    case 3: return Invalid();
    default: break;
    }
    return Validate();
}

bool OrvDate::ParseAuto(const char *text)
{
    const std::string_view t = text ? text : "";
    if (t.find_first_of(kAutoTrigger) != std::string_view::npos) {
        const std::string_view separators = kTokenSeparators;
        auto isSeparator = [&](char c) { return separators.find(c) != std::string_view::npos; };
        int numbers[3] = {0, 0, 0};
        bool startsWithDigit[3] = {true, true, true};
        int count = 0;
        size_t i = 0;
        // A token is a run of non-separators. An apostrophe stays inside, so "'24" is a token that
        // starts with a non-digit and reads as 0.
        while (i < t.size()) {
            while (i < t.size() && isSeparator(t[i]))
                ++i;
            if (i == t.size())
                break;
            const size_t start = i;
            while (i < t.size() && !isSeparator(t[i]))
                ++i;
            // Only the first three tokens are kept, but count counts all of them; extra tokens are
            // ignored.
            if (count < 3) {
                numbers[count] = LeadingNumber(t.substr(start, i - start));
                startsWithDigit[count] = IsDigit(t[start]);
            }
            ++count;
        }
        // The empty date is written with zeros or left blank ("  /  /    "); words are not zeros.
        if (allowEmpty_ && numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && startsWithDigit[0] &&
            startsWithDigit[1] && startsWithDigit[2])
            return StoreEmpty(false);
        if (count < 3 || numbers[0] == 0 || numbers[1] == 0 || numbers[2] == 0)
            return Invalid();
        bool ok = false;
        // Example: "2024-03-15" has 2024 > 31 and > 1900 with 3 <= 12, so it becomes Set(15, 3,
        // 2024). "15.3.24" becomes Set(15, 3, 24), which is 2024. A first number from 32 to 1900,
        // or a middle number over 12 after a small first one, is refused.
        if (numbers[0] > 31 || numbers[1] > 12) {
            if (numbers[0] > 1900 && numbers[1] <= 12)
                ok = Set(numbers[2], numbers[1], numbers[0]);
        } else {
            ok = Set(numbers[0], numbers[1], numbers[2]);
        }
        // Invalid keeps the bit set whichever branch failed, including the case where no Set was
        // tried.
        return ok ? true : Invalid();
    }

    // Without separators the length picks the mask. For example, "150324" is read as GGMMAA, and
    // "15324" as GGMMA with its year digit expanded by ExpandOneDigitYear.
    switch (t.size()) {
    case 5: return ParseMask(text, "GGMMA");
    case 6: return ParseMask(text, "GGMMAA");
    case 7: return ParseMask(text, "GMMAAAA");
    case 8:
    case 9:
        // A failed day-first reading is a failure: the caller is told so, not only the status bit.
        if (!ParseMask(text, "GGMMAAAA"))
            return false;
        if (year_ > 1300)
            return true;
        return ParseMask(text, "AAAAMMGG");
    default:
        return Invalid();
    }
}

bool OrvDate::ParseAutoW(const std::wstring &text) { return ParseAuto(rtl::Narrow(text).c_str()); }

bool OrvDate::ParseAutoAnsi(const std::string &text) { return ParseAuto(text.c_str()); }

bool OrvDate::ParseMaskW(const wchar_t *text, const wchar_t *mask)
{
    // A null text is read as empty. A null mask is passed on, so ParseMask falls through to
    // ParseAuto.
    const std::string t = text ? rtl::Narrow(text) : std::string();
    if (mask == nullptr)
        return ParseMask(t.c_str(), nullptr);
    const std::string m = rtl::Narrow(mask);
    return ParseMask(t.c_str(), m.c_str());
}

bool OrvDate::SetMonthName(int day, const char *name, int year)
{
    // strnlen reads at most three characters, so a shorter name is refused before
    // EqualsIgnoreCase3 reads three.
    if (name == nullptr || strnlen(name, 3) < 3)
        return false;
    // Both lists are tried for each month: "MAG" and "May" both give 5, and "Feb" matches both
    // lists as month 2.
    for (int m = 0; m < 12; ++m)
        if (EqualsIgnoreCase3(name, kItalianMonths[m]) || EqualsIgnoreCase3(name, kEnglishMonths[m]))
            return Set(day, m + 1, year);
    return false;
}

bool OrvDate::SetMonthNameW(int day, const wchar_t *name, int year)
{
    if (name == nullptr)
        return false;
    const std::wstring_view w = name;
    // Only the first three wide characters are narrowed.
    return SetMonthName(day, rtl::Narrow(w.substr(0, 3)).c_str(), year);
}

const char *OrvDate::FormatInto(const char *mask)
{
    // An invalid date formats to nothing, except the empty date when it is allowed, since Set
    // stores that one with its bit set.
    if (status_.Has(kInvalidDate) && !(empty_ && allowEmpty_))
        return nullptr;
    // strnlen stops at kMaxMask + 1, so an overlong mask is detected without scanning all of it.
    if (mask == nullptr || strnlen(mask, kMaxMask + 1) > static_cast<size_t>(kMaxMask))
        return nullptr;

    std::string out = mask;
    // Field positions come from the upper-cased copy, while the digits are written into the mask's
    // own text, so its other characters stay as written.
    const std::string m = FieldMask(out);
    // Writes a field over the mask from pos; a one-letter field at the end grows the text by one.
    auto put = [&out](size_t pos, std::string_view value) {
        if (out.size() < pos + value.size())
            out.resize(pos + value.size());
        out.replace(pos, value.size(), value);
    };
    char number[16];

    const Field g = FindField(m, 'G');
    if (g.found()) {
        // GGG writes the day of the year in three digits, so 1 February gives "032". Otherwise the
        // day takes two digits even for a one-letter G, covering the character after it.
        if (g.run == 3)
            std::snprintf(number, sizeof number, "%.3d", DayOfYear());
        else
            std::snprintf(number, sizeof number, "%.2d", day_);
        put(g.pos, number);
    }
    const Field a = FindField(m, 'A');
    if (a.found()) {
        // The year is padded to four digits and its last run digits are kept: "AA" with 2024 gives
        // "24"; longer runs still give four.
        std::snprintf(number, sizeof number, "%.4d", year_);
        const std::string_view digits = number;
        const size_t n = a.run < 4 ? a.run : 4;
        put(a.pos, digits.substr(digits.size() - n));
    }
    const Field mf = FindField(m, 'M');
    if (mf.found()) {
        if (mf.run == 3) {
            // The empty date has no month name: blanks keep the text's width.
            put(mf.pos, (month_ >= 1 && month_ <= 12) ? kItalianMonths[month_ - 1] : "   ");
        } else {
            std::snprintf(number, sizeof number, "%.2d", month_);
            put(mf.pos, number);
        }
    }
    out_ = std::move(out);
    return out_.c_str();
}

const char *OrvDate::Format(const char *mask) { return FormatInto(mask ? mask : mask_.c_str()); }

const char *OrvDate::Format(char *buffer, size_t capacity, const char *mask)
{
    if (buffer == nullptr || capacity == 0)
        return Format(mask);
    // With a null mask, the buffer's current text, up to capacity bytes, is used as the mask.
    const std::string maskText = mask ? std::string(mask) : std::string(buffer, strnlen(buffer, capacity));
    const char *result = FormatInto(maskText.c_str());
    if (result == nullptr || out_.size() + 1 > capacity) {
        // With a null mask and a failed format, the buffer keeps its text.
        if (mask != nullptr || result != nullptr)
            buffer[0] = '\0';
        return nullptr;
    }
    std::memcpy(buffer, out_.c_str(), out_.size() + 1);
    return result;
}

const wchar_t *OrvDate::FormatW(const wchar_t *mask)
{
    // The stored mask changes as a side effect, so a later Format() without a mask uses it.
    SetMaskW(mask);
    const char *result = FormatInto(mask_.c_str());
    outW_ = result ? rtl::Widen(result) : std::wstring();
    return outW_.c_str();
}

const wchar_t *OrvDate::FormatW(wchar_t *buffer, size_t capacity, const wchar_t *mask)
{
    FormatW(mask);
    if (buffer == nullptr || capacity == 0)
        return outW_.c_str();
    // A result that does not fit is replaced by the empty text, which is what the buffer then
    // receives.
    if (outW_.size() + 1 > capacity)
        outW_.clear();
    std::wmemcpy(buffer, outW_.c_str(), outW_.size() + 1);
    return outW_.c_str();
}

std::string OrvDate::ToText(const char *mask)
{
    const char *result = Format(mask);
    return result ? std::string(result) : std::string();
}
