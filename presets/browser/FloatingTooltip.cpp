/*
 * Holds the browser's tooltip texts and draws the label that shows them. A control's component ID
 * leads to an entry with text, least width and placement; widthFor() then widens the label where
 * the text needs it. Measuring and painting derive the font from textScale in the same way, so
 * they agree while the label is as tall as its height constant.
 */
#include "presets/browser/FloatingTooltip.h"

#include "presets/browser/BrowserLook.h"

#include <cmath>

namespace plain_preset_manager::gui::presets
{
namespace
{
using geometry::TooltipPlacement;

// "presetSignleColour" is the colour button's ID as the rows set it.
const TooltipEntry tooltipEntries[] = {
    { "presetFakeShop", "Shop expansion packs", 200, TooltipPlacement::above, {} },
    { "presetLefty", "Go to previous preset", 220, TooltipPlacement::below, {} },
    { "presetRighty", "Go to next preset", 180, TooltipPlacement::below, {} },
    { "presetFilterByC", "Sort by tag", 120, TooltipPlacement::below, {} },
    { "presetRandomB", "Load random preset", 200, TooltipPlacement::below, {} },
    { "presetSaveB", "Save preset", 130, TooltipPlacement::below, {} },
    { "presetDeleteB", "Delete preset", 130, TooltipPlacement::below, {} },
    { "presetImportB", "Import preset pack", 180, TooltipPlacement::below, {} },
    { "presetCreateB", "Create preset pack", 180, TooltipPlacement::below, {} },
    { "presetEditPack", "Edit pack", 100, TooltipPlacement::above, {} },
    { "presetSignleColour", "Tag preset", 100, TooltipPlacement::offset, { 80, -15 } },
    { "goto", "Go to pack", 100, TooltipPlacement::offset, { -100, 75 } },
    { "eye", "Show/Hide", 100, TooltipPlacement::offset, { -122, -15 } },
};
} // namespace

const TooltipEntry* findTooltipEntry (const juce::String& componentId)
{
    // The IDs must match exactly. The returned pointer refers to the static table, so it stays
    // valid and is not the caller's to delete.
    for (const auto& entry : tooltipEntries)
        if (componentId == entry.componentId)
            return &entry;
    return nullptr;
}

FloatingTooltip::FloatingTooltip()
{
    setInterceptsMouseClicks (false, false);
}

void FloatingTooltip::setText (const juce::String& newText)
{
    if (text == newText)
        return;
    text = newText;
    repaint();
}

int FloatingTooltip::widthFor (const juce::String& textToShow, int entryWidth) const
{
    // The font size is 0.6 * 38 = 22.8 at the default scale. A text 150.2 wide needs 157.2 with
    // its padding, so an entry width of 130 grows to 158, while 180 stays.
    const auto textWidth = getPresetFont (textScale * (float) (height - 2)).getStringWidthFloat (textToShow);
    return juce::jmax (entryWidth, (int) std::ceil (textWidth + 2.0f * textPadding));
}

void FloatingTooltip::paint (juce::Graphics& g)
{
    // Inset by one pixel because the outline is centred on the box's edge and would otherwise be
    // clipped on its outer half.
    const auto box = juce::Rectangle<float> (1.0f, 1.0f, (float) getWidth() - 2.0f, (float) getHeight() - 2.0f);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (box, 6.0f);

    g.setFont (getPresetFont (textScale * (float) juce::jmax (0, getHeight() - 2)));
    g.setColour (juce::Colours::white);
    g.drawRoundedRectangle (box, 6.0f, 1.0f);
    g.drawText (text, box, juce::Justification::centred, true);
}
} // namespace plain_preset_manager::gui::presets
