#pragma once
#include <string>

#include "export/zt_movimento.h"
#include "framework/logfile.h"

// An annotation log that decorates warning and error lines with the data of an accounting
// movement: "(W) Mov.Orig.N. 7: <text> [DD=..|N...|IMP=...|...]". Without a movement, for
// information lines and for texts that already begin with "(", lines are written plain.
class OrvLogDatev : public OrvLogFile {
public:
    // The movement is not owned; nullptr means no decoration.
    OrvLogDatev(int recordLength, int openMode, Orv_ZTMovimento *movement);
    ~OrvLogDatev() override = default;

    void WriteChars(const char *text, int severity) override;
    void WriteWideChars(const wchar_t *text, int severity) override;
    void WriteString(const std::wstring &text, int severity) override;
    void WriteAnsiString(const std::string &text, int severity) override;

    void SetMovement(Orv_ZTMovimento *movement) { movement_ = movement; }
    Orv_ZTMovimento *Movement() const { return movement_; }
    // The last decorated line.
    const std::wstring &DecoratedLine() const { return decorated_; }

private:
    bool Decorates(std::wstring_view text, int severity) const;
    void WriteDecorated(std::wstring_view text, int severity);

    Orv_ZTMovimento *movement_ = nullptr;
    std::wstring work_;
    std::wstring decorated_;
};
