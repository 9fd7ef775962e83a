#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
class LookAndFeel;

/** A small floating note that explains why a control is unavailable while tooltips are off. Its owner
    puts it into the editor window, above every view (never into a host's component around the
    editor); it never takes the mouse and leaves its parent when destroyed. */
class HoverInfoBox : public juce::Component
{
public:
    explicit HoverInfoBox (LookAndFeel& lookAndFeel);
    ~HoverInfoBox() override;

    /** The text laid out centred at a width in pixels, in the tooltip style. */
    juce::TextLayout buildLayout (float width) const;

    /** Repaints when the text changes. */
    void setText (const juce::String& newText);
    const juce::String& getText() const noexcept { return text; }

    void paint (juce::Graphics&) override;

    static constexpr float layoutWidth = 220.0f; // design units

private:
    LookAndFeel& lookAndFeel;
    juce::String text;

    // The layout as last painted, with the scale and colour it was made for.
    juce::TextLayout paintedLayout;
    juce::String paintedText;
    float paintedScale = -1.0f;
    juce::Colour paintedColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HoverInfoBox)
};
} // namespace vandrelith
