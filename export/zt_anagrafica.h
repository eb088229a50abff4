#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/descriptor.h"
#include "framework/fastobject.h"
#include "framework/orvdate.h"

class OrvHyperTrack;
class OrvDBUtils;
class OrvLogFile;

// Where the export's warnings go (the run's annotation log): a line and its severity
// (1 warning).
using OrvLogWriter = std::function<void(const std::wstring &line, int severity)>;

// Where an export shows its progress; the window supplies a progress bar.
class OrvProgressBar {
public:
    virtual ~OrvProgressBar() = default;
    virtual void SetPosition(int position) = 0;
    virtual int Position() const = 0;
    virtual void SetMaximum(int maximum) = 0;
    virtual int Maximum() const = 0;
    virtual void Repaint() = 0;
};

// Where an export appends its message lines; the window supplies its message memo.
class OrvMessageMemo {
public:
    virtual ~OrvMessageMemo() = default;
    virtual void AddLine(const std::wstring &line) = 0;
};

// The master data of one client on its way from a database row to one record "ANAGRAF" of a
// delimited export file, with the settings and collaborators of the export.
//
// Texts are wide; a member "up to n characters" holds at most n characters (setters cut or
// ignore longer texts as each says, and WriteRecord says it in the log). Getters documented
// "null when empty" return nullptr for an empty text; their pointers stay valid until the
// member changes.
class Orv_ZTAnagrafica : public OrvFastObject {
public:
    Orv_ZTAnagrafica();
    ~Orv_ZTAnagrafica() override;
    Orv_ZTAnagrafica(const Orv_ZTAnagrafica &) = delete;
    Orv_ZTAnagrafica &operator=(const Orv_ZTAnagrafica &) = delete;

    const char *ErrorText(uint32_t code) const override;
    const wchar_t *ErrorTextW(uint32_t code) const override;

    virtual void SetWriteHeader(bool on);
    virtual void SetSpareFlag(bool on);
    virtual bool GetSpareFlag() const;
    virtual void SetSplitStreet(bool on);
    virtual bool GetSplitStreet() const;
    virtual void SetNaturalPerson(bool on);
    virtual void SetSpareSwitch(int value);
    virtual int GetSpareSwitch() const;
    virtual void SetSplitFullName(bool on);
    virtual void SetNameFirst(bool on);
    virtual bool IsNaturalPerson() const;
    virtual void SetSpareTextRef(const wchar_t *text);
    virtual const wchar_t *GetSpareTextRef() const;
    virtual void SetSubjectType(int type);
    virtual int GetSubjectType() const;
    virtual void SetCivilStatus(int status);
    virtual int GetCivilStatus() const;
    virtual void SetLegalForm(int form);
    virtual int GetLegalForm() const;
    virtual void SetSurname(const wchar_t *text);
    virtual const wchar_t *GetSurname() const;
    virtual void SetFirstName(const wchar_t *text);
    virtual const wchar_t *GetFirstName() const;
    virtual void SetCompanyName(const wchar_t *text);
    virtual const wchar_t *GetCompanyName() const;
    virtual const wchar_t *GetDisplayName() const;
    virtual void DefaultSexToMale();
    virtual wchar_t GetSex() const;
    // "GG/MM/AAAA" when the birth year is more than 16 below the reference year, else null.
    virtual const wchar_t *GetBirthDateText();
    virtual void SetBirthPlace(const wchar_t *text);
    virtual const wchar_t *GetBirthPlace() const;
    // A text of 7 or more characters replaces the birthplace within its present length (a
    // longer text is cut to it); shorter texts, or no birthplace yet, leave it alone.
    virtual bool OverwriteBirthPlace(const wchar_t *text);
    virtual const wchar_t *BirthPlaceBuffer() const;
    virtual void SetBirthZip(const wchar_t *text);
    virtual const wchar_t *GetBirthZip() const;
    virtual void SetBirthProvince(const wchar_t *text);
    virtual const wchar_t *GetBirthProvince() const;
    virtual void SetFourCharCode(const wchar_t *text);
    virtual const wchar_t *GetFourCharCode() const;
    virtual void SetTaxCode(const wchar_t *text);
    virtual const wchar_t *GetTaxCode() const;
    virtual void SetVatNumber(const wchar_t *text);
    virtual const wchar_t *GetVatNumber() const;
    virtual void SetStreet(const wchar_t *text);
    virtual const wchar_t *GetStreet() const;
    virtual void SetHouseNumber(const wchar_t *text);
    virtual const wchar_t *GetHouseNumber() const;
    virtual void SetZip(const wchar_t *text);
    virtual const wchar_t *GetZip() const;
    virtual void SetTown(const wchar_t *text);
    virtual const wchar_t *GetTown() const;
    virtual void SetSpareText(const wchar_t *text);
    virtual const wchar_t *GetSpareText() const;
    virtual void SetSixCharCode(const wchar_t *text);
    virtual const wchar_t *GetSixCharCode() const;
    virtual void SetProvince(const wchar_t *text);
    virtual const wchar_t *GetProvince() const;
    virtual void SetCountryIso(const wchar_t *text);
    virtual void SetCountryName(const wchar_t *text);
    virtual const wchar_t *GetCountryIso() const;
    virtual const wchar_t *GetCountryName() const;
    virtual void SetExtraText1(const wchar_t *text);
    virtual const wchar_t *GetExtraText1() const;
    virtual void SetExtraText2(const wchar_t *text);
    virtual const wchar_t *GetExtraText2() const;
    virtual void AttachDatabase(OrvDBUtils *database);
    virtual void SpareHook();
    virtual void OnRecordWritten();
    virtual void Clear();
    virtual int SpareCount() const;
    virtual int ClassifyByTitle(const wchar_t *text);
    virtual bool ClassifySubject();
    virtual void SpareAction();
    virtual void LoadRow(int slot);
    virtual bool Export(const char *text, bool byTable);
    // True when the export ran to its end, refused clients and all (RefusedCount() tells how
    // many); the log then gets a closing line with the written and the refused ones.
    virtual bool ExportW(const wchar_t *text, bool byTable);
    virtual bool WriteHeader();

