/*
 * A pull parser for XML parts: each call to Next returns one start tag, text run, end tag, the
 * document's end, or an error, and it checks tag nesting and syntax as it goes. It reads either a
 * document held whole or pieces pulled from a Source into a window. The window drops consumed
 * bytes, and base_ keeps offsets absolute for messages. Open element names are copied into one
 * char buffer with an end offset per level, because names read from the window go stale when it
 * moves. The current tag's name and attributes are mostly views into the window, so Find, Has and
 * Prefix must be called before the next call that may read on. Errors are sticky, and the first
 * message is the one kept.
 */
#include "platform/spreadsheet/xlsx/xml_scanner.h"

#include "platform/rtl/text.h"

#include <algorithm>
#include <cstring>

namespace spreadsheet::xlsx {

namespace {
// A start tag fails once this many elements are already open, which bounds the name stack.
constexpr size_t kMaxDepth = 256;

// Characters of names, by table: the scanner asks for every character of every tag.
struct NameTable {
    // Filled at compile time. Every byte from 0x80 up counts as a name character, so UTF-8 names
    // pass without decoding, and ':' is allowed so a prefixed name reads as one token.
    bool start[256] = {}, rest[256] = {};
    constexpr NameTable()
    {
        for (int c = 0; c < 256; ++c) {
            start[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
            rest[c] = start[c] || (c >= '0' && c <= '9') || c == '-' || c == '.';
        }
    }
};
constexpr NameTable kNames;
bool isNameStart(unsigned char c) { return kNames.start[c]; }
bool isNameChar(unsigned char c) { return kNames.rest[c]; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The next '<' from `from`: most texts between tags are short, where a loop beats a library call.
size_t findLess(std::string_view doc, size_t from)
{
    // Example: with from = 10 in a 20-byte view, stop is 20, so if no '<' lies at 10..19 the
    // result is npos without a second search.
    const size_t stop = std::min(doc.size(), from + 32);
    for (size_t i = from; i < stop; ++i)
        if (doc[i] == '<')
            return i;
    return stop == doc.size() ? std::string_view::npos : doc.find('<', stop);
}

// Appends text with XML line ends normalised (CR LF and lone CR become LF).
void appendNormalised(std::string &out, std::string_view s)
{
    // "a\r\nb\rc" becomes "a\nb\nc": each CR writes one LF, and an LF right after that CR is
    // dropped.
    for (size_t cr = s.find('\r'); cr != std::string_view::npos; cr = s.find('\r')) {
        out.append(s.substr(0, cr));
        out += '\n';
        s.remove_prefix(cr + 1);
        if (!s.empty() && s.front() == '\n')
            s.remove_prefix(1);
    }
    out.append(s);
}
} // namespace

XmlScanner::XmlScanner(std::string_view document) : doc_(document) {}

// Pulls pieces of about `piece` bytes from `source`. Until the source ends or fails, a token cut
// at the window's end is read again after more().
XmlScanner::XmlScanner(Source source, size_t piece) : source_(std::move(source)), piece_(piece), exhausted_(false) {}

std::string_view XmlScanner::Prefix() const
{
    // With name_ "x:c" and local_ "c", the sizes 3 and 1 give substr(0, 1), which is "x"; without
    // a colon both sizes match and the prefix is empty.
    return name_.size() == local_.size() ? std::string_view() : name_.substr(0, name_.size() - local_.size() - 1);
}

void XmlScanner::setName(std::string_view name)
{
    name_ = name;
    size_t colon = name.find(':');
    local_ = colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// stackNames_ holds the open names end to end, and stackEnds_ holds the end offset of each. For
// worksheet then sheetData the buffer is "worksheetsheetData" with ends 9 and 18, so the innermost
// name starts at 9 and is 9 long. Needs at least one open element.
std::string_view XmlScanner::openName() const
{
    size_t open = stackEnds_.size() > 1 ? stackEnds_[stackEnds_.size() - 2] : 0;
    return std::string_view(stackNames_.data() + open, stackEnds_.back() - open);
}

XmlScanner::Event XmlScanner::fail(const std::string &what)
{
    // Only the first message is kept; the position is absolute, base_ plus the offset in the
    // window.
    if (error_.empty())
        error_ = "XML non valido alla posizione " + std::to_string(base_ + pos_) + ": " + what;
    // Jumping to the end and marking the input exhausted stops all further reading; every later
    // Next returns Error at once.
    pos_ = doc_.size();
    exhausted_ = true;
    return Event::Error;
}

XmlScanner::Step XmlScanner::shortOr(const char *what)
{
    // A token cut at the window's end is not yet an error while more bytes can come. Short makes
    // Next read on and parse the tag again from its '<', since pos_ has not moved.
    if (!exhausted_)
        return Step::Short;
    fail(what);
    return Step::Failed;
}

bool XmlScanner::more()
{
    if (exhausted_)
        return false;
    // Only the unread bytes are kept. A token longer than the bytes at hand is read on with at
    // least as many bytes again, so reading it anew from its start costs no more than reading it once.
    if (pos_ > 0) {
        // Bytes before pos_ are done, and base_ grows by the same amount so base_ + pos_ stays the
        // absolute offset. Any view into the old window is stale after this.
        window_.erase(0, pos_);
        base_ += pos_;
        pos_ = 0;
    }
    const size_t before = window_.size();
    // Example: with piece_ at 64 KiB and a 100 KiB token unread, want is 100 KiB, so the window
    // doubles instead of growing by a fixed step.
    const size_t want = std::max(piece_, before);
    while (window_.size() - before < want) {
        const size_t at = window_.size();
        std::string error;
        // The source appends to window_ and returns false on a read failure; appending nothing
        // marks the end of input.
        if (!source_(window_, error)) {
            if (error_.empty())
                error_ = error.empty() ? "lettura del documento non riuscita" : error;
            exhausted_ = true;
            break;
        }
        if (window_.size() == at) {
            exhausted_ = true;
            break;
        }
    }
    doc_ = window_;
    // True only when new bytes arrived and no read error is recorded; callers loop on it and stop
    // once it is false.
    return error_.empty() && window_.size() > before;
}

void XmlScanner::pushName(std::string_view name)
{
    // Copies the name so it outlives the window it was read from.
    stackNames_.insert(stackNames_.end(), name.begin(), name.end());
    stackEnds_.push_back(stackNames_.size());
}

bool XmlScanner::DecodeEntities(std::string_view raw, std::string &out, bool attribute)
{
    // In attribute mode each tab, LF or CR becomes one space; in text mode line ends are
    // normalised. Returns false on an unknown entity, on one with no ';' within 12 bytes of its
    // '&', or on a bad character reference.
    out.clear();
    size_t i = 0;
    while (i < raw.size()) {
        size_t amp = raw.find('&', i);
        std::string_view chunk = raw.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i);
        if (attribute) {
            for (char c : chunk)
                out += (c == '\t' || c == '\n' || c == '\r') ? ' ' : c;
        } else {
            appendNormalised(out, chunk);
        }
        if (amp == std::string_view::npos)
            break;
        size_t semi = raw.find(';', amp);
        if (semi == std::string_view::npos || semi - amp > 12)
            return false;
        std::string_view ent = raw.substr(amp + 1, semi - amp - 1);
        if (ent == "lt")
            out += '<';
        else if (ent == "gt")
            out += '>';
        else if (ent == "amp")
            out += '&';
        else if (ent == "quot")
            out += '"';
        else if (ent == "apos")
            out += '\'';
        else if (ent.size() >= 2 && ent[0] == '#') {
            // "&#65;" and "&#x41;" both give 65; only a lowercase x marks hex.
            uint32_t cp = 0;
            bool hex = ent[1] == 'x';
            std::string_view digits = ent.substr(hex ? 2 : 1);
            if (digits.empty())
                return false;
            for (char c : digits) {
                uint32_t d;
                if (c >= '0' && c <= '9')
                    d = static_cast<uint32_t>(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    d = static_cast<uint32_t>(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    d = static_cast<uint32_t>(c - 'A' + 10);
                else
                    return false;
                cp = cp * (hex ? 16 : 10) + d;
                // Checked after every digit, so cp is at most 0x10FFFF before each multiply and
                // cannot wrap 32 bits.
                if (cp > 0x10FFFF)
                    return false;
            }
            // Zero and UTF-16 surrogate values are rejected instead of being encoded.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF))
                return false;
            rtl::AppendUtf8(out, cp);
        } else {
            return false;
        }
        i = semi + 1;
    }
    return true;
}

// Matches an unprefixed name, or with anyPrefix also a prefixed one by its local part. The value
// is always decoded into `value`, and a bad entity returns false just like a missing attribute.
bool XmlScanner::Find(std::string_view local, std::string &value, bool anyPrefix) const
{
    for (const Attribute &a : attributes_) {
        std::string_view n = a.name;
        size_t colon = n.find(':');
        if (colon != std::string_view::npos) {
            if (!anyPrefix)
                continue;
            n = n.substr(colon + 1);
        }
        if (n == local)
            return DecodeEntities(a.raw, value, true);
    }
    return false;
}

// Plain values come back as views into the window; other values are decoded into decoded_, so the
// view is valid only until the next decode or read.
bool XmlScanner::Find(std::string_view local, std::string_view &value)
{
    for (const Attribute &a : attributes_) {
        if (!Same(a.name, local))
            continue;
        if (a.plain) {
            value = a.raw;
            return true;
        }
        if (!DecodeEntities(a.raw, decoded_, true))
            return false;
        value = decoded_;
        return true;
    }
    return false;
}

bool XmlScanner::Has(std::string_view local) const
{
    for (const Attribute &a : attributes_)
        if (Same(a.name, local))
            return true;
    return false;
}

// pos_ moves only after the whole tag has been read, so a tag cut at the window's end can be
// parsed again from its '<'.
XmlScanner::Step XmlScanner::startTag()
{
    // pos_ at '<', next is a name start
    size_t p = pos_ + 1;
    size_t n0 = p;
    while (p < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[p])))
        ++p;
    setName(doc_.substr(n0, p - n0));
    attributes_.clear();
    for (;;) {
        size_t before = p;
        while (p < doc_.size() && isSpace(doc_[p]))
            ++p;
        if (p >= doc_.size())
            return shortOr("tag non chiuso");
        if (doc_[p] == '>') {
            empty_ = false;
            ++p;
            break;
        }
        if (doc_[p] == '/') {
            if (p + 1 >= doc_.size())
                return shortOr("tag non chiuso");
            if (doc_[p + 1] != '>') {
                fail("tag non chiuso");
                return Step::Failed;
            }
            empty_ = true;
            p += 2;
            break;
        }
        // An attribute must follow whitespace: <c r="A1"t="s"> fails here because p did not move
        // past any space.
        if (p == before || !isNameStart(static_cast<unsigned char>(doc_[p]))) {
            fail("attributo non valido in <" + std::string(name_) + ">");
            return Step::Failed;
        }
        size_t a0 = p;
        while (p < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[p])))
            ++p;
        std::string_view an = doc_.substr(a0, p - a0);
        while (p < doc_.size() && isSpace(doc_[p]))
            ++p;
        if (p >= doc_.size())
            return shortOr("attributo senza valore");
        if (doc_[p] != '=') {
            fail("attributo senza valore in <" + std::string(name_) + ">");
            return Step::Failed;
        }
        ++p;
        while (p < doc_.size() && isSpace(doc_[p]))
            ++p;
        if (p >= doc_.size())
            return shortOr("valore di attributo senza virgolette");
        if (doc_[p] != '"' && doc_[p] != '\'') {
            fail("valore di attributo senza virgolette");
            return Step::Failed;
        }
        const char q = doc_[p++];
        const size_t v0 = p;
        // plain means the value has no entity and no whitespace to normalise, so the raw bytes are
        // the value.
        bool plain = true;
        for (; p < doc_.size() && doc_[p] != q; ++p) {
            const char c = doc_[p];
            if (c == '<') {
                fail("carattere '<' in un attributo");
                return Step::Failed;
            }
            plain = plain && c != '&' && c != '\t' && c != '\n' && c != '\r';
        }
        if (p >= doc_.size())
            return shortOr("valore di attributo non chiuso");
        // A repeated attribute name is rejected, so lookups never meet two attributes with the
        // same name.
        for (const Attribute &a : attributes_)
            if (Same(a.name, an)) {
                fail("attributo ripetuto " + std::string(an));
                return Step::Failed;
            }
        attributes_.push_back({an, doc_.substr(v0, p - v0), plain});
        ++p;
    }
    // tagBegin_ is the absolute offset of the tag's '<'.
    tagBegin_ = base_ + pos_;
    pos_ = p;
    // Only one root is allowed; any start tag after it closes fails.
    if (rootClosed_) {
        fail("contenuto dopo l'elemento radice");
        return Step::Failed;
    }
    if (stackEnds_.size() >= kMaxDepth) {
        fail("annidamento troppo profondo");
        return Step::Failed;
    }
    rootSeen_ = true;
    pushName(name_);
    // A self-closing tag is reported as StartElement now and as EndElement on the next call.
    pendingEnd_ = empty_;
    return Step::Done;
}

XmlScanner::Step XmlScanner::endTag()
{
    // pos_ + 2 skips "</"; whitespace may follow the name before '>'.
    size_t p = pos_ + 2;
    size_t n0 = p;
    while (p < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[p])))
        ++p;
    std::string_view n = doc_.substr(n0, p - n0);
    while (p < doc_.size() && isSpace(doc_[p]))
        ++p;
    if (p >= doc_.size())
        return shortOr("tag di chiusura non valido");
    if (doc_[p] != '>') {
        fail("tag di chiusura non valido");
        return Step::Failed;
    }
    // The end tag must name the innermost open element, compared with Same.
    if (stackEnds_.empty() || !Same(openName(), n)) {
        fail("tag di chiusura </" + std::string(n) + "> inatteso");
        return Step::Failed;
    }
    stackEnds_.pop_back();
    stackNames_.resize(stackEnds_.empty() ? 0 : stackEnds_.back());
    // Closing the root makes any later tag or non-space text fail.
    if (stackEnds_.empty())
        rootClosed_ = true;
    setName(n);
    // empty_ false tells callers this end came from a real end tag, not a self-closing one.
    empty_ = false;
    tagBegin_ = base_ + pos_;
    pos_ = p + 1;
    return Step::Done;
}

