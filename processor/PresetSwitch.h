#pragma once

#include "processor/PresetSwitchFade.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace vandrelith
{
/** A click-free preset load while audio runs: the tree waits here while the audio thread fades the
    output to silence, the message thread applies it there, and the output fades back in. Without
    audio (the fade request never taken) the tree applies 60 ms after it was queued. A newer tree
    replaces a queued one. */
class PresetSwitch
{
public:
    /** How long a tree waits for an audio thread that never takes the fade request. */
    static constexpr double noAudioFallbackMs = 60.0;

    /** The apply runs on the thread that hands the tree over: the message thread, or a host thread
        that must not leave a queued tree behind (a release, a save). */
    explicit PresetSwitch (std::function<void (const juce::ValueTree&)> applyAsPresetLoad);

    /** Message thread: queues the tree and asks the audio thread for silence. */
    void queue (const juce::ValueTree& tree);

    /** Message thread, every timer tick: applies the queued tree once the output is silent, or after
        the fallback time when the audio thread never took the fade request. */
    void applyIfReady (double nowMs);

    /** Applies a queued tree at once and fades back in; nothing when none is queued. */
    void applyNow();

    /** Forgets a queued tree without applying it and fades back in; true when one was queued. */
    bool dropQueued();

    bool hasQueuedTree() const;
    double getQueuedAtMs() const;

    /** Audio thread, the last step of every processed block. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept
    {
        fade.process (buffer, numSamples, sampleRate);
    }

    /** Unity gain with nothing pending; only while no block runs. */
    void resetFade() noexcept { fade.resetToRest(); }

private:
    juce::ValueTree take();

    std::function<void (const juce::ValueTree&)> apply;

    // The waiting tree and when it came: message thread, and host threads that must not leave it
    // behind; never the audio thread.
    juce::CriticalSection lock;
    juce::ValueTree pendingTree;
    double queuedAtMs = 0.0;

    PresetSwitchFade fade;

    JUCE_DECLARE_NON_COPYABLE (PresetSwitch)
};
} // namespace vandrelith