    void SetForeignFlag(int flag);
    int GetForeignFlag() const { return foreign_; }
    void SetTableName(const wchar_t *name);
    const wchar_t *GetTableName() const { return tableName_ ? tableName_->c_str() : nullptr; }
    void SetDatevCode(const wchar_t *text);
    const wchar_t *GetDatevCode() const { return datev_.c_str(); }
    // With a text: the display name (cut to 80) and subject type 9. With null: composed
    // from surname and first name.
    void SetDisplayName(const wchar_t *text);

    // Derivations.
    int LegalFormFromName();
    bool SplitFullName();
    bool SplitStreetNumber(std::wstring &work, std::wstring &houseNumber);
    void LookUpCountry();
    void SetUnknownCountry();

    // Export.
    static std::wstring &CleanText(std::wstring &text);
    // True when the client was written. First a "(W)" line in the log for every value a setter
    // cut, replaced or left out since the client was cleared (said once). A client with a value
    // longer than its field, whose tax code or VAT number did not fit its member, or whose
    // country code came as a text of more than 6 characters, is not written: a "(W)" line names
    // the field, RecordRefused() tells, and an export goes on with the next client.
    virtual bool WriteRecord();
    bool RecordRefused() const { return refused_; }
    // The clients the last export refused (see WriteRecord); its result says only whether it
    // ran to its end.
    int RefusedCount() const { return refusedCount_; }
    bool OpenBlockFile(int block);
    // The name of block n (from 2 on) of an export whose first block is baseName: "_%.2d" and
    // the number before the extension (at the end of a name without one).
    static std::string BlockFileName(const std::string &baseName, int block);

    // Settings and collaborators (not owned).
    void SetOutputFile(OrvHyperTrack *file) { output_ = file; }
    OrvHyperTrack *OutputFile() const { return output_; }
    // The run's annotation log (not owned; null detaches it): the country warnings go there.
    void SetLog(OrvLogFile *log);
    void SetLogWriter(OrvLogWriter writer) { log_ = std::move(writer); }
    void SetProgressBar(OrvProgressBar *bar) { progress_ = bar; }
    void SetMessageMemo(OrvMessageMemo *memo) { memo_ = memo; }
    void SetBlockSize(int rows) { blockSize_ = rows; }
    int BlockSize() const { return blockSize_; }
    // The slot through which the export reads its rows; the country lookup runs in a slot of
    // its own (SetLookupSlot), never in the export's.
    void SetQuerySlot(int slot) { querySlot_ = slot; }
    int QuerySlot() const { return querySlot_; }
    void SetLookupSlot(int slot) { lookupSlot_ = slot; }
    int LookupSlot() const { return lookupSlot_; }
    OrvDate &BirthDate() { return birthDate_; }
    OrvDate &ReferenceDate() { return referenceDate_; }
    bool WriteHeaderOn() const { return writeHeader_; }
    const std::wstring &WorkText() const { return work_; }
    const std::wstring &HouseNumberPart() const { return housePart_; }

