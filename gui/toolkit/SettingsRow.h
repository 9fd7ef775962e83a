#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
class LookAndFeel;
struct ThemeColours;

/** One line of the settings popup: an upper-case label in a fixed column on the left and a control
    (laid out by the kind of row) right of it. Rows read no state themselves; their owner wires
    them. Message thread only. */
class SettingsRow : public juce::Component
{
public:
    SettingsRow (const juce::String& label, LookAndFeel& lookAndFeel);
    ~SettingsRow() override;

    void enablementChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;

    virtual void updateColours (const ThemeColours& colours);

    /** Places the row's control in the area right of the label column. */
    virtual void layoutContent (juce::Rectangle<int> area) = 0;

    /** Width of the label column in pixels at the current UI scale. */
    int getLabelColumnWidth() const;

    LookAndFeel& lookAndFeel;
    juce::String label;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsRow)
};
} // namespace vandrelith
