#include "processor/StateXml.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

namespace vandrelith
{
namespace
{
bool startsWithAt (std::string_view text, size_t position, std::string_view prefix) noexcept
{
    return text.substr (position, prefix.size()) == prefix;
}

// The framework's parser recurses once per element level and expands entities declared in a DTD;
// a crafted chunk or preset would overflow the stack or the memory. The count may overestimate the
// depth, never underestimate it: quoted attribute values are skipped as the parser skips them.
bool hasSafeStructure (std::string_view text) noexcept
{
    int depth = 0;
    size_t position = 0;

    auto skipPast = [&] (std::string_view terminator, size_t from)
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
            if (text[end - 1] != '/' && ++depth > StateXml::maximumNestingDepth)
                return false;
        }
    }

    return true;
}
} // namespace

juce::String StateXml::toText (const juce::ValueTree& state)
{
    if (const auto xml = state.createXml())
        return xml->toString();

    return {};
}

juce::ValueTree StateXml::fromText (const juce::String& text, const juce::Identifier& expectedType)
{
    if (text.isEmpty() || ! isSafeToParse (text))
        return {};

    const auto xml = juce::parseXML (text);
    // The tag must match exactly: the framework's own tree lookups are case-sensitive.
    if (xml == nullptr || xml->getTagName() != expectedType.toString())
        return {};

    return juce::ValueTree::fromXml (*xml);
}

juce::var StateXml::toPresetStateObject (const juce::ValueTree& state)
{
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (valueTreeXmlProperty, toText (state));
    return result;
}

juce::ValueTree StateXml::fromPresetStateObject (const juce::var& object, const juce::Identifier& expectedType)
{
    const auto& text = object.getProperty (valueTreeXmlProperty, {});
    if (! text.isString())
        return {};

    return fromText (text.toString(), expectedType);
}

std::unique_ptr<juce::XmlElement> StateXml::fromBinaryChunk (const void* data, int sizeInBytes)
{
    constexpr juce::uint32 binaryXmlMagic = 0x21324356;

    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != binaryXmlMagic)
        return {};

    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    const auto text = juce::String::fromUTF8 (static_cast<const char*> (data) + 8, juce::jmin (sizeInBytes - 8, declaredLength));
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (text);
}

bool StateXml::isSafeToParse (const juce::String& text)
{
    const auto bytes = text.getNumBytesAsUTF8();
    if (bytes > (size_t) maximumTextBytes)
        return false;

    return hasSafeStructure (std::string_view (text.toRawUTF8(), bytes));
}
} // namespace vandrelith
