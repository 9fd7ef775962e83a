/*
 * Feeds small documents to hasSafeXmlStructure, which takes the text, the deepest nesting allowed
 * and, if wanted, a callback for the places where element content begins. The first test covers
 * markup that could mislead a simple scanner, and the depth limit. The second checks the reported
 * offsets, and the third decides between well-formed and broken documents, down to single bytes
 * and character references.
 */
#include "presets/XmlStructureGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plain_preset_manager::presets::hasSafeXmlStructure;

TEST (XmlStructureGuard, refusesDeclarationsUnterminatedMarkupAndNestingBeyondTheLimit)
{
    // Opens the given number of elements inside one another and closes them all again, so only the
    // depth can make the result unacceptable. With a limit of 4, nested (4) passes and nested (5)
    // fails.
    const auto nested = [] (int levels)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        for (int i = 0; i < levels; ++i)
            text += "</a>";
        return text;
    };

    struct Case { const char* name; std::string text; bool safe; };
    // Markup characters count only where they are really markup. The three <a> in the CDATA
    // section add no depth, and neither does a "/>" in quotes close an element: five tags written
    // as <a x="/>"> are five levels. Self-closing elements may follow one another in any number,
    // as each is over before the next begins.
    const Case cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?>\n<r a=\"1\"><b/><c>text</c></r>", true },
        { "markup inside a comment, CDATA and an attribute", "<r><!-- <<<< --><![CDATA[<a><a><a>]]><b x='>' y=\"a/>\"/></r>", true },
        { "nesting at the limit", nested (4), true },
        { "self-closing elements never nest", "<r><a/><a/><a/><a/><a/></r>", true },
        { "nesting one beyond the limit", nested (5), false },
        { "a quoted tag end hides no nesting", "<a x=\"/>\"><a x=\"/>\"><a x=\"/>\"><a x=\"/>\"><a x=\"/>\">", false },
        { "a document type declaration", "<!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", false },
        { "an unterminated comment", "<r><!-- never closed", false },
        { "an unterminated start tag", "<r><a x=\"1\"", false },
        { "an unterminated CDATA section", "<r><![CDATA[ open", false },
        { "an unterminated end tag", "<r></r", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (hasSafeXmlStructure (c.text, 4), c.safe) << c.name;
}

TEST (XmlStructureGuard, tellsWhereTheContentOfEveryStartTagBegins)
{
    // The root's content begins at 3. The self-closing <a/> at 3 to 6 has no content and reports
    // nothing. <b starts at 7, its quoted > at 13 doesn't end the tag, the real one at 15 does, so
    // its content begins at 16. <c> covers 24 to 26, which gives 27.
    const std::string text = "<r><a/><b x=\">\">text</b><c> </c></r>";
    std::vector<size_t> starts;
    ASSERT_TRUE (hasSafeXmlStructure (text, 8, [&] (size_t start) { starts.push_back (start); }));
    EXPECT_EQ (starts, (std::vector<size_t> { 3, 16, 27 }));
}

TEST (XmlStructureGuard, acceptsOnlyWellFormedDocuments)
{
    struct Case { const char* name; std::string text; bool safe; };
    // Control characters are judged by how they are written: a raw 0x1F is refused, while the
    // reference &#27; is accepted because the framework writes such references itself. Zero is
    // refused in both forms. The last entry passes its length, 15, which is 10 bytes of root, the
    // zero byte and 4 bytes more; without it the string would end at the zero and look like a good
    // document.
    const Case cases[] = {
        { "the framework's declaration and one root", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<r a=\"1\"/>\n", true },
        { "comments and blanks after the root", "<r/>\n<!-- end -->\r\n ", true },
        { "tabs and line ends as characters and references", "<r a=\"x&#9;y&#10;z&#13;\">\t\r\n</r>", true },
        { "characters beyond the basic plane", "<r a=\"\xF0\x9F\x8E\xB8 &#x1F3B8;\">\xC3\xA9\xE2\x82\xAC</r>", true },
        { "a byte-order mark first", "\xEF\xBB\xBF<r/>", true },
        { "a mismatched closing tag", "<r><a></b></r>", false },
        { "a closing tag of another element", "<r><a></r></a>", false },
        { "an element after the root", "<r/><r/>", false },
        { "text after the root", "<r/>tail", false },
        { "text before the root", "head<r/>", false },
        { "no root at all", "<!-- nothing -->", false },
        { "an empty text", "", false },
        { "an unclosed root", "<r><a/>", false },
        { "a control character in an attribute", "<r a=\"1\x01\"/>", false },
        { "a control character in text", "<r>\x1F</r>", false },
        { "references to control characters, as the framework writes them", "<r a=\"&#1;&#x1F;\">&#27;</r>", true },
        { "a reference to the zero character", "<r a=\"&#0;\"/>", false },
        { "a reference that is no number", "<r a=\"&#+1;\"/>", false },
        { "a reference to a surrogate", "<r a=\"&#xD800;\"/>", false },
        { "a reference to a non-character", "<r>&#xFFFE;</r>", false },
        { "a lone byte 0xFF", "<r a=\"\xFF\"/>", false },
        { "a lone continuation byte", "<r>\x80</r>", false },
        { "a sequence cut short", "<r a=\"\xC3\"/>", false },
        { "an overlong encoding", "<r a=\"\xC0\xAF\"/>", false },
        { "an encoded surrogate", "<r a=\"\xED\xA0\x80\"/>", false },
        { "a code point beyond U+10FFFF", "<r a=\"\xF4\x90\x80\x80\"/>", false },
        { "a declaration claiming another encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r a=\"\xE9\"/>", false },
        { "a repeated attribute", "<r a=\"1\" a=\"2\"/>", false },
        { "an undefined entity", "<r a=\"&undefined;\"/>", false },
        { "a bare ampersand", "<r>a & b</r>", false },
        { "a zero byte inside", std::string ("<r a=\"1\"/>\0<r/>", 15), false },
    };

    // No document in this table nests deeper than two elements, so the limit of 8 never decides a
    // result here.
    for (const auto& c : cases)
        EXPECT_EQ (hasSafeXmlStructure (c.text, 8), c.safe) << c.name;
}
