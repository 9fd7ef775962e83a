#pragma once

#include "gui/toolkit/HorizontalSliderBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vandrelith
{
class TwoValueSliderAttachment;

/** A labelled two-thumb slider on a "min" and a "max" parameter (a frequency range, say), read out
    as a Hz/kHz range ("40-120Hz", "500-2kHz"). Typed entries name both ends ("100, 2000",
    "2kHz-100"). Double-click resets both parameters. Message thread only. */
class RangeSlider : public HorizontalSliderBase
{
public:
    /** A two-value slider with a fine drag while the command key is held (at the press or now). */
    class FineRangeSlider : public juce::Slider
    {
    public:
        FineRangeSlider();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        bool fineAtPress = false;
    };

    RangeSlider (LookAndFeel& lookAndFeel, const juce::String& name);
    ~RangeSlider() override;

    /** Binds the thumbs to the two parameters (replacing an earlier binding); a read-out that the
        creator did not set becomes the Hz/kHz range. */
    void attachToParameters (juce::AudioProcessorValueTreeState& tree, const juce::String& minId, const juce::String& maxId);

    /** "40-120Hz", "500-2kHz", "1.2-4kHz": kilohertz with one decimal unless whole, "kHz" when
        either end reaches 1000 Hz. */
    static juce::String formatHzRange (float low, float high);

    /** A typed range with its separators , ; : / and every "to" (any case) turned into blanks. */
    static juce::String blankSeparators (const juce::String& text);

    /** The words of a typed range: its separators blanked, split at blanks (quotes group), empty
        words dropped. */
    static juce::StringArray splitEntry (const juce::String& trimmedText);

    void paint (juce::Graphics&) override;
    juce::Slider& getSlider() override { return slider; }
    float getValueWidth() const override;
    juce::String getDisplayText() const override;
    bool applyTextEntry (const juce::String& text) override;
    juce::String getTextEntryString() const override;

    std::function<void (float, float)> onRangeChange;
    FineRangeSlider slider;
    std::unique_ptr<TwoValueSliderAttachment> attachment;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RangeSlider)
};

/** Sets up a two-value slider as the range sliders do: no wheel, velocity parameters for the fine
    drag, the editor look-and-feel. */
void configureTwoValueSlider (juce::Slider& slider, LookAndFeel& lookAndFeel);
} // namespace vandrelith
