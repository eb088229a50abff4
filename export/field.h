#pragma once
#include <memory>
#include <string>

#include "export/fieldtype.h"

// One field of a record layout: where it sits in a fixed-position line (start counted from
// 1), how wide it is, its name and default, and its current value. The value is narrow
// (UTF-8) text of at most Length() characters; cuts never split a character.
class OrvField {
public:
    // defaultSpec: a text that begins with a double quote gives, with the rest of the text,
    // the field's default value; anything else gives an empty default.
    OrvField(std::string name, int start, int length, std::string defaultSpec = {},
             OrvFieldKind kind = OrvFieldKind::Text, std::string description = {});
    virtual ~OrvField();
    OrvField(const OrvField &) = delete;
    OrvField &operator=(const OrvField &) = delete;

    void SetString(const std::wstring &text);
    void SetText(const char *text);
    void SetTextW(const wchar_t *text);
    // The value as wide text; the same text is kept as the field's wide copy.
    std::wstring GetString();
    // Never null: an empty value gives an empty text.
    const char *CStr() const { return value_.c_str(); }
    // "1" when flag is exactly 1, else "0"; stored without cutting.
    void SetBool(unsigned char flag);

    const std::string &Value() const { return value_; }
    const std::wstring &WideCopy() const { return wide_; }
    int Start() const { return start_; }
    int Length() const { return length_; }
    const std::string &Name() const { return name_; }
    const std::string &DefaultSpec() const { return defaultSpec_; }
    std::string DefaultValue() const;
    const OrvFieldType &Type() const { return *type_; }
    const std::string &Description() const { return description_; }

private:
    void StoreCut(std::string text);

    std::string value_;
    std::wstring wide_;
    int start_;
    int length_;
    std::unique_ptr<OrvFieldType> type_;
    std::string defaultSpec_;
    std::string name_;
    std::string description_;
};
