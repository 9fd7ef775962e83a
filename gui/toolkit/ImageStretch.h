#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
/** Stretches an ARGB image over the whole of another, bilinearly between the source's pixel centres,
    the pixels beyond an edge equal to the edge pixel: what the renderer's drawImage draws for a plain
    stretch, several times faster (each source row is stretched across once, then rows are blended).
    Both images must be ARGB; an invalid or empty one leaves the destination as it is. */
void stretchImage (const juce::Image& source, juce::Image& destination);
} // namespace vandrelith
