#pragma once

#include "gui/toolkit/FrameSliderAttachment.h"
#include "gui/toolkit/HorizontalSliderBase.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace vandrelith
{
/** A labelled horizontal slider on one parameter: snap points, a fine drag with the command key,
    reset to the default with Alt-click or a command-click that does not move, typed values with
    units, and an optional AUTO pill that hands the parameter to an automatic mode. Every edit that
    has no change gesture of its own (typed entry, the resets) starts a new undo step first. */
class HorizontalSlider : public HorizontalSliderBase
{
public:
    /** The inner slider: snapping, the fine drag and the command-click reset. */
    class SnapSlider : public juce::Slider
    {
    public:
        SnapSlider();

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void mouseUp (const juce::MouseEvent&) override;

        /** The nearest snap point strictly within snapThreshold of the range (the earlier one on a
            tie), else the value itself. */
        double snapValue (double attemptedValue, DragMode) override;

        std::vector<double> snapPoints;
        std::function<void()> onResetToDefault;
        double snapThreshold = 0.03; // fraction of the range
        bool fineAtPress = false;
        bool commandClickPending = false;
        bool movedSincePress = false;

    private:
        juce::Point<float> pressPosition;
    };

    HorizontalSlider (LookAndFeel& lookAndFeel, const juce::String& name);
    ~HorizontalSlider() override;

    /** Binds the slider to a parameter (replacing an earlier binding). A value formatter that the
        creator did not set is rebuilt for the new parameter. */
    void attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id);

    void setSnapPoints (const std::vector<float>& points);

    /** A display skew of the slider's own (the parameter keeps its range); call after attaching.
        Nothing happens on a slider whose minimum is not below its maximum. */
    void setUiSkewFactor (double skew, bool symmetric);

    /** The range setUiSkewFactor installs: start to end, skewed by a power (symmetric: about the
        middle), values snapped to the interval (halves away from zero) when it is positive. */
    static juce::NormalisableRange<double> makeUiSkewRange (double start, double end, double interval, double skew,
                                                            bool symmetric);

    /** Enables, dims and routes presses to the inner slider as the enabled, automatic and manual
        states ask. Call after changing autoEnabled, manualActive or hasAutoToggle. */
    void syncSliderInteractionState();

    /** "Off" when disabled or neither manual nor automatic, else the formatted value. */
    juce::String getValueDisplayText() const;

    /** Sets the centre-mark flag and the slider colour that draws it. */
    void setShowCentreMark (bool show);

    void updateColours (const ThemeColours& colours) override;
    juce::Slider& getSlider() override { return slider; }
    float getExtraRightWidth() const override;
    juce::String getDisplayText() const override;
    bool applyTextEntry (const juce::String& text) override;
    juce::String getTextEntryString() const override;

    void paint (juce::Graphics&) override;
    void enablementChanged() override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The AUTO pill in local pixels. */
    juce::Rectangle<float> getPillBounds() const;

    juce::RangedAudioParameter* getParameter() const noexcept { return parameter; }

    std::function<void (float)> onValueChange;
    std::function<void (bool)> onAutoToggled;
    SnapSlider slider;
    std::unique_ptr<FrameSliderAttachment> attachment;
    juce::RangedAudioParameter* parameter = nullptr;
    bool hasAutoToggle = false;
    bool autoEnabled = false;
    bool autoPillHovered = false;
    bool manualActive = true;
    bool forwardingPress = false;
    bool showCentreMark = false;
    juce::String autoLabel { "Auto" };

private:
    void resetToDefault();
    void applyCentreMarkColour();
    juce::String formatValue (float value) const;

    juce::UndoManager* undoManager = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HorizontalSlider)
};
} // namespace vandrelith
