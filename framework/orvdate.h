#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/fastobject.h"

// A calendar date (day, month, year) with validation, parsing and formatting by masks
// written with the Italian letters G (giorno), M (mese) and A (anno) -- D and Y are read
// as G and A -- and the day serials of the spreadsheets' 1900 date system.
//
// Status bit 0 ("Data Errata") means the stored day, month and year are not a valid date;
// they keep their values anyway. Valid years run from 1900 to 9999.
// Narrow texts are UTF-8; masks and dates are ASCII, so byte positions are character positions.
class OrvDate : public OrvFastObject {
public:
    static constexpr uint32_t kInvalidDate = 0;     // error code and status bit
    static constexpr uint32_t kNoHolidayTable = 16; // error code only
    static constexpr int kMaxMask = 20;             // longest mask Format accepts
    static constexpr int kMaxYear = 9999;
    static constexpr const char *kDefaultMask = "GG/MM/AAAA";

    // Today's date (rtl::Today), valid, with the default mask.
    OrvDate();
    ~OrvDate() override = default;
    OrvDate(const OrvDate &) = default;
    OrvDate &operator=(const OrvDate &) = default;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;

    // Whether the all-zero date (day 0, month 0) is accepted as "the empty date".
    virtual void SetAllowEmpty(bool allow);
    virtual bool Validate();
    virtual bool SetToday();
    virtual bool ParseAutoAnsi(const std::string &text);
    // Years 0..98 become 2000..2098 and 99 becomes 1999; 101..1899 and negative years are refused.
    virtual bool Set(int day, int month, int year);
    // Reads text by mask; a null or empty mask reads it by ParseAuto.
    virtual bool ParseMask(const char *text, const char *mask);
    // Reads "15/03/2024", "2024-03-15", "15.3.24" and compact "150324", "15032024".
    virtual bool ParseAuto(const char *text);
    // Month by its Italian or English abbreviation (first three characters, any case).
    virtual bool SetMonthName(int day, const char *name, int year);
    virtual bool SetDayOfYear(int dayOfYear, int year);
    // 1 = 1900-01-01, 60 = 1900-02-29, 61 = 1900-03-01; below 1 and beyond 9999-12-31 are invalid.
    virtual bool SetSerial(int serial);
    virtual bool ParseAutoW(const std::wstring &text);
    virtual bool ParseMaskW(const wchar_t *text, const wchar_t *mask);
    virtual bool SetMonthNameW(int day, const wchar_t *name, int year);
    virtual bool IsEmpty() const;

    // The stored mask; upper-case D and Y become G and A; null restores the default.
    void SetMask(const char *mask);
    void SetMaskW(const wchar_t *mask);
    const char *Mask() const { return mask_.c_str(); }

    int Day() const { return day_; }
    int Month() const { return month_; }
    int Year() const { return year_; }
    bool IsValid() const { return !status_.Has(kInvalidDate); }
    bool AllowsEmpty() const { return allowEmpty_; }

    // year 0 means the date's own year. 1900 counts as a leap year, as spreadsheets count it.
    bool IsLeapYear(int year = 0) const;
    int DaysInMonth() const;
    int DayOfYear() const;   // 0 when invalid
    int DayNumber() const;   // 1900-01-01 is 0; -1 when invalid
    // DayNumber() + 1, the spreadsheets' 1900 serial of the day (1900-01-01 is 1, 1900-02-29
    // is 60, 2101-01-01 is 73416, 9999-12-31 is 2958465); -1 when invalid.
    int Serial() const;
    bool AddDays(int n);
    bool Advance(int n) { return AddDays(n); }
    // dayRule -1: first of the month, 1: last of the month, else the same day cut to the month.
    bool AddMonths(int n, int dayRule);
    // A one-digit year d becomes the year ending in d nearest after last year (by rtl::Today()).
    void ExpandOneDigitYear();
    bool IsAfter(const OrvDate &other) const;
    bool Differs(const OrvDate &other) const;

    // Formats by mask (null: the stored mask). Null for an invalid date or a mask over
    // kMaxMask characters. The result lives in the object until the next Format.
    const char *Format(const char *mask = nullptr);
    // The same, copied into buffer (capacity bytes, terminator included). A null mask takes the
    // mask from the text in the buffer. On failure, or when the result does not fit, the buffer
    // is emptied and null returned.
    const char *Format(char *buffer, size_t capacity, const char *mask);
    // Stores mask as the object's mask (null: default) and formats with it. An empty text when
    // Format gives nothing.
    const wchar_t *FormatW(const wchar_t *mask = nullptr);
    const wchar_t *FormatW(wchar_t *buffer, size_t capacity, const wchar_t *mask);
    // Convenience copy of Format: empty when Format gives nothing.
    std::string ToText(const char *mask = nullptr);

private:
    bool Invalid();                       // sets status bit 0, returns false
    bool FieldsValid() const;             // the stored fields make a date
    bool Usable() const { return IsValid() && FieldsValid(); }
    bool StoreEmpty(bool statusBit);      // the empty date
    static int WidenTwoDigitYear(int year);
    // Days from 1900-01-01 to the first of January of year (1900 and later).
    static int DaysBeforeYear(int year);
    const char *FormatInto(const char *mask);

    int day_ = 0;
    int month_ = 0;
    int year_ = 0;
    bool empty_ = false;
    bool allowEmpty_ = false;
    int pivot_ = 99;
    std::string mask_ = kDefaultMask;
    std::string out_;
    std::wstring outW_;
};
