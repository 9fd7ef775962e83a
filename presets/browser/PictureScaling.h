#pragma once

#include <juce_graphics/juce_graphics.h>

/** How a pack picture is kept for an area it is drawn into: only the part the area shows, and no
    more pixels than the area has on screen (nor than the picture has). Pure functions, any thread. */
namespace plain_preset_manager::gui::presets::picture_scaling
{
enum class Placement
{
    fit, // the whole picture, as large as fits (cards and save choices)
    fill // the centred part that covers the area (header rows)
};

/** The part of a picture of the given size that an area of the given size shows. */
juce::Rectangle<int> visiblePart (juce::Point<int> pictureSize, juce::Point<int> areaSize, Placement placement);

/** The size at which to keep that part for an area of areaSize device pixels: the part's size on
    screen, never larger than the part itself; at least one pixel on a side. */
juce::Point<int> keptSize (juce::Point<int> pictureSize, juce::Point<int> areaSize, Placement placement);

/** The part of the picture, scaled down to size (never up) in one box-filter step: each pixel the
    average of what it covers. The same format as the picture. It only touches pixel memory, never
    the framework's renderer, so it is safe on any thread at any time. */
juce::Image scaleDown (const juce::Image& picture, juce::Rectangle<int> part, juce::Point<int> size);
} // namespace plain_preset_manager::gui::presets::picture_scaling
