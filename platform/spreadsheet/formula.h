#pragma once
// Formulas the program stores: cell references (A1, $A$1), ranges (A1:B9), numbers, + - * /,
// unary minus and plus, parentheses, SUM(...) and INT(...). Anything else is refused with an error
// text, so nothing is ever written half-compiled.
//
// `Compile` gives the formula in postfix order, the order BIFF formula tokens use, so the .xls
// writer maps each token to one ptg (Number -> ptgNum or ptgInt, Ref -> ptgRef, Area -> ptgArea,
// Add/Sub/Mul/Div -> ptgAdd/ptgSub/ptgMul/ptgDiv, Negate -> ptgUminus, Plus -> ptgUplus,
// Paren -> ptgParen, Sum -> ptgFuncVar(SUM, argc), Int -> ptgFunc(INT)). `Render` writes the
// canonical text that the .xlsx writer stores in <f>.
//
// `ShiftReferences` moves the references of any formula text (also ones we cannot compile, from
// loaded files) after columns were inserted or rows removed.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::formula {

struct CellRef {
    uint32_t row = 0, col = 0;   // 0-based
    bool rowAbsolute = false, colAbsolute = false;
};

enum class TokenKind : uint8_t { Number, Ref, Area, Add, Sub, Mul, Div, Negate, Plus, Paren, Sum, Int };

struct Token {
    TokenKind kind = TokenKind::Number;
    double number = 0;   // Number
    CellRef first;       // Ref, Area
    CellRef last;        // Area
    uint16_t argc = 0;   // Sum: number of arguments (Int has 1)
};

// Text with or without a leading '='. False with an Italian error text when refused.
bool Compile(std::string_view text, std::vector<Token> &postfix, std::string &error);
// Text without '=' from a postfix token list made by Compile.
std::string Render(const std::vector<Token> &postfix);

// What a structural edit did to a sheet's grid.
struct Shift {
    enum class Axis : uint8_t { Columns, Rows } axis = Axis::Columns;
    uint32_t at = 0;      // first inserted column / first removed row
    uint32_t count = 0;   // how many were inserted / removed
    bool removal = false; // rows removed (references into them become #REF!)
};

// Moves the references in `text` that point into the edited sheet. `sameSheet` says the formula
// lives on the edited sheet (so unqualified references move); `sheetName` is the edited sheet's
// name, whose qualified references ('Name'!A1 or Name!A1) move from any sheet. Strings in quotes
// are left alone. Returns true when the text changed.
bool ShiftReferences(std::string &text, const Shift &shift, bool sameSheet, std::string_view sheetName);

} // namespace spreadsheet::formula
