#pragma once

#include "gui/toolkit/SettingsRow.h"

#include <functional>

namespace vandrelith
{
/** A settings row with a hue strip that picks the signature colour: only the hue changes, the
    saturation and brightness stay those of the default signature colour. A double-click anywhere
    in the row returns to the default. The owner writes the colour in onHexChanged. */
class SignatureHueRow : public SettingsRow
{
public:
    SignatureHueRow (const juce::String& label, LookAndFeel& lookAndFeel);
    ~SignatureHueRow() override;

    /** Normalises the text ("#RRGGBB"; unreadable text reads as the default); stores and repaints
        when it differs or a notification is asked for, then notifies (unless suppressNotify). */
    void setHex (juce::String text, juce::NotificationType notification);

    /** The colour whose hue matches a position on the strip (0 at its left end, 0.99 at its right). */
    void setHueFromPosition (int x, juce::NotificationType notification);

    /** The hue a strip position selects, 0 to 0.99; 0 without a strip. */
    float hueAtPosition (int x) const;

    /** Centre of the knob for the current colour, in local pixels. */
    juce::Point<float> getKnobCentre() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void updateColours (const ThemeColours& colours) override;
    void layoutContent (juce::Rectangle<int> area) override;

    std::function<void (const juce::String&)> onHexChanged;
    juce::Rectangle<int> stripBounds;
    bool suppressNotify = false; // set while the modal layer takes its snapshot
    bool dragging = false;
    juce::String hex;

private:
    float knobHue() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SignatureHueRow)
};
} // namespace vandrelith
