#pragma once

#include "gui/toolkit/SettingsRow.h"

#include <functional>
#include <memory>

namespace vandrelith
{
class ModelGrid;

/** A settings row of choice pills (a segmented option grid without a parameter). The owner writes
    the setting in onSelectionChanged and moves the selection with select(). */
class MultiButtonRow : public SettingsRow
{
public:
    MultiButtonRow (const juce::String& label, const juce::StringArray& options, LookAndFeel& lookAndFeel);
    ~MultiButtonRow() override;

    /** Relabels one pill; an index outside the options is ignored. */
    void setButtonLabel (int index, const juce::String& text);

    /** Moves the selection without notifying (an index outside the options, or the current one, is ignored). */
    void select (int index);

    void enablementChanged() override;
    void updateColours (const ThemeColours& colours) override;
    void layoutContent (juce::Rectangle<int> area) override;

    std::function<void (int)> onSelectionChanged;
    std::unique_ptr<ModelGrid> grid;
    juce::StringArray options;
    int selectedIndex = 0;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MultiButtonRow)
};
} // namespace vandrelith
