/*
 * Drives Orv_ZTAnagrafica, the record of one client, through its setters and getters alone, with
 * no database or output file. The tests pin how each setter pads, cuts, ignores or derives a
 * value, and how a later setter can rewrite fields an earlier one set: a VAT number or tax code
 * fixes the country and the subject type, and a company name fixes the legal form. ClassifySubject
 * brings these together. Clear resets the client but keeps a few of its settings.
 */
#include <gtest/gtest.h>

#include "export/zt_anagrafica.h"

namespace {

// Text getters return null for a field never set. This helper maps null to <null>, so a wstring
// comparison can tell an unset field from an empty one.
std::wstring Or(const wchar_t *text) { return text ? text : L"<null>"; }

TEST(Orv_ZTAnagrafica, RangesAndCodes)
{
    // One object serves every row of both tables, so each row starts from what the rows before it
    // left. The zip rows that are ignored therefore expect 20121, set by the row above them.
    Orv_ZTAnagrafica a;
    // Each row pairs a pointer-to-member setter with its getter, so one loop can check every
    // integer field.
    struct IntCase {
        void (Orv_ZTAnagrafica::*set)(int);
        int (Orv_ZTAnagrafica::*get)() const;
        int in, out;
    };
    // A subject type of 10 is kept while 11 and -2 both read 9. A civil status of 8 is kept while
    // 9 reads 1.
    const IntCase ints[] = {
        {&Orv_ZTAnagrafica::SetSubjectType, &Orv_ZTAnagrafica::GetSubjectType, 10, 10},
        {&Orv_ZTAnagrafica::SetSubjectType, &Orv_ZTAnagrafica::GetSubjectType, 11, 9},
        {&Orv_ZTAnagrafica::SetSubjectType, &Orv_ZTAnagrafica::GetSubjectType, -2, 9},
        {&Orv_ZTAnagrafica::SetCivilStatus, &Orv_ZTAnagrafica::GetCivilStatus, 8, 8},
        {&Orv_ZTAnagrafica::SetCivilStatus, &Orv_ZTAnagrafica::GetCivilStatus, 9, 1},
    };
    for (const auto &c : ints) {
        (a.*c.set)(c.in);
        EXPECT_EQ((a.*c.get)(), c.out) << c.in;
    }

    struct TextCase {
        void (Orv_ZTAnagrafica::*set)(const wchar_t *);
        const wchar_t *(Orv_ZTAnagrafica::*get)() const;
        const wchar_t *in;
        std::wstring out;
    };
    const std::wstring ninety(90, L'x');
    // A short zip is zero-padded to five digits (123 becomes 00123). A zip over 18 or over 8
    // characters leaves the previous value in place. MILANO leaves the province at MI. A birth zip
    // that does not fit reads 00000. A company name is cut to 80 characters, and an empty surname
    // reads as null.
    const TextCase texts[] = {
        {&Orv_ZTAnagrafica::SetZip, &Orv_ZTAnagrafica::GetZip, L"123", L"00123"},
        {&Orv_ZTAnagrafica::SetZip, &Orv_ZTAnagrafica::GetZip, L"20121", L"20121"},
        {&Orv_ZTAnagrafica::SetZip, &Orv_ZTAnagrafica::GetZip, L"1234567890123456789", L"20121"}, // > 18: ignored
        {&Orv_ZTAnagrafica::SetZip, &Orv_ZTAnagrafica::GetZip, L"123456789", L"20121"},   // would not fit 8
        {&Orv_ZTAnagrafica::SetProvince, &Orv_ZTAnagrafica::GetProvince, L"MI", L"MI"},
        {&Orv_ZTAnagrafica::SetProvince, &Orv_ZTAnagrafica::GetProvince, L"MILANO", L"MI"}, // ignored
        {&Orv_ZTAnagrafica::SetBirthZip, &Orv_ZTAnagrafica::GetBirthZip, L"123456789", L"00000"},
        {&Orv_ZTAnagrafica::SetCompanyName, &Orv_ZTAnagrafica::GetCompanyName, ninety.c_str(), ninety.substr(0, 80)},
        {&Orv_ZTAnagrafica::SetSurname, &Orv_ZTAnagrafica::GetSurname, L"", L"<null>"},
    };
    for (const auto &c : texts) {
        (a.*c.set)(c.in);
        EXPECT_EQ(Or((a.*c.get)()), c.out) << c.in;
    }
    // Nine characters are refused and the getter reads empty, not null; eight characters are
    // stored as given.
    a.SetDatevCode(L"123456789");
    EXPECT_EQ(Or(a.GetDatevCode()), L"");
    a.SetDatevCode(L"12345678");
    EXPECT_EQ(Or(a.GetDatevCode()), L"12345678");
}

TEST(Orv_ZTAnagrafica, CountryVatAndTaxCode)
{
    Orv_ZTAnagrafica a;
    // The code is upper-cased. A country other than IT leaves the foreign flag at -1 until it is
    // resolved.
    a.SetCountryIso(L"de");
    EXPECT_EQ(Or(a.GetCountryIso()), L"DE");
    EXPECT_EQ(a.GetForeignFlag(), -1);
    a.SetCountryIso(L"  "); // says nothing: kept
    EXPECT_EQ(Or(a.GetCountryIso()), L"DE");
    // IT sets the foreign flag to 0.
    a.SetCountryIso(L"it");
    EXPECT_EQ(Or(a.GetCountryIso()), L"IT");
    EXPECT_EQ(a.GetForeignFlag(), 0);

    a.Clear();
    // An IT prefix moves into the country, and the digits are zero-padded to eleven: 1234567
    // becomes 00001234567.
    a.SetVatNumber(L"IT1234567");
    EXPECT_EQ(Or(a.GetCountryIso()), L"IT");
    EXPECT_EQ(a.GetForeignFlag(), 0);
    EXPECT_EQ(Or(a.GetVatNumber()), L"00001234567");

    a.Clear();
    a.SetCountryIso(L"FR"); // foreign, to be resolved
    // An eleven-digit VAT number turns the foreign country back into IT.
    a.SetVatNumber(L"01234567890");
    EXPECT_EQ(Or(a.GetCountryIso()), L"IT");
    EXPECT_EQ(Or(a.GetVatNumber()), L"01234567890");

    a.Clear();
    // A personal tax code like this one marks a natural person with subject type 1 and foreign
    // flag 0.
    a.SetTaxCode(L"RSSMRA80A01H501U");
    EXPECT_TRUE(a.IsNaturalPerson());
    EXPECT_EQ(a.GetSubjectType(), 1);
    EXPECT_EQ(a.GetForeignFlag(), 0);
    // An eleven-digit tax code is kept as given and clears the natural-person mark.
    a.SetTaxCode(L"01234567890");
    EXPECT_FALSE(a.IsNaturalPerson());
    EXPECT_EQ(Or(a.GetTaxCode()), L"01234567890");
}

TEST(Orv_ZTAnagrafica, DisplayNameBirthDataAndClear)
{
    Orv_ZTAnagrafica a;
    a.SetSurname(L"ROSSI");
    a.SetFirstName(L"MARIO");
    // A null display name is composed as surname, a space, then first name.
    a.SetDisplayName(nullptr);
    EXPECT_EQ(Or(a.GetDisplayName()), L"ROSSI MARIO");
    // With no surname, only the first name is left, with no leading space.
    a.SetSurname(L"");
    a.SetDisplayName(nullptr);
    EXPECT_EQ(Or(a.GetDisplayName()), L"MARIO");
    // Giving the display name directly leaves the subject type at 9.
    a.SetDisplayName(L"Alfa");
    EXPECT_EQ(a.GetSubjectType(), 9);

    // The birth date text depends on the reference date. Born 3/4/2007 against 15/6/2024 gives
    // 03/04/2007, while 3/4/2008 gives null.
    a.ReferenceDate().Set(15, 6, 2024);
    a.BirthDate().Set(3, 4, 2007);
    EXPECT_EQ(Or(a.GetBirthDateText()), L"03/04/2007");
    a.BirthDate().Set(3, 4, 2008);
    EXPECT_EQ(a.GetBirthDateText(), nullptr);

    EXPECT_FALSE(a.OverwriteBirthPlace(L"Bergamo")); // no birthplace yet
    a.SetBirthPlace(L"Pordenone");
    EXPECT_FALSE(a.OverwriteBirthPlace(L"Roma"));     // shorter than 7: ignored
    // Pordenone gave the buffer nine characters, so the longer name is cut to its first nine.
    EXPECT_TRUE(a.OverwriteBirthPlace(L"Casalpusterlengo"));
    EXPECT_EQ(Or(a.BirthPlaceBuffer()), L"Casalpust"); // the storage keeps its size

    a.SetFourCharCode(L"ABCD");
    a.SetWriteHeader(true);
    // Clear resets the birthplace, country, zip, sex and legal form, but keeps the four-character
    // code and the write-header flag set just before.
    a.Clear();
    EXPECT_EQ(a.GetBirthPlace(), nullptr);
    EXPECT_EQ(Or(a.GetCountryIso()), L"IT");
    EXPECT_EQ(Or(a.GetZip()), L"00000");
    EXPECT_EQ(a.GetSex(), L'*');
    EXPECT_EQ(a.GetLegalForm(), -1);
    EXPECT_EQ(Or(a.GetFourCharCode()), L"ABCD"); // kept
    EXPECT_TRUE(a.WriteHeaderOn());
    // The default applies only to the unset sex *, which becomes M.
    a.DefaultSexToMale();
    EXPECT_EQ(a.GetSex(), L'M');
}

TEST(Orv_ZTAnagrafica, LegalFormFromCompanyName)
{
    struct Case {
        const wchar_t *name;
        int form, subject;
    };
    // Each row is a company name with the legal form and subject type it must yield. A name with
    // no known suffix gives form 99 and subject type 9.
    const Case cases[] = {
        {L"Alfa S.r.l.", 2, 6},       {L"Beta s.n.c.", 24, 5},    {L"Gamma Coop. a r.l.", 4, 6},
        {L"Delta S.a.s. di Neri", 25, 5}, {L"Epsilon S.p.A.", 3, 6}, {L"Zeta GmbH", 2, 6},
        {L"Studio Bianchi", 99, 9},
    };
    for (const auto &c : cases) {
        // A fresh object per row, so no earlier legal form can leak into the next row.
        Orv_ZTAnagrafica a;
        a.SetCompanyName(c.name);
        EXPECT_EQ(a.GetLegalForm(), c.form) << c.name;
        EXPECT_EQ(a.GetSubjectType(), c.subject) << c.name;
    }
    Orv_ZTAnagrafica a;
    // LegalFormFromName returns 99 and sets subject type 9 without touching the stored legal form,
    // which stays 7.
    a.SetLegalForm(7);
    EXPECT_EQ(a.LegalFormFromName(), 99); // no company name
    EXPECT_EQ(a.GetSubjectType(), 9);
    EXPECT_EQ(a.GetLegalForm(), 7);
}

TEST(Orv_ZTAnagrafica, ClassifyByTitle)
{
    Orv_ZTAnagrafica a;
    a.SetDisplayName(L"DOTT. MARIO ROSSI");
    EXPECT_EQ(a.ClassifyByTitle(nullptr), 1); // no VAT number: nothing changes
    EXPECT_EQ(a.GetSubjectType(), 9);

    a.SetCountryIso(L"IT");
    a.SetVatNumber(L"01234567890");
    // With a VAT number the title counts: the result is 2 and the subject type follows it. The
    // work text turns each dot and space into ^ (DOTT. becomes DOTT^^), and the whole display name
    // lands in the surname.
    EXPECT_EQ(a.ClassifyByTitle(nullptr), 2);
    EXPECT_EQ(a.WorkText(), L"DOTT^^MARIO^ROSSI");
    EXPECT_EQ(a.GetSubjectType(), 2);
    EXPECT_EQ(Or(a.GetSurname()), L"DOTT. MARIO ROSSI");
    // A name passed in is used instead: it is trimmed and upper-cased to ROSSI^MARIO, and the
    // result is 3.
    EXPECT_EQ(a.ClassifyByTitle(L" rossi mario "), 3);
    EXPECT_EQ(a.WorkText(), L"ROSSI^MARIO");
    EXPECT_EQ(a.GetSubjectType(), 3);
}

TEST(Orv_ZTAnagrafica, SplitFullName)
{
    struct Case {
        const wchar_t *name;
        bool nameFirst;
        std::wstring surname, first;
    };
    // Words are split as surname then first name, or the reverse with nameFirst. DE LUCA stays one
    // surname, and three words give the last two as the first name. One word, or six words, is
    // left whole in the surname, yet SplitFullName still returns true.
    const Case cases[] = {
        {L"ROSSI MARIO", false, L"ROSSI", L"MARIO"},
        {L"ROSSI MARIO", true, L"MARIO", L"ROSSI"},
        {L"DE LUCA MARIO", false, L"DE LUCA", L"MARIO"},
        {L"BIANCHI MARIA ROSA", false, L"BIANCHI", L"MARIA ROSA"},
        {L"ROSSI", false, L"ROSSI", L"<null>"},
        {L"A B C D E F", false, L"A B C D E F", L"<null>"},
    };
    for (const auto &c : cases) {
        Orv_ZTAnagrafica a;
        a.SetNameFirst(c.nameFirst);
        a.SetDisplayName(c.name);
        EXPECT_TRUE(a.SplitFullName());
        EXPECT_EQ(Or(a.GetSurname()), c.surname) << c.name;
        EXPECT_EQ(Or(a.GetFirstName()), c.first) << c.name;
    }
}

TEST(Orv_ZTAnagrafica, StreetsAndHouseNumbers)
{
    struct Case {
        const wchar_t *in;
        std::wstring street, number;
    };
    // A comma, NR or NUM before the number is dropped with it. A bare N leaves its trailing space
    // in the street. A last word that is not a number, or text after a comma, keeps the whole
    // street with no house number.
    const Case cases[] = {
        {L"VIA ROMA, 12", L"VIA ROMA", L"12"},
        {L"VIA ROMA NR 5", L"VIA ROMA", L"5"},
        {L"VIA ROMA NUM 7", L"VIA ROMA", L"7"},
        {L"VIA ROMA N 9", L"VIA ROMA ", L"9"},
        {L"VIA GARIBALDI 15/A", L"VIA GARIBALDI", L"15/A"},
        {L"CORSO ITALIA 3", L"CORSO ITALIA", L"3"},
        {L"PIAZZA DUOMO", L"PIAZZA DUOMO", L"<null>"},
        {L"VIA NAPOLI", L"VIA NAPOLI", L"<null>"},
        {L"VIALE", L"VIALE", L"<null>"},
        {L"VIA ROMA, INTERNO CORTILE B", L"VIA ROMA, INTERNO CORTILE B", L"<null>"},
    };
    for (const auto &c : cases) {
        Orv_ZTAnagrafica a;
        // The split happens only with this switch on, as the plain object below shows.
        a.SetSplitStreet(true);
        a.SetStreet(c.in);
        EXPECT_EQ(Or(a.GetStreet()), c.street) << c.in;
        EXPECT_EQ(Or(a.GetHouseNumber()), c.number) << c.in;
        a.SetStreet(L"VIA VERDI 3"); // a second street of the same client is not split
        EXPECT_EQ(Or(a.GetStreet()), L"VIA VERDI 3");
    }
    Orv_ZTAnagrafica plain;
    plain.SetStreet(L"VIA ROMA, 12");
    EXPECT_EQ(Or(plain.GetStreet()), L"VIA ROMA, 12");
}

TEST(Orv_ZTAnagrafica, CleanTextLeavesOnlyWhatTheRecordAllows)
{
    struct Case {
        std::wstring in, out;
    };
    // Each character the record does not allow becomes exactly one space, so the length never
    // changes.
    const Case cases[] = {
        {L"D\u2019Amico", L"D Amico"},       // not the low byte (0x19)
        {L"Ko\u010Dar", L"Ko ar"},           // U+010D is not CR
        {L"Citt\u00E0;Nord", L"Citt  Nord"}, // accented letters and ';'
        {L"a\tb\r\n", L"a b  "},
        {L"D'Amico & C.", L"D'Amico & C."},
    };
    for (auto c : cases)
        EXPECT_EQ(Orv_ZTAnagrafica::CleanText(c.in), c.out);
}

TEST(Orv_ZTAnagrafica, BlockFileNamesComeFromTheFirstBlocksName)
{
    // The block number is appended to the stem before the extension, padded to two digits (2 gives
    // _02, 101 gives _101). An existing _05 is kept and extended rather than replaced. A dot in a
    // folder name is not taken for the extension.
    EXPECT_EQ(Orv_ZTAnagrafica::BlockFileName("/x/CLIENTI.TXT", 2), "/x/CLIENTI_02.TXT");
    EXPECT_EQ(Orv_ZTAnagrafica::BlockFileName("/x/CLIENTI.TXT", 101), "/x/CLIENTI_101.TXT");
    EXPECT_EQ(Orv_ZTAnagrafica::BlockFileName("/x/CLIENTI_05.TXT", 5), "/x/CLIENTI_05_05.TXT");
    EXPECT_EQ(Orv_ZTAnagrafica::BlockFileName("/x.d/CLIENTI", 3), "/x.d/CLIENTI_03");
}

} // namespace

