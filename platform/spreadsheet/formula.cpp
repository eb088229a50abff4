/*
 * Compiles a small formula language into postfix tokens, turns such tokens back into text, and
 * rewrites the cell references in any formula text after rows or columns move. Compile runs a
 * recursive-descent Parser that appends each operand before the operator that uses it and stops at
 * the first error with an Italian message. Render replays the tokens on a string stack.
 * ShiftReferences does not use the Parser: it scans text character by character, skipping strings,
 * brackets and numbers, and passes each reference-shaped word through shiftRefText and movePoint.
 */
#include "platform/spreadsheet/formula.h"

#include <charconv>
#include <cmath>
#include <functional>

#include "platform/spreadsheet/model.h"

namespace spreadsheet::formula {

namespace {

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isNameChar(char c) { return isLetter(c) || isDigit(c) || c == '_' || c == '.' || c == '$'; }

// "$B$12" -> reference; false when not a reference within the grid.
bool parseRef(std::string_view s, CellRef &ref)
{
    // The $ marks are stripped and kept as flags, and the $-free text goes to ParseCellName.
    // "$B$12" gives plain "B12" with both flags set, while a $ anywhere else, as in "B1$2",
    // refuses the word.
    size_t i = 0;
    ref.colAbsolute = i < s.size() && s[i] == '$';
    if (ref.colAbsolute)
        ++i;
    size_t letters = i;
    while (letters < s.size() && isLetter(s[letters]))
        ++letters;
    size_t dollar = letters;
    ref.rowAbsolute = dollar < s.size() && s[dollar] == '$';
    std::string plain(s.substr(i, letters - i));
    plain += s.substr(ref.rowAbsolute ? dollar + 1 : dollar);
    if (plain.empty() || plain.find('$') != std::string::npos)
        return false;
    return ParseCellName(plain, ref.row, ref.col);
}

std::string refText(const CellRef &r)
{
    std::string s;
    if (r.colAbsolute)
        s += '$';
    s += ColumnName(r.col);
    if (r.rowAbsolute)
        s += '$';
    // Rows are held 0-based and written 1-based; widening first keeps the +1 from wrapping.
    s += std::to_string(static_cast<uint64_t>(r.row) + 1);
    return s;
}

std::string numberText(double v)
{
    char buf[64];
    // to_chars without a format gives the shortest text that reads back to the same double, e.g.
    // 2.5 as "2.5".
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// The grammar, from lowest precedence: an expression is terms joined by + or -, a term is unaries
// joined by * or /, a unary is a sign before a unary or a primary, and a primary is a
// parenthesised expression, a number, a function call or a reference. Each rule emits its operator
// after its operands, so "1+2*3" yields 1 2 3 Mul Add.
class Parser {
public:
    Parser(std::string_view text, std::vector<Token> &out, std::string &error)
        : s_(text), out_(out), error_(error) {}

    bool Run()
    {
        skipBlanks();
        // The '=' is optional; after the expression only blanks may remain, otherwise the whole
        // formula is refused.
        if (pos_ < s_.size() && s_[pos_] == '=')
            ++pos_;
        if (!expression())
            return false;
        skipBlanks();
        if (pos_ != s_.size())
            return fail("carattere inatteso");
        return true;
    }

private:
    bool fail(const char *what)
    {
        // The position is reported 1-based. Each failure overwrites error_, which is why the SUM
        // branch of function saves and restores it around a trial parse.
        error_ = "Formula non ammessa \"" + std::string(s_) + "\": " + what + " alla posizione " +
                 std::to_string(pos_ + 1);
        return false;
    }
    void skipBlanks()
    {
        while (pos_ < s_.size() && s_[pos_] == ' ')
            ++pos_;
    }
    bool peek(char c)
    {
        skipBlanks();
        return pos_ < s_.size() && s_[pos_] == c;
    }
    bool guard()
    {
        // depth_ counts open expression and sign levels; past 100, the formula is refused, which
        // bounds the recursion.
        if (++depth_ > 100)
            return fail("troppi livelli di parentesi");
        return true;
    }

    bool expression()
    {
        if (!guard() || !term())
            return false;
        while (peek('+') || peek('-')) {
            char op = s_[pos_++];
            if (!term())
                return false;
            push(op == '+' ? TokenKind::Add : TokenKind::Sub);
        }
        --depth_;
        return true;
    }
    bool term()
    {
        if (!unary())
            return false;
        while (peek('*') || peek('/')) {
            char op = s_[pos_++];
            if (!unary())
                return false;
            push(op == '*' ? TokenKind::Mul : TokenKind::Div);
        }
        return true;
    }
    bool unary()
    {
        if (peek('-') || peek('+')) {
            char op = s_[pos_++];
            // A run of signs recurses here without passing through expression, so it needs its own
            // guard; "--1" yields 1 Negate Negate.
            if (!guard() || !unary())
                return false;
            --depth_;
            push(op == '-' ? TokenKind::Negate : TokenKind::Plus);
            return true;
        }
        return primary(false);
    }
    bool primary(bool rangeAllowed)
    {
        skipBlanks();
        if (pos_ >= s_.size())
            return fail("formula incompleta");
        char c = s_[pos_];
        if (c == '(') {
            ++pos_;
            if (!expression())
                return false;
            if (!peek(')'))
                return fail("manca la parentesi chiusa");
            ++pos_;
            push(TokenKind::Paren);
            return true;
        }
        if (isDigit(c) || c == '.')
            return number();
        if (isLetter(c) || c == '$') {
            size_t start = pos_;
            // A word may hold letters, digits, '_', '.' and '$'. If '(' follows, it is taken as a
            // function name; otherwise it must be a cell reference.
            while (pos_ < s_.size() && isNameChar(s_[pos_]))
                ++pos_;
            std::string_view word = s_.substr(start, pos_ - start);
            if (peek('('))
                return function(word);
            Token t;
            if (!parseRef(word, t.first)) {
                pos_ = start;
                return fail("riferimento o nome non ammesso");
            }
            if (peek(':')) {
                if (!rangeAllowed)
                    return fail("intervallo ammesso solo dentro SUM");
                ++pos_;
                skipBlanks();
                size_t s2 = pos_;
                while (pos_ < s_.size() && isNameChar(s_[pos_]))
                    ++pos_;
                if (!parseRef(s_.substr(s2, pos_ - s2), t.last)) {
                    pos_ = s2;
                    return fail("intervallo non valido");
                }
                t.kind = TokenKind::Area;
            } else {
                t.kind = TokenKind::Ref;
            }
            out_.push_back(t);
            return true;
        }
        return fail("carattere inatteso");
    }
    bool number()
    {
        size_t start = pos_;
        while (pos_ < s_.size() && (isDigit(s_[pos_]) || s_[pos_] == '.'))
            ++pos_;
        // An exponent is taken only when a digit follows its optional sign. In "2e" the e is left
        // behind, and Run then refuses it as an unexpected character.
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            size_t save = pos_++;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-'))
                ++pos_;
            if (pos_ >= s_.size() || !isDigit(s_[pos_]))
                pos_ = save;
            while (pos_ < s_.size() && isDigit(s_[pos_]))
                ++pos_;
        }
        Token t;
        t.kind = TokenKind::Number;
        auto res = std::from_chars(s_.data() + start, s_.data() + pos_, t.number);
        // The scan accepts any run of digits and dots, so from_chars must consume all of it.
        // "1.2.3" stops after "1.2" and is refused, as are values out of range or not finite.
        if (res.ec != std::errc() || res.ptr != s_.data() + pos_ || !std::isfinite(t.number)) {
            pos_ = start;
            return fail("numero non valido");
        }
        out_.push_back(t);
        return true;
    }
    bool function(std::string_view name)
    {
        std::string upper;
        for (char c : name)
            upper += static_cast<char>(isLetter(c) ? (c & ~0x20) : c);
        bool sum = upper == "SUM", isInt = upper == "INT";
        if (!sum && !isInt)
            return fail("funzione non ammessa");
        ++pos_;  // '('
        uint16_t argc = 0;
        if (peek(')'))
            return fail("argomento mancante");
        for (;;) {
            if (sum) {
                // A SUM argument is a range or an expression.
                size_t save = pos_;
                size_t mark = out_.size();
                std::string keep = error_;
                if (!(primary(true) && (peek(',') || peek(')')) && out_.size() == mark + 1 &&
                      out_.back().kind == TokenKind::Area)) {
                    pos_ = save;
                    out_.resize(mark);
                    error_ = keep;
                    if (!expression())
                        return false;
                }
            } else if (!expression()) {
                return false;
            }
            ++argc;
            if (peek(',')) {
                if (isInt)
                    return fail("INT vuole un solo argomento");
                ++pos_;
                continue;
            }
            if (!peek(')'))
                return fail("manca la parentesi chiusa");
            ++pos_;
            break;
        }
        if (argc > 30)
            return fail("troppi argomenti");
        Token t;
        t.kind = sum ? TokenKind::Sum : TokenKind::Int;
        t.argc = argc;
        out_.push_back(t);
        return true;
    }
    void push(TokenKind k)
    {
        Token t;
        t.kind = k;
        out_.push_back(t);
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
    std::vector<Token> &out_;
    std::string &error_;
};

} // namespace

bool Compile(std::string_view text, std::vector<Token> &postfix, std::string &error)
{
    std::vector<Token> out;
    Parser p(text, out, error);
    if (!p.Run())
        return false;
    // The output list is filled locally and moved only on success, so postfix keeps its old
    // contents after a refusal.
    postfix = std::move(out);
    return true;
}

std::string Render(const std::vector<Token> &postfix)
{
    std::vector<std::string> stack;
    auto pop = [&stack]() {
        if (stack.empty())
            return std::string();
        std::string s = std::move(stack.back());
        stack.pop_back();
        return s;
    };
    for (const Token &t : postfix) {
        switch (t.kind) {
        case TokenKind::Number: stack.push_back(numberText(t.number)); break;
        case TokenKind::Ref: stack.push_back(refText(t.first)); break;
        case TokenKind::Area: stack.push_back(refText(t.first) + ":" + refText(t.last)); break;
        case TokenKind::Add:
        case TokenKind::Sub:
        case TokenKind::Mul:
        case TokenKind::Div: {
            // The right operand is on top, so it is popped first. No parentheses are added here;
            // only Paren tokens produce them, so 1 2 3 Mul Add renders as "1+2*3".
            std::string b = pop(), a = pop();
            const char *op = t.kind == TokenKind::Add ? "+" : t.kind == TokenKind::Sub ? "-"
                           : t.kind == TokenKind::Mul ? "*" : "/";
            stack.push_back(a + op + b);
            break;
        }
        case TokenKind::Negate: stack.push_back('-' + pop()); break;
        case TokenKind::Plus: stack.push_back('+' + pop()); break;
        case TokenKind::Paren: stack.push_back('(' + pop() + ')'); break;
        case TokenKind::Sum:
        case TokenKind::Int: {
            std::vector<std::string> args(t.argc);
            // Arguments come off the stack last one first, so they are stored from the end back to
            // keep their written order.
            for (size_t i = t.argc; i-- > 0;)
                args[i] = pop();
            std::string s = t.kind == TokenKind::Sum ? "SUM(" : "INT(";
            for (size_t i = 0; i < args.size(); ++i)
                s += (i ? "," : "") + args[i];
            stack.push_back(s + ")");
            break;
        }
        }
    }
    return pop();
}

// ---- Reference shifting ------------------------------------------------------------------------

namespace {

// New position of one row/column coordinate; false when it falls into removed rows.
bool movePoint(uint32_t &v, const Shift &s)
{
    // An insertion moves each coordinate at or after at by count, and fails only when the result
    // leaves the grid.
    if (!s.removal) {
        if (v >= s.at)
            v += s.count;
        return v < (s.axis == Shift::Axis::Columns ? kMaxColumns : kMaxRows);
    }
    // On removal, with at 3 and count 2, coordinates 3 and 4 are gone, 2 stays and 5 becomes 3.
    if (v < s.at)
        return true;
    if (v >= s.at + s.count) {
        v -= s.count;
        return true;
    }
    return false;
}

// Shifts "A1" or "A1:B2" (with $ marks) in place; "#REF!" when it no longer exists.
std::string shiftRefText(std::string_view a, std::string_view b, const Shift &s)
{
    CellRef r1, r2;
    // The parse results go unchecked because ShiftReferences passes only words that looksLikeRef
    // accepted.
    parseRef(a, r1);
    bool area = !b.empty();
    if (area)
        parseRef(b, r2);
    // coord returns the coordinate on the edited axis by reference, so movePoint changes r1 or r2
    // directly; the other axis is left as it is.
    auto coord = [&s](CellRef &r) -> uint32_t & { return s.axis == Shift::Axis::Columns ? r.col : r.row; };
    if (!area) {
        if (!movePoint(coord(r1), s))
            return "#REF!";
        return refText(r1);
    }
    uint32_t &lo = coord(r1), &hi = coord(r2);
    if (!s.removal) {
        movePoint(lo, s);
        if (!movePoint(hi, s))
            return "#REF!";
    } else {
        // The ends are put in order first, so a range written backwards is handled the same way. A
        // range wholly inside the removed rows becomes #REF!; otherwise an end inside them is
        // clipped to the nearest kept row. With at 3 and count 4, A2:A9 becomes A2:A5 and A5:A9
        // becomes A4:A5. s.at - 1 cannot wrap: with at 0, a high end inside the removed rows puts
        // the whole range inside.
        uint32_t l = lo, h = hi;
        if (l > h)
            std::swap(l, h);
        uint32_t end = s.at + s.count;  // one past the removed rows
        if (l >= s.at && h < end)
            return "#REF!";
        l = l < s.at ? l : (l >= end ? l - s.count : s.at);
        h = h < s.at ? h : (h >= end ? h - s.count : s.at - 1);
        bool swapped = lo > hi;
        lo = swapped ? h : l;
        hi = swapped ? l : h;
    }
    return refText(r1) + ":" + refText(r2);
}

bool looksLikeRef(std::string_view w)
{
    CellRef r;
    return parseRef(w, r);
}

} // namespace

bool ShiftReferences(std::string &text, const Shift &shift, bool sameSheet, std::string_view sheetName)
{
    std::string out;
    out.reserve(text.size() + 8);
    bool changed = false;
    size_t i = 0, n = text.size();
    // Sheet names compare ignoring the case of ASCII letters only.
    auto sameName = [&](std::string_view name) {
        if (name.size() != sheetName.size())
            return false;
        for (size_t k = 0; k < name.size(); ++k) {
            char a = name[k], b = sheetName[k];
            if (isLetter(a))
                a = static_cast<char>(a & ~0x20);
            if (isLetter(b))
                b = static_cast<char>(b & ~0x20);
            if (a != b)
                return false;
        }
        return true;
    };
    // Reads a reference or a range at i when there is one; appends it, shifted when `move`.
    auto reference = [&](bool move) {
        size_t s1 = i;
        while (i < n && isNameChar(text[i]))
            ++i;
        std::string_view w1(text.data() + s1, i - s1);
        // A word that is not a cell reference, or is followed by '(' and so names a function, is
        // copied unchanged.
        if (!looksLikeRef(w1) || (i < n && text[i] == '(')) {
            out.append(w1);
            return;
        }
        std::string_view w2;
        // A second reference after ':' joins the first to form a range. When it does not look like
        // a reference, only the first word is handled here, and the colon and the rest are copied
        // by the main loop.
        if (i + 1 < n && text[i] == ':' && (isLetter(text[i + 1]) || text[i + 1] == '$')) {
            size_t s2 = i + 1, e2 = s2;
            while (e2 < n && isNameChar(text[e2]))
                ++e2;
            std::string_view cand(text.data() + s2, e2 - s2);
            if (looksLikeRef(cand)) {
                w2 = cand;
                i = e2;
            }
        }
        std::string original(text.data() + s1, i - s1);
        if (!move) {
            out += original;
            return;
        }
        std::string moved = shiftRefText(w1, w2, shift);
        if (moved != original)
            changed = true;
        out += moved;
    };
    while (i < n) {
        char c = text[i];
        if (c == '"') {  // string literal, "" inside
            size_t j = i + 1;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unclosed literal runs to the end of the text and is copied whole.
            j = std::min(j + 1, n);
            out.append(text, i, j - i);
            i = j;
        } else if (c == '[') {  // structured or external reference: left alone
            size_t j = text.find(']', i);
            j = j == std::string::npos ? n : j + 1;
            out.append(text, i, j - i);
            i = j;
        } else if (c == '\'') {  // quoted sheet name
            size_t j = i + 1;
            // name collects the sheet name with each doubled quote made single, for comparison;
            // the raw quoted text is what gets copied.
            std::string name;
            while (j < n) {
                if (text[j] == '\'') {
                    if (j + 1 < n && text[j + 1] == '\'') {
                        name += '\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += text[j++];
            }
            j = std::min(j + 1, n);
            out.append(text, i, j - i);
            i = j;
            // A quoted name qualifies a reference only when '!' follows; the reference then moves
            // only if the name is the edited sheet's.
            if (i < n && text[i] == '!') {
                out += '!';
                ++i;
                reference(sameName(name));
            }
        } else if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(text[i + 1]))) {
            // Numbers are copied whole, exponent included, so that in "1E3" the E3 is not taken
            // for a cell reference.
            size_t j = i;
            while (j < n && (isDigit(text[j]) || text[j] == '.'))
                ++j;
            if (j < n && (text[j] == 'e' || text[j] == 'E')) {
                ++j;
                if (j < n && (text[j] == '+' || text[j] == '-'))
                    ++j;
                while (j < n && isDigit(text[j]))
                    ++j;
            }
            out.append(text, i, j - i);
            i = j;
        } else if (isLetter(c) || c == '$' || c == '_') {
            size_t j = i;
            while (j < n && isNameChar(text[j]))
                ++j;
            if (j < n && text[j] == '!') {  // unquoted sheet name
                std::string_view name(text.data() + i, j - i);
                out.append(name);
                out += '!';
                i = j + 1;
                reference(sameName(name));
            } else {
                // An unqualified reference moves only when the formula lives on the edited sheet.
                reference(sameSheet);
            }
        } else {
            out += c;
            ++i;
        }
    }
    if (changed)
        text = std::move(out);
    return changed;
}

} // namespace spreadsheet::formula
