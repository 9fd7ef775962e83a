#include "presets/XmlStructureGuard.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

namespace plain_preset_manager::presets
{
namespace
{
/** One run of the strict parser over a text: it only checks, and its handlers count the depth,
    refuse a document type declaration before any of it is read, and tell where content begins. */
struct Check
{
    XML_Parser parser;
    std::string_view text;
    int maximumNestingDepth;
    const std::function<void (size_t)>& onElementContent;
    int depth = 0;

    void refuse() { XML_StopParser (parser, XML_FALSE); }

    static void XMLCALL startElement (void* check, const XML_Char*, const XML_Char**)
    {
        static_cast<Check*> (check)->enter();
    }

    static void XMLCALL endElement (void* check, const XML_Char*)
    {
        --static_cast<Check*> (check)->depth;
    }

    static void XMLCALL startDocumentType (void* check, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<Check*> (check)->refuse();
    }

    void enter()
    {
        if (++depth > maximumNestingDepth)
        {
            refuse();
            return;
        }

        if (onElementContent == nullptr)
            return;

        // The start tag is the parser's current event; an empty-element tag ("<a/>") has no content.
        const auto end = (size_t) XML_GetCurrentByteIndex (parser) + (size_t) XML_GetCurrentByteCount (parser);
        if (end >= 2 && end <= text.size() && text[end - 2] != '/')
            onElementContent (end);
    }
};

bool isControlCharacterTheFrameworkEscapes (long code) noexcept
{
    return code > 0 && code < 0x20 && code != 0x9 && code != 0xA && code != 0xD;
}

/** The framework's writer escapes a control character in a text as a character reference ("&#1;"),
    which XML 1.0 does not allow, and its parser reads it back; files and chunks written that way
    stay readable. For the strict parser, such references become the same length of reference to a
    tab; a raw control character stays what it is, not well-formed. Empty when nothing needs it. */
std::string withEscapedControlCharactersAsTabs (std::string_view text)
{
    std::string copy;
    for (auto at = text.find ("&#"); at != std::string_view::npos; at = text.find ("&#", at + 2))
    {
        const auto hex = at + 2 < text.size() && text[at + 2] == 'x';
        const auto digitsStart = at + (hex ? 3 : 2);
        const auto end = text.find (';', digitsStart);
        if (end == std::string_view::npos || end == digitsStart || end - digitsStart > 8)
            continue;

        const auto digits = text.substr (digitsStart, end - digitsStart);
        const auto isDigit = [hex] (char c) { return (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))); };
        if (! std::all_of (digits.begin(), digits.end(), isDigit)
            || ! isControlCharacterTheFrameworkEscapes (std::strtol (std::string (digits).c_str(), nullptr, hex ? 16 : 10)))
            continue;

        if (copy.empty())
            copy = text;
        std::fill (copy.begin() + (std::ptrdiff_t) digitsStart, copy.begin() + (std::ptrdiff_t) end, '0');
        copy[end - 1] = '9';
    }
    return copy;
}
} // namespace

bool hasSafeXmlStructure (std::string_view text, int maximumNestingDepth, const std::function<void (size_t)>& onElementContent)
{
    if (text.size() > (size_t) INT_MAX)
        return false;

    // Read as UTF-8 whatever the text's declaration says, as the framework reads it.
    const auto parser = XML_ParserCreate ("UTF-8");
    if (parser == nullptr)
        return false;

    const auto neutralised = withEscapedControlCharactersAsTabs (text);
    const auto checked = neutralised.empty() ? text : std::string_view (neutralised);

    Check check { parser, checked, maximumNestingDepth, onElementContent };
    XML_SetUserData (parser, &check);
    XML_SetElementHandler (parser, Check::startElement, Check::endElement);
    XML_SetStartDoctypeDeclHandler (parser, Check::startDocumentType);

    const auto status = XML_Parse (parser, checked.data(), (int) checked.size(), XML_TRUE);
    XML_ParserFree (parser);
    return status == XML_STATUS_OK;
}
} // namespace plain_preset_manager::presets
