#pragma once

#include "gui/toolkit/FrameComboBoxAttachment.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace vandrelith
{
class LookAndFeel;
struct ThemeColours;

/** The choices of a choice parameter as clickable cells: a grid of rounded cells in a number of
    columns, or one row of pills (segmented). A hidden combo box carries the framework's parameter
    attachment, so automation, undo and preset loads move the selection and a click writes the
    parameter in one change gesture and undo step. Without a parameter it is a plain selector with
    callbacks. Cells may show the choices in another order (displayOrder). Message thread only. */
class ModelGrid : public juce::Component
{
public:
    explicit ModelGrid (LookAndFeel& lookAndFeel);
    ~ModelGrid() override;

    /** The cell labels, in display order. The same number of labels again only relabels. */
    void setOptions (const juce::StringArray& labels);

    /** Refills the combo box: item k + 1 carries the label of the cell that shows choice k. */
    void rebuildComboBox();

    /** Binds the selection to a choice parameter (replacing an earlier binding); call after setOptions. */
    void attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    /** Selects a choice (in parameter order); a choice outside the options is ignored. With notify,
        the parameter is written (when attached) and onSelectionChanged runs. */
    void setSelected (int choice, bool notify);

    /** Shows choice order[i] in cell i (a permutation of the choices; empty: cell i shows choice i),
        keeping the selection. */
    void setDisplayOrder (std::vector<int> order);

    /** The grid colour set: accent, dimmed accent, text and cell colours of the theme. */
    void applyThemeColours (const ThemeColours& colours);

    /** The choice that a cell shows. */
    int choiceOfCell (int cell) const;

    /** A cell's rectangle in local pixels, in the look the grid has now; empty outside the options. */
    juce::Rectangle<float> getCellBounds (int cell) const;

    /** A cell's pill in the segmented look; empty without options. */
    juce::Rectangle<float> getSegmentedCellBounds (int cell) const;

    /** The segmented look is used (a single option always uses the grid look). */
    bool usesSegmentedLook() const noexcept { return segmented && options.size() > 1; }

    /** The cell under a point, or -1. */
    int cellAt (juce::Point<float> position) const;

    bool isAttached() const noexcept { return attachment != nullptr; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void enablementChanged() override;

    std::function<void (int)> onSelectionChanged;
    std::function<void (int)> onOptionClicked;
    LookAndFeel& lookAndFeel;
    juce::ComboBox comboBox;
    std::unique_ptr<vandrelith::FrameComboBoxAttachment> attachment;
    juce::StringArray options;
    int columns = 4;
    int selectedIndex = 0;
    int hoveredCell = -1;
    bool columnStyle = false;
    bool segmented = false;
    bool outerMargin = true;
    std::vector<int> displayOrder;
    juce::Colour accentColour, dimAccentColour, textColour, cellColour;

private:
    void followComboBox();
    void setHoveredCell (int cell);
    void paintSegmented (juce::Graphics&);
    void paintGrid (juce::Graphics&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelGrid)
};
} // namespace vandrelith
