#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
class LookAndFeel;

/** A web link of the settings popup: upper-case text with an "opens elsewhere" icon at the right.
    A click opens the address through the LinkOpener (the system's browser, on a thread of its own);
    an address that is not well formed does nothing. */
class LinkRow : public juce::Button
{
public:
    LinkRow (const juce::String& text, LookAndFeel& lookAndFeel);
    ~LinkRow() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    using juce::Button::clicked;
    void clicked() override;

    LookAndFeel& lookAndFeel;
    juce::URL url;
    juce::Colour colour { juce::Colours::white };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LinkRow)
};
} // namespace vandrelith
