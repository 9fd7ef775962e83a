#include "presets/XmlStructureGuard.h"

namespace plain_preset_manager::presets
{
namespace
{
bool startsWithAt (std::string_view text, size_t position, std::string_view prefix) noexcept
{
    return text.substr (position, prefix.size()) == prefix;
}
} // namespace

bool hasSafeXmlStructure (std::string_view text, int maximumNestingDepth, const std::function<void (size_t)>& onElementContent)
{
    int depth = 0;
    size_t position = 0;

    const auto skipPast = [&] (std::string_view terminator, size_t from)
    {
        const auto end = text.find (terminator, from);
        position = end == std::string_view::npos ? text.size() : end + terminator.size();
        return end != std::string_view::npos;
    };

    while ((position = text.find ('<', position)) != std::string_view::npos)
    {
        if (startsWithAt (text, position, "<!--"))
        {
            if (! skipPast ("-->", position + 4))
                return false;
        }
        else if (startsWithAt (text, position, "<![CDATA["))
        {
            if (! skipPast ("]]>", position + 9))
                return false;
        }
        else if (startsWithAt (text, position, "<?"))
        {
            if (! skipPast ("?>", position + 2))
                return false;
        }
        else if (startsWithAt (text, position, "<!"))
        {
            return false;
        }
        else if (startsWithAt (text, position, "</"))
        {
            --depth;
            if (! skipPast (">", position + 2))
                return false;
        }
        else
        {
            char quote = 0;
            auto end = position + 1;
            for (; end < text.size(); ++end)
            {
                const auto c = text[end];
                if (quote != 0)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                {
                    quote = c;
                }
                else if (c == '>')
                {
                    break;
                }
            }

            if (end >= text.size())
                return false;

            position = end + 1;
            if (text[end - 1] == '/')
                continue;

            if (++depth > maximumNestingDepth)
                return false;

            if (onElementContent != nullptr)
                onElementContent (position);
        }
    }

    return true;
}
} // namespace plain_preset_manager::presets