XmlScanner::Event XmlScanner::Next()
{
    if (!error_.empty())
        return Event::Error;
    if (pendingEnd_) {
        // The name stays in the stack's storage, which popping does not overwrite.
        pendingEnd_ = false;
        setName(openName());
        stackEnds_.pop_back();
        stackNames_.resize(stackEnds_.empty() ? 0 : stackEnds_.back());
        if (stackEnds_.empty())
            rootClosed_ = true;
        // empty_ true marks this end as coming from a self-closing tag.
        empty_ = true;
        return Event::EndElement;
    }
    if (!started_) {
        started_ = true;
        // Reads until three bytes are present or the input ends, which is enough to test for the
        // byte-order mark.
        while (doc_.size() < 3 && more()) {
        }
        // A byte-order mark is allowed before the declaration.
        if (doc_.size() >= 3 && static_cast<unsigned char>(doc_[0]) == 0xEF &&
            static_cast<unsigned char>(doc_[1]) == 0xBB && static_cast<unsigned char>(doc_[2]) == 0xBF)
            pos_ = 3;
    }
    text_.clear();
    bool haveText = false;
    for (;;) {
        if (pos_ >= doc_.size() && !more())
            break;
        if (doc_[pos_] != '<') {
            size_t lt = findLess(doc_, pos_);
            size_t end = lt == std::string_view::npos ? doc_.size() : lt;
            if (lt == std::string_view::npos && !exhausted_) {
                // The text goes on past the bytes at hand: take what cannot change meaning
                // with the bytes to come (not a cut entity, not a CR whose LF is yet to come).
                size_t amp = doc_.rfind('&');
                // Example: when the window ends in "a &am", the text stops before '&', and the
                // rest waits for the next piece.
                if (amp != std::string_view::npos && amp >= pos_ && doc_.find(';', amp) == std::string_view::npos)
                    end = amp;
                if (end > pos_ && doc_[end - 1] == '\r')
                    --end;
                // Nothing can be taken safely yet, so read more and look again.
                if (end == pos_) {
                    more();
                    continue;
                }
            }
            std::string_view raw = doc_.substr(pos_, end - pos_);
            // Outside the root element, only whitespace may appear.
            if (stackEnds_.empty()) {
                for (char c : raw)
                    if (!isSpace(c))
                        return fail("testo fuori dall'elemento radice");
            } else {
                // Without '&' no decoding is needed, only line-end normalisation.
                if (raw.find('&') == std::string_view::npos) {
                    appendNormalised(text_, raw);
                } else {
                    if (!DecodeEntities(raw, decoded_, false))
                        return fail("entità non valida");
                    text_ += decoded_;
                }
                // Text keeps accumulating across comments and CDATA until a tag or the end is
                // reached, so one Text event may join several runs.
                haveText = true;
            }
            pos_ = end;
            continue;
        }
        // A '<' at the very end of the window: the byte after it decides the kind of token, so
        // read on first.
        if (pos_ + 1 >= doc_.size() && !exhausted_) {
            more();
            continue;
        }
        const char next = pos_ + 1 < doc_.size() ? doc_[pos_ + 1] : '\0';
        if (next == '!' || next == '?') {
            // Nine bytes cover the longest opening, "<![CDATA[", so a cut opening is not mistaken
            // for a DTD declaration.
            if (doc_.size() - pos_ < 9 && !exhausted_) {
                more();
                continue;
            }
            std::string_view rest = doc_.substr(pos_);
            bool cdata = false;
            size_t opening;
            std::string_view closing;
            const char *unclosed;
            if (rest.starts_with("<!--")) {
                opening = 4, closing = "-->", unclosed = "commento non chiuso";
            } else if (rest.starts_with("<![CDATA[")) {
                if (stackEnds_.empty())
                    return fail("CDATA fuori dall'elemento radice");
                cdata = true, opening = 9, closing = "]]>", unclosed = "CDATA non chiuso";
            } else if (next == '?') {
                opening = 2, closing = "?>", unclosed = "istruzione non chiusa";
            } else {
                // Any other "<!", DOCTYPE included, is rejected.
                return fail("dichiarazioni DTD non ammesse");
            }
            size_t e = doc_.find(closing, pos_ + opening);
            if (e == std::string_view::npos) {
                if (!exhausted_) {
                    more();
                    continue;
                }
                return fail(unclosed);
            }
            // CDATA content is taken literally: no entity decoding, only line ends normalised.
            if (cdata) {
                appendNormalised(text_, doc_.substr(pos_ + opening, e - pos_ - opening));
                haveText = true;
            }
            pos_ = e + closing.size();
            continue;
        }
        if (haveText)
            return Event::Text;  // the tag is read on the next call
        Step step;
        if (next == '/')
            step = endTag();
        else if (isNameStart(static_cast<unsigned char>(next)))
            step = startTag();
        else
            return fail("carattere '<' non valido");
        // A cut tag: read more and parse it again from its '<'.
        if (step == Step::Short) {
            more();
            continue;
        }
        if (step == Step::Failed)
            return Event::Error;
        return next == '/' ? Event::EndElement : Event::StartElement;
    }
    // The input has ended. Pending text is returned first, then the code checks that every element
    // closed and that a root was seen.
    if (!error_.empty())
        return Event::Error;
    if (haveText)
        return Event::Text;
    if (!stackEnds_.empty())
        return fail("documento troncato: <" + std::string(openName()) + "> non chiuso");
    if (!rootSeen_)
        return fail("documento vuoto");
    return Event::End;
}

