#include "platform/spreadsheet/xlsx/xml_scanner.h"

#include "platform/rtl/text.h"

#include <cstring>

namespace spreadsheet::xlsx {

namespace {
constexpr size_t kMaxDepth = 256;

bool isNameStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool isNameChar(unsigned char c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Appends text with XML line ends normalised (CR LF and lone CR become LF).
void appendNormalised(std::string &out, std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '\r') {
            out += '\n';
            if (i + 1 < s.size() && s[i + 1] == '\n')
                ++i;
        } else {
            out += c;
        }
    }
}
} // namespace

XmlScanner::XmlScanner(std::string_view document) : doc_(document)
{
    // A byte-order mark is allowed before the declaration.
    if (doc_.size() >= 3 && static_cast<unsigned char>(doc_[0]) == 0xEF &&
        static_cast<unsigned char>(doc_[1]) == 0xBB && static_cast<unsigned char>(doc_[2]) == 0xBF)
        pos_ = 3;
}

std::string_view XmlScanner::LocalName() const
{
    size_t colon = name_.find(':');
    return colon == std::string_view::npos ? name_ : name_.substr(colon + 1);
}

std::string_view XmlScanner::Prefix() const
{
    size_t colon = name_.find(':');
    return colon == std::string_view::npos ? std::string_view() : name_.substr(0, colon);
}

XmlScanner::Event XmlScanner::fail(const std::string &what)
{
    if (error_.empty())
        error_ = "XML non valido alla posizione " + std::to_string(pos_) + ": " + what;
    pos_ = doc_.size();
    return Event::Error;
}

bool XmlScanner::DecodeEntities(std::string_view raw, std::string &out, bool attribute)
{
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
                if (cp > 0x10FFFF)
                    return false;
            }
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

bool XmlScanner::Has(std::string_view local) const
{
    for (const Attribute &a : attributes_)
        if (a.name == local)
            return true;
    return false;
}

XmlScanner::Event XmlScanner::startTag()
{
    // pos_ at '<', next is a name start
    tagBegin_ = pos_;
    size_t p = pos_ + 1;
    size_t n0 = p;
    while (p < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[p])))
        ++p;
    name_ = doc_.substr(n0, p - n0);
    attributes_.clear();
    for (;;) {
        size_t before = p;
        while (p < doc_.size() && isSpace(doc_[p]))
            ++p;
        if (p >= doc_.size())
            return fail("tag non chiuso");
        if (doc_[p] == '>') {
            empty_ = false;
            ++p;
            break;
        }
        if (doc_[p] == '/') {
            if (p + 1 >= doc_.size() || doc_[p + 1] != '>')
                return fail("tag non chiuso");
            empty_ = true;
            p += 2;
            break;
        }
        if (p == before || !isNameStart(static_cast<unsigned char>(doc_[p])))
            return fail("attributo non valido in <" + std::string(name_) + ">");
        size_t a0 = p;
        while (p < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[p])))
            ++p;
        std::string_view an = doc_.substr(a0, p - a0);
        while (p < doc_.size() && isSpace(doc_[p]))
            ++p;
        if (p >= doc_.size() || doc_[p] != '=')
            return fail("attributo senza valore in <" + std::string(name_) + ">");
        ++p;
        while (p < doc_.size() && isSpace(doc_[p]))
            ++p;
        if (p >= doc_.size() || (doc_[p] != '"' && doc_[p] != '\''))
            return fail("valore di attributo senza virgolette");
        char q = doc_[p++];
        size_t v0 = p;
        size_t v1 = doc_.find(q, p);
        if (v1 == std::string_view::npos)
            return fail("valore di attributo non chiuso");
        std::string_view raw = doc_.substr(v0, v1 - v0);
        if (raw.find('<') != std::string_view::npos)
            return fail("carattere '<' in un attributo");
        for (const Attribute &a : attributes_)
            if (a.name == an)
                return fail("attributo ripetuto " + std::string(an));
        attributes_.push_back({an, raw});
        p = v1 + 1;
    }
    pos_ = p;
    if (rootClosed_)
        return fail("contenuto dopo l'elemento radice");
    if (stack_.size() >= kMaxDepth)
        return fail("annidamento troppo profondo");
    rootSeen_ = true;
    stack_.push_back(name_);
    pendingEnd_ = empty_;
    return Event::StartElement;
}