namespace {

TEST(Orv_ZTAnagrafica, ClassifySubject)
{
    Orv_ZTAnagrafica empty;
    // Nothing to classify: the call returns false and the subject type stays 9.
    EXPECT_FALSE(empty.ClassifySubject());
    EXPECT_EQ(empty.GetSubjectType(), 9);

    Orv_ZTAnagrafica person; // a personal tax code without VAT number: the display name is split
    person.SetDisplayName(L"ROSSI MARIO");
    person.SetTaxCode(L"RSSMRA80A01H501U");
    EXPECT_TRUE(person.ClassifySubject());
    EXPECT_EQ(person.GetSubjectType(), 1);
    EXPECT_EQ(Or(person.GetSurname()), L"ROSSI");
    EXPECT_EQ(Or(person.GetFirstName()), L"MARIO");

    Orv_ZTAnagrafica professional; // with a VAT number: classified by title
    professional.SetDisplayName(L"ARCH. BIANCHI LUCA");
    professional.SetTaxCode(L"BNCLCU70A01F205X");
    professional.SetVatNumber(L"01234567890");
    EXPECT_TRUE(professional.ClassifySubject());
    EXPECT_EQ(professional.GetSubjectType(), 2);

    Orv_ZTAnagrafica company;
    company.SetCompanyName(L"Alfa S.r.l.");
    company.SetTaxCode(L"01234567890");
    // The company name gives legal form 2 and subject type 6, as in the legal-form table.
    EXPECT_TRUE(company.ClassifySubject());
    EXPECT_EQ(company.GetLegalForm(), 2);
    EXPECT_EQ(company.GetSubjectType(), 6);

    Orv_ZTAnagrafica unnamed; // no company name: the composed display name becomes it
    unnamed.SetSurname(L"VERDI");
    unnamed.SetFirstName(L"ANNA");
    unnamed.SetTaxCode(L"01234567890");
    EXPECT_TRUE(unnamed.ClassifySubject());
    EXPECT_EQ(Or(unnamed.GetCompanyName()), L"VERDI ANNA");
    // The composed name has no legal-form suffix, so it gives 99 and subject type 9.
    EXPECT_EQ(unnamed.GetLegalForm(), 99);
    EXPECT_EQ(unnamed.GetSubjectType(), 9);
}

} // namespace
