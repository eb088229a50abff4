#pragma once
#include <string>
#include <string_view>

// Turns a text into the body of an SQL string literal by doubling its apostrophes.
// The result lives in the object and is replaced by the next call.
class OrvApex {
public:
    OrvApex() = default;
    virtual ~OrvApex() = default;

    const wchar_t *QuoteSql(const wchar_t *text);
    const wchar_t *QuoteSql(std::wstring_view text);

    // Narrow (UTF-8) convenience: same rule, separate result buffer.
    const char *QuoteSqlA(std::string_view text);

private:
    std::wstring result_;
    std::string resultA_;
};

// Stateless helpers used wherever a value is placed between apostrophes.
std::wstring QuoteSqlText(std::wstring_view text);
std::string QuoteSqlText(std::string_view text);