XmlScanner::Event XmlScanner::endTag()
{
    tagBegin_ = pos_;
    size_t p = pos_ + 2;
    size_t n0 = p;
    while (p < doc_.size() && isNameChar(static_cast<unsigned char>(doc_[p])))
        ++p;
    std::string_view n = doc_.substr(n0, p - n0);
    while (p < doc_.size() && isSpace(doc_[p]))
        ++p;
    if (p >= doc_.size() || doc_[p] != '>')
        return fail("tag di chiusura non valido");
    if (stack_.empty() || stack_.back() != n)
        return fail("tag di chiusura </" + std::string(n) + "> inatteso");
    stack_.pop_back();
    if (stack_.empty())
        rootClosed_ = true;
    name_ = n;
    empty_ = false;
    pos_ = p + 1;
    return Event::EndElement;
}

XmlScanner::Event XmlScanner::Next()
{
    if (!error_.empty())
        return Event::Error;
    if (pendingEnd_) {
        pendingEnd_ = false;
        name_ = stack_.back();
        stack_.pop_back();
        if (stack_.empty())
            rootClosed_ = true;
        empty_ = true;
        return Event::EndElement;
    }
    text_.clear();
    bool haveText = false;
    while (pos_ < doc_.size()) {
        if (doc_[pos_] != '<') {
            size_t lt = doc_.find('<', pos_);
            size_t end = lt == std::string_view::npos ? doc_.size() : lt;
            std::string_view raw = doc_.substr(pos_, end - pos_);
            if (stack_.empty()) {
                for (char c : raw)
                    if (!isSpace(c))
                        return fail("testo fuori dall'elemento radice");
            } else {
                std::string decoded;
                if (raw.find('&') == std::string_view::npos) {
                    appendNormalised(text_, raw);
                } else {
                    if (!DecodeEntities(raw, decoded, false))
                        return fail("entità non valida");
                    text_ += decoded;
                }
                haveText = true;
            }
            pos_ = end;
            continue;
        }
        std::string_view rest = doc_.substr(pos_);
        if (rest.starts_with("<!--")) {
            size_t e = doc_.find("-->", pos_ + 4);
            if (e == std::string_view::npos)
                return fail("commento non chiuso");
            pos_ = e + 3;
            continue;
        }
        if (rest.starts_with("<![CDATA[")) {
            if (stack_.empty())
                return fail("CDATA fuori dall'elemento radice");
            size_t e = doc_.find("]]>", pos_ + 9);
            if (e == std::string_view::npos)
                return fail("CDATA non chiuso");
            appendNormalised(text_, doc_.substr(pos_ + 9, e - pos_ - 9));
            haveText = true;
            pos_ = e + 3;
            continue;
        }
        if (rest.starts_with("<?")) {
            size_t e = doc_.find("?>", pos_ + 2);
            if (e == std::string_view::npos)
                return fail("istruzione non chiusa");
            pos_ = e + 2;
            continue;
        }
        if (rest.starts_with("<!"))
            return fail("dichiarazioni DTD non ammesse");
        if (haveText)
            return Event::Text;  // the tag is read on the next call
        if (rest.size() >= 2 && rest[1] == '/')
            return endTag();
        if (rest.size() >= 2 && isNameStart(static_cast<unsigned char>(rest[1])))
            return startTag();
        return fail("carattere '<' non valido");
    }
    if (haveText)
        return Event::Text;
    if (!stack_.empty())
        return fail("documento troncato: <" + std::string(stack_.back()) + "> non chiuso");
    if (!rootSeen_)
        return fail("documento vuoto");
    return Event::End;
}

bool XmlScanner::SkipElement()
{
    size_t depth = stack_.size();
    for (;;) {
        Event e = Next();
        if (e == Event::Error || e == Event::End)
            return false;
        if (e == Event::EndElement && stack_.size() < depth)
            return true;
    }
}

bool XmlScanner::ElementText(std::string &out)
{
    out.clear();
    size_t depth = stack_.size();
    for (;;) {
        Event e = Next();
        if (e == Event::Error || e == Event::End)
            return false;
        if (e == Event::Text)
            out += text_;
        if (e == Event::EndElement && stack_.size() < depth)
            return true;
    }
}

} // namespace spreadsheet::xlsx
