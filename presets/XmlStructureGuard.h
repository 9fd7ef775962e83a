#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace plain_preset_manager::presets
{
/** Looks over an XML text before the framework's parser sees it, and refuses what would hurt that
    parser or what it would take in part: a document type declaration (whose entities it expands
    recursively), nesting deeper than the limit (it recurses once per element level), and any text
    that is not one well-formed XML document in UTF-8 (unterminated markup, mismatched or missing
    closing tags, content after the root element, characters XML does not allow, broken UTF-8,
    repeated attributes), which the framework's lenient parser would read as far as it could. A
    strict parser (expat) does the looking; it never expands anything, as the declaration is
    refused before it is read. One leniency: a character reference to a control character
    ("&#1;"), which the framework's own writer uses for such characters in a text, is read as it
    always was; a raw control character is refused. Every reader of XML from a host or a disk asks
    this one guard.

    onElementContent, when given, hears the offset just past every start tag that is not
    self-closing, in text order, for callers that prepare element content for the parser. */
bool hasSafeXmlStructure (std::string_view text,
                          int maximumNestingDepth,
                          const std::function<void (size_t contentStart)>& onElementContent = {});
} // namespace plain_preset_manager::presets
