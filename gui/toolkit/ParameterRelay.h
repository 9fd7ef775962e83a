#pragma once

#include "gui/toolkit/FrameUpdates.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>

namespace vandrelith
{
/** Listens to one parameter of a tree for an owner that another thread must never call into (a view,
    an attachment): a host's automation thread would otherwise reach the owner while it is still being
    built or already partly taken apart. The relay is whole before it listens and stops listening
    first when it goes. A change made on the message thread calls onMessageThread at once with the new
    value; a change from any other thread only keeps the value, notes the change and marks the owner's
    next frame, where the owner takes it. Nothing is locked, posted or allocated on that thread. */
class ParameterRelay final : private juce::AudioProcessorValueTreeState::Listener
{
public:
    /** Listens from now on; the latest value starts as the parameter's current one. */
    ParameterRelay (juce::AudioProcessorValueTreeState& tree, const juce::String& parameterId, FrameUpdates::Client& frame,
                    std::function<void (float)> onMessageThread);

    /** Once this returns, no callback runs or can start. */
    ~ParameterRelay() override;

    const juce::String& getParameterId() const noexcept { return parameterId; }

    /** The plain value the parameter last reported. */
    float latestValue() const noexcept { return latest.load (std::memory_order_relaxed); }

    /** Message thread: whether a change came from another thread since the last call. */
    bool takeChange() noexcept { return changedElsewhere.exchange (false, std::memory_order_acquire); }

private:
    void parameterChanged (const juce::String&, float newValue) override;

    juce::AudioProcessorValueTreeState& tree;
    const juce::String parameterId;
    FrameUpdates::Client& frame;
    const std::function<void (float)> onMessageThread;

    // Written by whichever thread changes the parameter, read on the message thread.
    std::atomic<float> latest { 0.0f };
    std::atomic<bool> changedElsewhere { false };

    JUCE_DECLARE_NON_COPYABLE (ParameterRelay)
};
} // namespace vandrelith
