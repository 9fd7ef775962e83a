#include "presets/XmlStructureGuard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plain_preset_manager::presets::hasSafeXmlStructure;

TEST (XmlStructureGuard, refusesDeclarationsUnterminatedMarkupAndNestingBeyondTheLimit)
{
    const auto nested = [] (int levels)
    {
        std::string text;
        for (int i = 0; i < levels; ++i)
            text += "<a>";
        return text;
    };

    struct Case { const char* name; std::string text; bool safe; };
    const Case cases[] = {
        { "a plain document", "<?xml version=\"1.0\"?>\n<r a=\"1\"><b/><c>text</c></r>", true },
        { "markup inside a comment, CDATA and an attribute", "<r><!-- <<<< --><![CDATA[<a><a><a>]]><b x='>' y=\"<a>\"/></r>", true },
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
    const std::string text = "<r><a/><b x=\">\">text</b><c> </c></r>";
    std::vector<size_t> starts;
    ASSERT_TRUE (hasSafeXmlStructure (text, 8, [&] (size_t start) { starts.push_back (start); }));
    EXPECT_EQ (starts, (std::vector<size_t> { 3, 16, 27 }));
}
