#pragma once
// A small pull parser for the large parts (worksheets, shared strings): it walks the document
// without building a tree, so a sheet costs no more memory than its cells. The document is either
// whole in memory or pulled in pieces from a source (an inflating part), and then only the piece
// at hand is held. It checks what a well-formed document needs (matching tags, quoted attributes,
// known entities, no DTD) and stops at the first fault with a message saying where.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace spreadsheet::xlsx {

class XmlScanner {
public:
    enum class Event { StartElement, EndElement, Text, End, Error };

    // Appends the next bytes of the document to `out` (nothing once it has all been read) and
    // returns true; false when reading fails, with the cause in `error`.
    using Source = std::function<bool(std::string &out, std::string &error)>;

    explicit XmlScanner(std::string_view document);
    // `piece`: the least asked of the source at a time (tests ask for a byte, to split every token).
    explicit XmlScanner(Source source, size_t piece = 256u << 10);

    Event Next();

    // Current element (StartElement / EndElement); views valid until the next call of Next.
    std::string_view Name() const { return name_; }
    std::string_view LocalName() const { return local_; }
    std::string_view Prefix() const;   // "" or "x" for <x:c>
    bool IsEmptyElement() const { return empty_; }  // <c/>: an EndElement follows at once
    size_t Depth() const { return stackEnds_.size(); }  // after a StartElement: its own depth (root 1)

    // Attributes of the current start element: raw values (entities not decoded).
    struct Attribute {
        std::string_view name;
        std::string_view raw;
        bool plain;   // no entity, no white space to normalise: the raw text is the value
    };
    const std::vector<Attribute> &Attributes() const { return attributes_; }
    // Decoded value of the attribute whose local name is `local` (prefixed ones too when
    // `anyPrefix`); false when absent or when its entities are malformed.
    bool Find(std::string_view local, std::string &value, bool anyPrefix = false) const;
    // The same as a view, valid until the next call of Next or Find: the raw text itself when it
    // needs no decoding, as most attribute values do.
    bool Find(std::string_view local, std::string_view &value);
    bool Has(std::string_view local) const;

    // Text event: the decoded character data (entities, CDATA, line ends normalised).
    const std::string &Text() const { return text_; }

    // Offsets into the document: where the current tag starts and where it ends (one past '>').
    size_t TagBegin() const { return tagBegin_; }
    size_t TagEnd() const { return base_ + pos_; }

    // Skips to the end of the current element (after a StartElement); false on error.
    bool SkipElement();
    // Collects the text of the current element and its descendants, up to its end.
    bool ElementText(std::string &out);

    const std::string &Error() const { return error_; }

    static bool DecodeEntities(std::string_view raw, std::string &out, bool attribute);
    // Equality of two short names, without the library call a comparison of views costs.
    static bool Same(std::string_view a, std::string_view b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

private:
    // What a tag reader finds: a tag, a fault, or the bytes at hand ending inside the tag.
    enum class Step { Done, Failed, Short };

    Event fail(const std::string &what);
    Step startTag();
    Step endTag();
    Step shortOr(const char *what);
    bool more();
    void pushName(std::string_view name);
    void setName(std::string_view name);
    std::string_view openName() const;   // the innermost open element's

    std::string_view doc_;   // the bytes at hand: the document, or the piece of it read so far
    std::string window_;     // a streamed document's piece, which doc_ views
    Source source_;
    size_t piece_ = 0;
    bool exhausted_ = true;  // no more bytes to come
    bool started_ = false;
    size_t base_ = 0;        // offset in the document of doc_[0]
    size_t pos_ = 0;
    size_t tagBegin_ = 0;
    std::string_view name_;
    std::string_view local_;
    bool empty_ = false;
    bool pendingEnd_ = false;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    // Names of the open elements, one after the other: a streamed document drops the bytes
    // they were read from.
    std::vector<char> stackNames_;
    std::vector<size_t> stackEnds_;
    std::vector<Attribute> attributes_;
    std::string text_;
    std::string decoded_;
    std::string error_;
};

} // namespace spreadsheet::xlsx
