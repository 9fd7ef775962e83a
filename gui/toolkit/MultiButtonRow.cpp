/*
 * Wraps a ModelGrid as a settings row and keeps its own copy of the labels and the selected index
 * beside the grid's. A click reaches the row through the grid's callback, which updates the copy
 * and passes the index on; select goes the other way and moves both silently.
 */
#include "gui/toolkit/MultiButtonRow.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/ModelGrid.h"

#include <cmath>

namespace vandrelith
{
MultiButtonRow::MultiButtonRow (const juce::String& rowLabel, const juce::StringArray& rowOptions, LookAndFeel& lnf)
    : SettingsRow (rowLabel, lnf), grid (std::make_unique<ModelGrid> (lnf)), options (rowOptions)
{
    grid->setOptions (options);
    // Counts only with a single option, when the grid falls back from pills to cells.
    grid->columns = 2;
    grid->segmented = true;
    grid->outerMargin = false;
    grid->columnStyle = true;
    grid->onSelectionChanged = [this] (int index)
    {
        // Stored before forwarding, so the owner's callback already reads the new index from the
        // row.
        selectedIndex = index;
        if (onSelectionChanged != nullptr)
            onSelectionChanged (index);
    };
    addAndMakeVisible (*grid);
    updateColours (lookAndFeel.getColours());
}

MultiButtonRow::~MultiButtonRow() = default;

void MultiButtonRow::setButtonLabel (int index, const juce::String& text)
{
    if (! juce::isPositiveAndBelow (index, options.size()))
        return;

    options.set (index, text);
    // The grid takes the whole list; as the count is unchanged, it renames its items and keeps the
    // selection.
    grid->setOptions (options);
    grid->setSelected (selectedIndex, false);
}

void MultiButtonRow::select (int index)
{
    if (! juce::isPositiveAndBelow (index, options.size()) || index == grid->selectedIndex)
        return;

    // The grid is moved without notifying, so its callback will not update this copy.
    selectedIndex = index;
    grid->setSelected (index, false);
}

void MultiButtonRow::enablementChanged()
{
    repaint();
    grid->setEnabled (isEnabled());
    grid->repaint();
}

void MultiButtonRow::updateColours (const ThemeColours& colours)
{
    repaint();
    grid->applyThemeColours (colours);
}

void MultiButtonRow::layoutContent (juce::Rectangle<int> area)
{
    const auto s = lookAndFeel.getUiScale();
    const auto w = (int) std::nearbyint (100.0f * s);
    // Whole pixels keep the grid on the pixel raster: at scale 1.5 it is 150 by 27.
    const auto h = (int) std::nearbyint (18.0f * s);
    // Right-aligned; a row too narrow for the pills lets them reach into the label column rather
    // than past its right edge.
    grid->setBounds (area.getRight() - w, area.getY() + (area.getHeight() - h) / 2, w, h);
}
} // namespace vandrelith
