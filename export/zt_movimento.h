#pragma once
#include <string>

#include "framework/orvdate.h"

// The record of one accounting movement. The annotation log's movement decoration reads its
// members directly and asks it for two texts through the accessors below. Inline members
// only: framework code includes this header without linking the export library.
class Orv_ZTMovimento {
public:
    Orv_ZTMovimento() = default;
    virtual ~Orv_ZTMovimento() = default;

    // The tax code; "Cod.Fisc.Assente" when the movement carries none (an empty text when
    // the flag says it carries one but no text was given). Never null; valid until the
    // movement changes or is destroyed.
    const wchar_t *TaxCodeText()
    {
        if (hasTaxCode)
            return taxCode.c_str();
        if (scratch_ != kNoTaxCode)
            scratch_ = kNoTaxCode;
        return scratch_.c_str();
    }
    // The description, an empty text when there is none. Never null.
    const wchar_t *Description() const { return description.c_str(); }

    // What the log decoration shows.
    int originNumber = 0;          // origin movement number; shown when above 0
    bool hasDocumentDate = false;  // the DD flag
    OrvDate documentDate;          // DD
    std::wstring documentNumber;   // N., may be empty
    bool hasRegistrationDate = false; // the DR flag
    OrvDate registrationDate;      // DR
    double amount = 0.0;
    std::wstring freeText;
    bool hasTaxCode = false;
    std::wstring taxCode;
    std::wstring description;

private:
    static constexpr const wchar_t *kNoTaxCode = L"Cod.Fisc.Assente";
    std::wstring scratch_;
};
