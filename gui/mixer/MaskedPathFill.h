#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vandrelith
{
/** A path filled with a gradient whose alpha is scaled by a per-pixel mask. The renderer is never
    clipped by the mask (its edge tables can copy over their own memory when a clip by an image is
    clipped again by a path): the gradient times the mask is kept as an image, made again only when
    the gradient changes, and drawn clipped by the path alone. */
class MaskedPathFill
{
public:
    MaskedPathFill() = default;

    /** `mask` holds one alpha per pixel (a single-channel image); its top-left pixel lies at
        `maskOrigin`, and it covers the path. */
    MaskedPathFill (juce::Path path, juce::Image mask, juce::Point<float> maskOrigin);

    void paint (juce::Graphics&, const juce::ColourGradient&) const;

    bool isEmpty() const noexcept { return path.isEmpty() || ! mask.isValid(); }

private:
    juce::Image tint (const juce::ColourGradient&) const;

    juce::Path path;
    juce::Image mask;
    juce::Point<float> maskOrigin;

    mutable juce::Image tinted;
    mutable juce::ColourGradient tintedWith;
};
} // namespace vandrelith
