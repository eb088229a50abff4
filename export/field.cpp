/*
 * Stores one layout field's value as UTF-8 cut to the field's length. Every text setter goes
 * through StoreCut, and a null text becomes empty.
 */
#include "export/field.h"

#include "platform/rtl/text.h"

OrvField::OrvField(std::string name, int start, int length, std::string defaultSpec, OrvFieldKind kind,
                   std::string description)
    : start_(start), length_(length < 0 ? 0 : length), type_(std::make_unique<OrvFieldType>(kind)),
      defaultSpec_(std::move(defaultSpec)), name_(std::move(name)), description_(std::move(description))
{
}

OrvField::~OrvField() = default;

void OrvField::StoreCut(std::string text)
{
    value_ = rtl::Utf8CutChars(text, static_cast<size_t>(length_));
}

void OrvField::SetString(const std::wstring &text) { StoreCut(rtl::Narrow(text)); }

void OrvField::SetText(const char *text) { StoreCut(text ? std::string(text) : std::string()); }

void OrvField::SetTextW(const wchar_t *text) { StoreCut(text ? rtl::Narrow(text) : std::string()); }

std::wstring OrvField::GetString()
{
    // The wide copy is refreshed on each call, so WideCopy shows the last GetString and not values
    // set later.
    wide_ = rtl::Widen(value_);
    return wide_;
}

void OrvField::SetBool(unsigned char flag) { value_.assign(1, flag == 1 ? '1' : '0'); }

std::string OrvField::DefaultValue() const
{
    if (!defaultSpec_.empty() && defaultSpec_[0] == '"')
        return defaultSpec_.substr(1);
    return {};
}
