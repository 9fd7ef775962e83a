#pragma once

#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/ParameterRelay.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace vandrelith
{
/** What the two-value slider attachments share: the thumbs of a two-value slider follow two
    parameters and write them back. Parameter changes may come from any thread (the host, the audio
    thread); each id's relay only keeps the value and, off the message thread, marks the next frame,
    so nothing is locked or posted there, and no such thread ever calls into the attachment. The
    message thread applies both ids' latest values together, at most once a frame, so a change of one
    id never drops a pending change of the other. A drag is one
    undo step with a change gesture on both parameters; any other move of the thumbs starts a new
    undo step without a gesture, and a double-click resets both parameters (one undo step, one
    gesture each). */
class TwoValueAttachmentBase : private FrameUpdates::Client,
                               private juce::Slider::Listener,
                               private juce::MouseListener
{
public:
    ~TwoValueAttachmentBase() override;

    const juce::String& getMinParamId() const noexcept { return minParamId; }
    const juce::String& getMaxParamId() const noexcept { return maxParamId; }

protected:
    /** With negateMinimum the minimum thumb shows the negated value of its parameter. */
    TwoValueAttachmentBase (juce::AudioProcessorValueTreeState& tree, const juce::String& minId, const juce::String& maxId,
                            juce::Slider& slider, bool negateMinimum);

    /** Starts listening and moves the thumbs to the parameters; called last by each constructor. */
    void connect();

    juce::AudioProcessorValueTreeState& tree;
    const juce::String minParamId, maxParamId;
    juce::Slider& slider;

private:
    /** A parameter changed on the message thread. */
    void parameterChangedHere();
    void updateForFrame() override;
    const juce::Component* viewUpdated() const noexcept override { return &slider; }
    void sliderValueChanged (juce::Slider*) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    /** Message thread: moves both thumbs to the latest reported values. */
    void applyPendingValues();

    /** Message thread: writes the thumbs the user moved into their parameters where they differ. */
    void writeThumbsToParameters();

    bool parameterDiffers (const juce::String& id, float value) const;
    void writeParameter (const juce::String& id, float value);

    const bool negateMinimum;

    // The latest value each parameter reported; made by connect.
    std::unique_ptr<ParameterRelay> minRelay, maxRelay;

    // Message thread only.
    bool ignoreCallbacks = false;     // the attachment itself is moving the thumbs
    bool writingParameters = false;   // the attachment itself is writing the parameters
    bool dragging = false;
    double appliedMin = 0.0, appliedMax = 0.0; // the thumbs as the attachment last placed them

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TwoValueAttachmentBase)
};

/** The thumbs of a range slider on a "min" and a "max" parameter. The slider's range runs from the
    min parameter's start to the max parameter's end, with the max parameter's interval and the min
    parameter's skew; the limits of the two thumbs are stored for the tick row. */
class TwoValueSliderAttachment final : public TwoValueAttachmentBase
{
public:
    TwoValueSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& minId, const juce::String& maxId,
                              juce::Slider& slider);
};

/** The thumbs of a band around 0: the left thumb shows the negated "low" parameter, the right thumb
    the "high" parameter. The creator sets the slider's range and limits first. */
class MirroredTwoValueSliderAttachment final : public TwoValueAttachmentBase
{
public:
    MirroredTwoValueSliderAttachment (juce::AudioProcessorValueTreeState& tree, const juce::String& lowId,
                                      const juce::String& highId, juce::Slider& slider);
};
} // namespace vandrelith