    // The layout of the record "ANAGRAF", field names "AZT_...", in the order of the line.
    static OrvRecordDescriptor AnagrafLayout();
    // A delimited output file, CR LF lines, with the record "ANAGRAF" declared.
    static std::unique_ptr<OrvHyperTrack> MakeOutputFile();

private:
    void Warn(const std::wstring &line);
    // A "(W)" line about the client: "(W) Soggetto=<subject> - " and what.
    void WarnAboutSubject(const std::wstring &what);
    void Inform(const std::wstring &line);
    void Message(const std::wstring &line);
    // "Campo <field>: <length> caratteri, il campo ne contiene <capacity> => <outcome>".
    static std::wstring FieldLine(std::wstring_view field, size_t length, size_t capacity,
                                  std::wstring_view outcome);
    // Keeps, for WriteRecord to say under the client's name (which may come later than the
    // value), what a setter did to a value that did not fit.
    void Remark(const wchar_t *field, size_t length, size_t capacity, std::wstring_view outcome);
    // The text cut to n characters, remarked when that cut it.
    std::wstring CutRemarked(const wchar_t *text, size_t n, const wchar_t *field);
    // A tax code or VAT number: its first 20 characters; a longer text leaves the line that
    // refuses the client in refusal, a text that fits empties it.
    static void StoreCode(std::wstring &code, std::wstring &refusal, const wchar_t *field, std::wstring_view text);
    bool CheckSourceColumns(int slot);
    std::wstring VatPrefixedForForeign() const;
    // Who a log line is about: the tax code, else the VAT number, the display name, the company
    // name or the surname.
    std::wstring Subject() const;
    int64_t VatNumericValue() const;

    bool writeHeader_ = false;
    bool splitFullName_ = false;
    bool fullNameSplitDone_ = false;
    bool nameFirst_ = false;
    bool splitStreet_ = false;
    bool streetSplitDone_ = false;
    bool naturalPerson_ = false;
    bool spareSwitch_ = false;
    bool spareFlag_ = false;
    uint32_t spareNumber_ = 0;
    const wchar_t *spareTextRef_ = nullptr;
    int subjectType_ = -1;
    int civilStatus_ = -1;
    int legalForm_ = -1;
    int foreign_ = 0;
    int blockSize_ = 0;
    std::wstring datev_;
    std::wstring surname_;
    std::wstring firstName_;
    std::wstring companyName_;
    std::wstring displayName_;
    std::unique_ptr<std::wstring> extra1_;
    std::unique_ptr<std::wstring> extra2_;
    wchar_t sex_ = L'*';
    OrvDate birthDate_;
    OrvDate furtherDate_;
    OrvDate referenceDate_;
    std::unique_ptr<std::wstring> birthPlace_;
    std::wstring birthZip_ = L"00000";
    std::wstring birthProvince_;
    std::wstring fourCharCode_;
    std::wstring street_;
    std::wstring houseNumber_;
    std::wstring town_;
    std::unique_ptr<std::wstring> spareText_;
    std::wstring zip_ = L"00000";
    std::wstring province_;
    std::wstring countryIso_ = L"IT";
    std::wstring sixCharCode_;
    std::wstring taxCode_;
    std::wstring vatNumber_;
    std::unique_ptr<std::wstring> countryName_;
    std::wstring work_;
    std::wstring housePart_;
    std::unique_ptr<std::wstring> tableName_;
    OrvHyperTrack *output_ = nullptr;
    OrvLogWriter log_;
    OrvProgressBar *progress_ = nullptr;
    OrvMessageMemo *memo_ = nullptr;
    OrvDBUtils *database_ = nullptr;
    int querySlot_ = 0;
    int lookupSlot_ = -1;
    std::wstring birthDateText_;
    std::string blockBase_;
    bool refused_ = false;
    int refusedCount_ = 0;
    std::vector<std::wstring> remarks_;
    std::wstring taxCodeRefusal_;
    std::wstring vatNumberRefusal_;
    std::wstring countryRefusal_;
};
