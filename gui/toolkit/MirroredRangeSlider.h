#pragma once

#include "gui/toolkit/RangeSlider.h"

namespace vandrelith
{
class MirroredTwoValueSliderAttachment;

/** A labelled two-thumb slider for a band that widens around a centre at 0: the left thumb shows
    the negated "low" parameter, the right thumb the "high" one. It reads "±12 Hz" or "-12/+30 Hz",
    and only the side being dragged while a thumb is dragged. Message thread only. */
class MirroredRangeSlider : public HorizontalSliderBase
{
public:
    /** The fine two-value slider with bounds on how far each thumb may cross the centre. */
    class FineRangeSlider : public RangeSlider::FineRangeSlider
    {
    public:
        /** While a thumb is dragged: the minimum thumb stays at or below minThumbUpperBound, the
            maximum thumb at or above maxThumbLowerBound. */
        double snapValue (double attemptedValue, DragMode) override;

        double minThumbUpperBound = 0.0;
        double maxThumbLowerBound = 0.0;
        // The framework slider's onDragEnd runs when the press that dragged a thumb is released.
    };

    /** What the read-out shows: both sides, or the side being dragged. */
    enum DisplayMode
    {
        bothSides = 0,
        lowSide = 1,
        highSide = 2
    };

    MirroredRangeSlider (LookAndFeel& lookAndFeel, const juce::String& name);
    ~MirroredRangeSlider() override;

    /** Binds the thumbs to a low and a high parameter of the tree: range from minus the low
        parameter's end to the high parameter's end (with its interval), thumb bounds at minus the
        low start and at the high start, the limits for the tick row, then the attachment. */
    void attachToParameters (juce::AudioProcessorValueTreeState& tree, const juce::String& lowId, const juce::String& highId);

    void paint (juce::Graphics&) override;
    juce::Slider& getSlider() override { return slider; }
    juce::String getDisplayText() const override;
    bool applyTextEntry (const juce::String& text) override;
    juce::String getTextEntryString() const override;

    std::function<void (float, float)> onRangeChange; // (low width, high width)
    int displayMode = bothSides;
    FineRangeSlider slider;
    std::unique_ptr<MirroredTwoValueSliderAttachment> attachment;

private:
    void reportRange();
    int lowWidth() const;
    int highWidth() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MirroredRangeSlider)
};
} // namespace vandrelith
