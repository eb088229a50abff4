// The pull scanner reads a document pulled in pieces exactly as it reads it whole, wherever the
// pieces cut it: inside names, attribute values, entities, CR LF pairs, comments, CDATA.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/spreadsheet/xlsx/xml_scanner.h"

namespace {

using spreadsheet::xlsx::XmlScanner;
using Event = XmlScanner::Event;

// The events as text; a <v> element's content read with ElementText, as the sheet reader does.
std::string events(XmlScanner &s)
{
    std::string out, value;
    for (;;) {
        switch (s.Next()) {
        case Event::StartElement:
            out += '<' + std::string(s.Name());
            for (const auto &a : s.Attributes()) {
                XmlScanner::DecodeEntities(a.raw, value, true);
                out += ' ' + std::string(a.name) + '=' + value;
            }
            out += s.IsEmptyElement() ? "/>" : ">";
            if (s.LocalName() == "v" && !s.IsEmptyElement()) {
                if (!s.ElementText(value))
                    return out + "!" + s.Error();
                out += "{" + value + "}";
            }
            break;
        case Event::EndElement: out += "</" + std::string(s.Name()) + ">"; break;
        case Event::Text: out += '[' + s.Text() + ']'; break;
        case Event::End: return out + "$";
        case Event::Error: return out + "!" + s.Error();
        }
    }
}

// Where a text run's fault is reported depends on how much of the run was at hand: the
// comparisons leave the position out.
std::string withoutPosition(std::string events)
{
    size_t at = events.find("posizione ");
    if (at != std::string::npos)
        events.erase(at + 10, events.find(':', at) - at - 10);
    return events;
}

std::string inPieces(const std::string &doc, size_t size)
{
    size_t at = 0;
    XmlScanner s(
        [&](std::string &out, std::string &) {
            out.append(doc, at, size);
            at = std::min(doc.size(), at + size);
            return true;
        },
        1);
    return events(s);
}

TEST(XmlScanner, PiecesReadAsTheWholeDocument)
{
    const std::string valid = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<x:a xmlns:x=\"u\" k='&amp;&lt;\tz'>"
                              "<b>t&#233;xt&#x1F600;</b><!-- <c> --><![CDATA[<raw>]]>a\r\nb\rc<v>12.5</v>"
                              "<v>a&amp;b</v><v/><x:d/></x:a>\n";
    std::string whole;
    {
        XmlScanner s(valid);
        whole = events(s);
    }
    EXPECT_EQ(whole, "<x:a xmlns:x=u k=&< z><b>[t\xC3\xA9xt\xF0\x9F\x98\x80]</b>[<raw>a\nb\nc]<v>{12.5}"
                     "<v>{a&b}<v/></v><x:d/></x:d></x:a>$");
    const std::string broken[] = {
        "<a><b></a>", "<a>&bogus;</a>", "<a x=1/>", "<!DOCTYPE a><a/>", "<a>", "<a/><b/>", "<a>testo",
        "<a x=\"1\" x=\"2\"/>", "<a><!-- aperto</a>", "<a><![CDATA[x</a>", "<a x=\"<\"/>", "", "testo",
        "<a><v>1</w></a>", "<a><v>1&amp</v></a>",
    };
    for (const std::string &doc : broken) {
        XmlScanner s(doc);
        std::string expected = events(s);
        EXPECT_NE(expected.find('!'), std::string::npos) << doc;
        for (size_t size : {1, 2, 3, 7})
            EXPECT_EQ(withoutPosition(inPieces(doc, size)), withoutPosition(expected)) << doc << " in pieces of " << size;
    }
    for (size_t size : {1, 2, 3, 5, 8, 13, 1000})
        EXPECT_EQ(inPieces(valid, size), whole) << "pieces of " << size;
}

TEST(XmlScanner, AFailingSourceFailsTheDocument)
{
    int calls = 0;
    XmlScanner s(
        [&](std::string &out, std::string &error) {
            if (++calls > 2) {
                error = "la parte x.xml è danneggiata (CRC non corrispondente)";
                return false;
            }
            out += calls == 1 ? "<a><b>" : "</b></a>";
            return true;
        },
        1);
    // Even with the document whole and well formed, the fault at its end is reported.
    EXPECT_EQ(events(s), "<a><b></b></a>!la parte x.xml è danneggiata (CRC non corrispondente)");
}

} // namespace
