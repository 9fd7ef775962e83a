/*
 * Turns state trees into XML text and back, either directly, inside a preset object or inside a
 * host's binary chunk. The preset route goes through toText and fromText, while the chunk reader
 * unwraps its own bytes and returns the parsed element without checking the root tag. Both parsing
 * routes pass isSafeToParse first, and any refusal comes back as an empty result. No state is kept
 * between calls.
 */
#include "processor/StateXml.h"

#include "presets/XmlStructureGuard.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <string_view>

namespace vandrelith
{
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
    // The var takes a counted reference, so the object is freed with the last var that holds it.
    juce::var result (object);
    object->setProperty (valueTreeXmlProperty, toText (state));
    return result;
}

juce::ValueTree StateXml::fromPresetStateObject (const juce::var& object, const juce::Identifier& expectedType)
{
    // A var that is no object, or lacks the key, yields the void fallback, which the string test
    // refuses.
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

    // A declared length of 2^31 or more turns negative in the cast and is refused below with zero.
    const auto declaredLength = (int) juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4));
    if (declaredLength <= 0)
        return {};

    // The bytes themselves are checked, before any decoding could mend broken UTF-8. The framework
    // writes the text and a terminating zero: the text ends at the first zero, and only zeros may
    // follow it.
    const std::string_view bytes (static_cast<const char*> (data) + 8, (size_t) juce::jmin (sizeInBytes - 8, declaredLength));
    const auto end = bytes.find ('\0');
    if (end != std::string_view::npos && bytes.find_first_not_of ('\0', end) != std::string_view::npos)
        return {};

    // Without a zero, end is npos and substr takes all the bytes.
    const auto text = bytes.substr (0, end);
    if (! isSafeToParse (text))
        return {};

    return juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size()));
}

bool StateXml::isSafeToParse (const juce::String& text)
{
    return isSafeToParse (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

bool StateXml::isSafeToParse (std::string_view text)
{
    // Size is tested first, so the structure scan never walks more than 8 MiB.
    return text.size() <= (size_t) maximumTextBytes
        && plain_preset_manager::presets::hasSafeXmlStructure (text, maximumNestingDepth);
}
} // namespace vandrelith
