#pragma once
// A small pull parser for the large parts (worksheets, shared strings): it walks the document in
// place without building a tree, so a sheet costs no more memory than its cells. It checks what a
// well-formed document needs (matching tags, quoted attributes, known entities, no DTD) and stops
// at the first fault with a message saying where.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

class XmlScanner {
public:
    enum class Event { StartElement, EndElement, Text, End, Error };

    explicit XmlScanner(std::string_view document);

    Event Next();

    // Current element (StartElement / EndElement).
    std::string_view Name() const { return name_; }
    std::string_view LocalName() const;
    std::string_view Prefix() const;   // "" or "x" for <x:c>
    bool IsEmptyElement() const { return empty_; }  // <c/>: an EndElement follows at once
    size_t Depth() const { return stack_.size(); }  // after a StartElement: its own depth (root 1)

    // Attributes of the current start element: raw values (entities not decoded).
    struct Attribute {
        std::string_view name;
        std::string_view raw;
    };
    const std::vector<Attribute> &Attributes() const { return attributes_; }
    // Decoded value of the attribute whose local name is `local` (prefixed ones too when
    // `anyPrefix`); false when absent.
    bool Find(std::string_view local, std::string &value, bool anyPrefix = false) const;
    bool Has(std::string_view local) const;

    // Text event: the decoded character data (entities, CDATA, line ends normalised).
    const std::string &Text() const { return text_; }

    // Offsets into the document: where the current tag starts and where it ends (one past '>').
    size_t TagBegin() const { return tagBegin_; }
    size_t TagEnd() const { return pos_; }

    // Skips to the end of the current element (after a StartElement); false on error.
    bool SkipElement();
    // Collects the text of the current element and its descendants, up to its end.
    bool ElementText(std::string &out);

    const std::string &Error() const { return error_; }

    static bool DecodeEntities(std::string_view raw, std::string &out, bool attribute);

private:
    Event fail(const std::string &what);
    Event startTag();
    Event endTag();

    std::string_view doc_;
    size_t pos_ = 0;
    size_t tagBegin_ = 0;
    std::string_view name_;
    bool empty_ = false;
    bool pendingEnd_ = false;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    std::vector<std::string_view> stack_;
    std::vector<Attribute> attributes_;
    std::string text_;
    std::string error_;
};

} // namespace spreadsheet::xlsx
