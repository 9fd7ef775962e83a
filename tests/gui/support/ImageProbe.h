#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith::test
{
/** The component and its children painted into a fresh transparent ARGB image of its size. */
juce::Image paintToImage (juce::Component& component);

/** An image of the given size painted by a function (for painters that take a Graphics). */
juce::Image paintWith (int width, int height, const std::function<void (juce::Graphics&)>& paint,
                       juce::Colour background = juce::Colours::transparentBlack);

/** Largest difference of the four channels, 0 to 255. */
int channelDistance (juce::Colour a, juce::Colour b) noexcept;

/** Largest channel difference between two images over all their pixels; 255 when their sizes differ. */
int channelDistance (const juce::Image& a, const juce::Image& b);

/** The same, leaving out the pixels inside the region: what a partial repaint leaves as it was. */
int channelDistanceOutside (const juce::Image& a, const juce::Image& b, const juce::RectangleList<int>& region);

/** Pixels in the area (the whole image by default) for which the test holds. */
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& test,
                 juce::Rectangle<int> area = {});

/** Pixels within the tolerance of the colour. */
int countPixelsNear (const juce::Image& image, juce::Colour colour, int tolerance = 8, juce::Rectangle<int> area = {});

/** The smallest rectangle holding every pixel whose alpha exceeds the threshold; empty when none does. */
juce::Rectangle<int> boundsOfOpaquePixels (const juce::Image& image, int alphaThreshold = 0);

/** The mean of the area's pixels, alpha included. */
juce::Colour averageColour (const juce::Image& image, juce::Rectangle<int> area = {});
} // namespace vandrelith::test
