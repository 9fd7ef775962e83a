#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace plain_preset_manager::presets
{
/** Looks over an XML text before the framework's parser sees it, and refuses what would hurt that
    parser: a declaration ("<!DOCTYPE" and friends, whose entities it expands recursively and whose
    markup it parses out of sight of any depth count), unterminated markup, and nesting deeper than
    the limit (it recurses once per element level). The depth count may overestimate, never
    underestimate: quoted attribute values are skipped as the parser skips them. Every reader of XML
    from a host or a disk asks this one guard.

    onElementContent, when given, hears the offset just past every start tag that is not
    self-closing, in text order, for callers that prepare element content for the parser. */
bool hasSafeXmlStructure (std::string_view text,
                          int maximumNestingDepth,
                          const std::function<void (size_t contentStart)>& onElementContent = {});
} // namespace plain_preset_manager::presets
