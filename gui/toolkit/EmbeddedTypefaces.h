#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace vandrelith
{
/** The editor's 13 embedded faces, in the look-and-feel's slot order: Inter Regular, Medium,
    SemiBold, Bold, ExtraBold; JetBrains Mono Regular to ExtraBold; Cousine Regular and Bold;
    Bricolage Grotesque SemiBold. */
struct EmbeddedTypefaces
{
    static constexpr int numFaces = 13;

    struct Face
    {
        const char* name;
        const void* data;
        size_t size;
    };

    static const std::array<Face, numFaces>& faces();

    /** Loads one face, which draws the characters it lacks from the system's faces (a user's names
        in any script). Data that does not hold a usable face gives the system's default sans-serif
        face instead, and a log line once per face name, so a damaged font never takes a host down. */
    static juce::Typeface::Ptr load (const Face& face);
};
} // namespace vandrelith
