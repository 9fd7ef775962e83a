#pragma once

#include "gui/mixer/MaskedPathFill.h"

#include <juce_graphics/juce_graphics.h>

#include <span>

namespace vandrelith
{
class LookAndFeel;

/** The theme's curve-fill gradient from `from` (top colour) to `to` (bottom colour, faint unless
    strongBottom), through the middle colour halfway; opacity scales it. */
juce::ColourGradient signatureGradient (const LookAndFeel&, juce::Point<float> from, juce::Point<float> to, float opacity,
                                        bool strongBottom);

/** Fills a path with the theme's curve-fill gradient from `from` (top colour) to `to` (bottom
    colour, faint unless strongBottom), through the middle colour halfway; opacity scales it. */
void paintSignatureGradientFill (juce::Graphics&, const LookAndFeel&, const juce::Path& path, juce::Point<float> from,
                                 juce::Point<float> to, float opacity, bool strongBottom);

/** The area between an 81-point curve and a baseline, filled with the curve-fill gradient from
    peakY to the baseline and faded out towards both ends of [left, left + width] by a sine taper
    raised to `exponent`. Draws nothing for a width of 0 or a curve less than half a pixel high. */
void paintSignatureGradientFillEdgeTapered (juce::Graphics&, const LookAndFeel&, std::span<const float> xs,
                                            std::span<const float> ys, float baseline, float peakY, float left, float width,
                                            float exponent, bool strongBottom);

/** An edge-tapered fill made once and painted many times (what the function above draws): cells
    keep one while the curve it follows does not change. The taper is laid out on the pixel grid of
    a drawing context translated by `pixelOffset` (only its fraction matters), so painting it takes
    the renderer's fast path. */
class EdgeTaperedFill
{
public:
    EdgeTaperedFill() = default;
    EdgeTaperedFill (std::span<const float> xs, std::span<const float> ys, float baseline, float peakY, float left, float width,
                     float exponent, bool strongBottom, juce::Point<float> pixelOffset = {});

    void paint (juce::Graphics&, const LookAndFeel&) const;

    bool isEmpty() const noexcept { return fill.isEmpty(); }

    /** The taper: m = ceil(width) columns (at least 1), alpha sin(pi c / (m - 1))^exponent inside,
        0 at both end columns; a single column is opaque. */
    static juce::Image makeTaperMask (float width, float exponent);

private:
    MaskedPathFill fill; // the taper stretched over the fill's area, one byte per pixel
    float left = 0.0f, peakY = 0.0f, baseline = 0.0f;
    bool strongBottom = false;
};
} // namespace vandrelith
