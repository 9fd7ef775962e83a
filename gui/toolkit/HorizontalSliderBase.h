#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith
{
class LookAndFeel;
struct ThemeColours;

/** The base of the editor's labelled horizontal controls: one framework slider (owned by the
    subclass) laid out between a label column and a value column, the label and value texts, wheel
    forwarding on request, and text entry for an external value label. Message thread only. */
class HorizontalSliderBase : public juce::Component
{
public:
    HorizontalSliderBase (LookAndFeel& lookAndFeel, const juce::String& name);
    ~HorizontalSliderBase() override;

    /** Takes the value, highlight and label colours from the theme, then repaints. */
    virtual void updateColours (const ThemeColours& colours);

    virtual juce::Slider& getSlider() = 0;

    /** Pixels kept free right of the slider (an AUTO pill, say). */
    virtual float getExtraRightWidth() const;

    /** Width of the value column in design units. */
    virtual float getValueWidth() const;

    virtual juce::String getDisplayText() const;

    /** Reads a typed value and moves the slider to it; false when the text was refused. */
    virtual bool applyTextEntry (const juce::String& text);

    /** What the value label's editor starts with. */
    virtual juce::String getTextEntryString() const;

    /** A disabled control dims its slider. */
    void enablementChanged() override;

    /** The highlight shows while the pointer is over the control's own columns (label and value),
        not over its slider: a pointer on the slider is not over the control itself. */
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void resized() override;

    /** The highlight, the label and the value text; every subclass's paint starts with it. */
    void paintBase (juce::Graphics& g);

    /** The slider column in local pixels (the whole width less the extra right width in column style). */
    juce::Rectangle<int> getSliderZone() const;

    LookAndFeel& lookAndFeel;
    juce::String label;
    bool highlighted = false;
    bool rowLabelStyle = false;

    /** The slider takes the whole width; a page or a value label shows the texts. */
    bool columnStyle = false;

    std::function<juce::String (float)> valueToText;
    juce::Colour valueColour, highlightColour, labelColour;

    /** Wheel events over the control move the slider (whose own scroll wheel the creator enables). */
    bool wheelEnabled = false;

protected:
    float uiScale() const noexcept;

private:
    bool forwardingWheel = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSliderBase)
};
} // namespace vandrelith
