#pragma once

#include "presets/PresetTypes.h"
#include "presets/browser/PackPictures.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The preset browser's own look: fixed colours, its own typeface and its icons. The browser never
    takes the editor's theme, so it looks the same in every product that embeds it. */
namespace plain_preset_manager::gui::presets
{
using PresetColourTag = plain_preset_manager::presets::PresetColourTag;

namespace colours
{
constexpr juce::uint32 idleIcon = 0xFF777777;     // icons, slashed circle, unlit swatch outline
constexpr juce::uint32 accent = 0xFF65FF82;       // shop link, highlighted dialog buttons
constexpr juce::uint32 rule = 0xFF5A5A5A;         // frame, column and bar rules
constexpr juce::uint32 label = 0xFFB8B8B8;        // headings, action separators, idle button text
constexpr juce::uint32 currentRow = 0xFF4D4D4D;   // the preset the browser points at
constexpr juce::uint32 hoveredRow = 0xFF343434;   // a row under the pointer, highlighted text buttons
constexpr juce::uint32 dialogCard = 0xFF242424;
constexpr juce::uint32 editPackText = 0xFF999999;
constexpr juce::uint32 dialogArrowGrey = 0xFF808080; // the part of the dialog arrow that takes the colour too
} // namespace colours

/** The browser's typeface at a height in the framework's font units. The typeface is made once, on
    first use, from the embedded font, and kept for the life of the process. */
juce::Font getPresetFont (float height);

/** 1 yellow, 2 orange, 3 red; grey for 0 and any other value. */
juce::Colour getColourForTag (PresetColourTag tag);

/** A pack card's picture: the card rounded (corner 8) and black, the picture fitted into the square
    at its top, then each veil over the whole card. */
void drawPackCardPicture (juce::Graphics& g, juce::Rectangle<int> card, const PackPictures::Picture& picture,
                          std::initializer_list<juce::Colour> veils);

/** Where a pack card writes its pack's name: below the picture, the given width. */
juce::Rectangle<int> packCardNameArea (juce::Rectangle<int> card, int width);

/** An embedded drawing; null when the data does not parse. */
std::unique_ptr<juce::Drawable> loadDrawable (const char* data, int size);

/** A copy of an icon with white and black (and the dialog arrow's grey when asked) in one colour. */
std::unique_ptr<juce::Drawable> recolouredCopy (const juce::Drawable& icon, juce::Colour colour, bool includingGrey = false);

/** An embedded icon, parsed once per process and shared (every pack card has the same four). With a
    colour: the icon recoloured as recolouredCopy does it, also made once. Null when it does not parse. */
std::shared_ptr<const juce::Drawable> sharedIcon (const char* data, int size);
std::shared_ptr<const juce::Drawable> sharedIcon (const char* data, int size, juce::Colour colour, bool includingGrey = false);
} // namespace plain_preset_manager::gui::presets
