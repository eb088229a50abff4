#pragma once
#include <string>

// The synonym key of a subject's name: blanks and punctuation removed, the Italian saints'
// prefixes (SAN, SANT', SANTA, SANTO, SANTI) shortened to S and the common articles and
// prepositions dropped, letter case kept. BAR DI SANTA LUCIA S.R.L. -> BARSLUCIASRL.
// Every key stored in or looked up from the database must come from here.
//
// The work is done on characters, so an accented or non-Latin name never yields a split UTF-8
// sequence. The returned texts live in the object until the next call of the same kind.
class OrvSetSyn {
public:
    OrvSetSyn() = default;
    virtual ~OrvSetSyn() = default;

    // Key of a UTF-8 name (null reads as empty).
    virtual const char *MakeKey(const char *name);
    // Key of a wide name; goes through MakeKey, so the narrow key holds the same characters.
    const wchar_t *MakeKeyW(const wchar_t *name);

    const char *NarrowKey() const { return narrowKey_.c_str(); }
    const wchar_t *WideKey() const { return wideKey_.c_str(); }

    // The key itself, without touching any object state.
    static std::wstring BuildKey(std::wstring name);

private:
    std::string narrowKey_;
    std::wstring wideKey_;
    std::string narrowInput_;
};
