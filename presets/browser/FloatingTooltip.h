#pragma once

#include "presets/browser/BrowserGeometry.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace plain_preset_manager::gui::presets
{
/** What the browser's tooltip says about a control, keyed by the control's component ID. */
struct TooltipEntry
{
    const char* componentId;
    const char* text;
    int width;
    geometry::TooltipPlacement placement;
    juce::Point<int> offset;
};

/** The entry for a component ID, or null for a control the tooltip does not describe. */
const TooltipEntry* findTooltipEntry (const juce::String& componentId);

/** The browser's small floating label: a black rounded box with a white outline and one line of
    text. It never takes the mouse, so it may lie over anything. */
class FloatingTooltip : public juce::Component
{
public:
    static constexpr int height = 40;

    /** The room between the text and each side of the box: about what the table's widths leave the
        tightest of their texts that stay clear of the outline, so a tooltip grown for its text
        looks like them and none of them grows. */
    static constexpr float textPadding = 3.5f;

    FloatingTooltip();

    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    /** The width for a text: the entry's width, or just wide enough for the text with its padding
        on both sides where the entry's width is not (the browser's face runs a little wider than the
        one the widths were made for). */
    int widthFor (const juce::String& textToShow, int entryWidth) const;

    void paint (juce::Graphics& g) override;

    float textScale = 0.6f;

private:
    juce::String text;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FloatingTooltip)
};
} // namespace plain_preset_manager::gui::presets