// Called after a StartElement, whose level is counted in depth. Returns true once that element's
// end pops the stack below depth, which for a self-closing tag happens on the first Next. Returns
// false on an error or the document's end.
bool XmlScanner::SkipElement()
{
    size_t depth = stackEnds_.size();
    for (;;) {
        Event e = Next();
        if (e == Event::Error || e == Event::End)
            return false;
        if (e == Event::EndElement && stackEnds_.size() < depth)
            return true;
    }
}

bool XmlScanner::ElementText(std::string &out)
{
    out.clear();
    // The common case, plain text right up to the element's own end tag, in one step.
    if (!pendingEnd_ && error_.empty() && !stackEnds_.empty()) {
        // Fast path: the next '<' must open exactly "</name>" of the innermost element, with no
        // space before '>', and the text before it must hold no '&' or CR. Otherwise the loop
        // below handles the element.
        const size_t lt = findLess(doc_, pos_);
        const std::string_view open = openName();
        const size_t gt = lt + 2 + open.size();
        if (lt != std::string_view::npos && gt < doc_.size() && doc_[lt + 1] == '/' && doc_[gt] == '>' &&
            Same(doc_.substr(lt + 2, open.size()), open)) {
            const std::string_view raw = doc_.substr(pos_, lt - pos_);
            bool plain = true;
            for (char c : raw)
                plain = plain && c != '&' && c != '\r';
            if (plain) {
                // Makes the same state changes as endTag, without a separate Next call.
                out.assign(raw);
                setName(doc_.substr(lt + 2, open.size()));
                stackEnds_.pop_back();
                stackNames_.resize(stackEnds_.empty() ? 0 : stackEnds_.back());
                if (stackEnds_.empty())
                    rootClosed_ = true;
                empty_ = false;
                tagBegin_ = base_ + lt;
                pos_ = gt + 1;
                return true;
            }
        }
    }
    // Slow path: text of nested elements is appended too, so <a>x<b>y</b>z</a> gives "xyz", and
    // CDATA arrives as text. Returns false on an error or the document's end.
    size_t depth = stackEnds_.size();
    for (;;) {
        Event e = Next();
        if (e == Event::Error || e == Event::End)
            return false;
        if (e == Event::Text)
            out += text_;
        if (e == Event::EndElement && stackEnds_.size() < depth)
            return true;
    }
}

} // namespace spreadsheet::xlsx
