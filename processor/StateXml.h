#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <string_view>

namespace vandrelith
{
/** The plug-in state as text: the XML of a state tree, the preset-state object that carries it in a
    preset file ({"valueTreeXml": text}) and the host's binary-wrapped chunk. Every reader refuses
    text that could hurt the parser or that it would read only in part (a declaration, absurd
    nesting or size, anything not well-formed) before parsing it, so a text is applied whole or not
    at all. */
struct StateXml
{
    static inline const juce::Identifier valueTreeXmlProperty { "valueTreeXml" };

    /** The tree's XML in the default text format (with the declaration); empty when it cannot be made. */
    static juce::String toText (const juce::ValueTree& state);

    /** The tree the text holds, or an invalid tree when the text is empty, unsafe, malformed or its
        root is not of the expected type. */
    static juce::ValueTree fromText (const juce::String& text, const juce::Identifier& expectedType);

    /** {"valueTreeXml": toText (state)}. */
    static juce::var toPresetStateObject (const juce::ValueTree& state);

    /** fromText of the object's "valueTreeXml" (empty when the var holds no such string). */
    static juce::ValueTree fromPresetStateObject (const juce::var& object, const juce::Identifier& expectedType);

    /** The framework's binary-wrapped XML of a host chunk; null when the bytes are no such chunk or
        their text is unsafe to parse. */
    static std::unique_ptr<juce::XmlElement> fromBinaryChunk (const void* data, int sizeInBytes);

    /** Well-formed, no declarations and no nesting or size beyond what a state tree could need. */
    static bool isSafeToParse (const juce::String& text);
    static bool isSafeToParse (std::string_view utf8Text);

    static constexpr int maximumNestingDepth = 64;
    static constexpr int maximumTextBytes = 8 * 1024 * 1024;
};
} // namespace vandrelith
