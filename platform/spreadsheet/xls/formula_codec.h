#pragma once
// BIFF8 parsed formulas (rgce token arrays): walking them, rendering them as
// A1 formula text, turning shared-formula tokens into a cell's own, and
// compiling the program's formulas (postfix tokens of the formula parser)
// into tokens.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <span>
#include <string>
#include <vector>

namespace spreadsheet::formula {
struct Token;
}

namespace spreadsheet::xls {

class CodePage;

struct FormulaContext {
    std::uint32_t row = 0, col = 0;               // the cell the formula belongs to
    const std::vector<std::string>* sheetByXti = nullptr;  // EXTERNSHEET index -> sheet name ("" unknown)
};

// The A1 text (without '=') of a token array; false for a malformed array or
// one that is no cell formula of its own. exact is false when the text holds
// stand-ins (_NAMEn, _Fn(...), _ARRAY, _SHEETn!) for what it cannot spell: such
// a text still carries every cell reference, so a structural edit that moves
// them is noticed, but it cannot be compiled back.
bool RenderFormula(std::span<const std::byte> rgce, const FormulaContext& where, std::string& text, bool& exact);

// A shared formula's tokens made into the tokens of the cell at (row, col):
// relative references become plain references. Fails with an XlsError on a
// malformed token array.
std::vector<std::byte> MaterializeShared(std::span<const std::byte> rgce, std::uint32_t row, std::uint32_t col);

// True when the tokens refer outside the sheet's own cells (other sheets,
// names, external books): such tokens depend on the book's link tables.
bool UsesLinkTables(std::span<const std::byte> rgce);

// Checks that every token is whole; false for a malformed array.
bool WalkableFormula(std::span<const std::byte> rgce);

// The tokens of a loaded formula made to fit its text after a structural edit
// moved its references: templateText is the text the tokens were rendered as,
// newText the text now. Only references may differ between the two (same
// operators, functions and constants, references in the same order);
// otherwise, or when a reference no longer fits, nothing is returned.
std::optional<std::vector<std::byte>> RetargetFormula(std::span<const std::byte> rgce, std::string_view templateText,
                                                      std::string_view newText);

// An Excel 5.0/95 token array made into BIFF8 tokens, when every token is
// one both formats spell alike but for layout: references and areas of the
// sheet itself, numbers, texts, booleans, errors, arithmetic and comparison
// operators, parentheses, functions. Anything else (names, other sheets,
// shared and array formulas, reference operators) gives nothing.
std::optional<std::vector<std::byte>> TokensFromBiff5(std::span<const std::byte> rgce, const CodePage& codePage);

// Compiles postfix tokens of the formula parser into BIFF8 tokens.
std::vector<std::byte> CompileFormula(const std::vector<formula::Token>& postfix);

}  // namespace spreadsheet::xls
