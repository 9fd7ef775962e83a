#pragma once

#include <juce_core/juce_core.h>

#include <string>

/** A host chunk the framework's way around any text: magic word, length, the text and its zero. */
inline juce::MemoryBlock chunkOfText (const std::string& text)
{
    juce::MemoryBlock block;
    juce::MemoryOutputStream out (block, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) text.size() + 1);
    out.write (text.data(), text.size());
    out.writeByte (0);
    return block;
}

/** The text of a chunk made that way. */
inline std::string textOfChunk (const juce::MemoryBlock& chunk)
{
    return std::string (static_cast<const char*> (chunk.getData()) + 8, chunk.getSize() - 9);
}
