/*
 * Draws a path with a gradient dimmed by a mask image. Painting compares the gradient with the one
 * last used, has the tinted image rebuilt if they differ, and then draws it clipped to the path.
 * The cached image and gradient are mutable, so the const paint call still changes state.
 */
#include "gui/mixer/MaskedPathFill.h"

namespace vandrelith
{
MaskedPathFill::MaskedPathFill (juce::Path pathToFill, juce::Image alphaMask, juce::Point<float> origin)
    : path (std::move (pathToFill)), mask (std::move (alphaMask)), maskOrigin (origin)
{
    jassert (! mask.isValid() || mask.getFormat() == juce::Image::SingleChannel);
}

juce::Image MaskedPathFill::tint (const juce::ColourGradient& gradient) const
{
    const auto width = mask.getWidth(), height = mask.getHeight();
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        juce::Graphics g (image);
        // The gradient is given in the path's coordinates; the shift puts the mask's origin on the
        // image's first pixel.
        g.addTransform (juce::AffineTransform::translation (-maskOrigin));
        g.setGradientFill (gradient);
        g.fillAll();
    }

    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readWrite);
    const juce::Image::BitmapData alphas (mask, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < height; ++y)
    {
        auto* pixel = reinterpret_cast<juce::PixelARGB*> (pixels.getLinePointer (y));
        const auto* alpha = alphas.getLinePointer (y);
        for (int x = 0; x < width; ++x, alpha += alphas.pixelStride)
            pixel[x].multiplyAlpha (*alpha); // premultiplied: every channel scales
    }
    return image;
}

void MaskedPathFill::paint (juce::Graphics& g, const juce::ColourGradient& gradient) const
{
    if (isEmpty())
        return;

    if (! tinted.isValid() || ! (tintedWith == gradient))
    {
        tinted = tint (gradient);
        tintedWith = gradient;
    }

    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (path);
    // The image would otherwise be drawn with the opacity the context last had.
    g.setOpacity (1.0f);
    g.drawImageTransformed (tinted, juce::AffineTransform::translation (maskOrigin));
}
} // namespace vandrelith
