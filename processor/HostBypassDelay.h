#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vandrelith
{
/** Keeps a bypassed plug-in time-aligned: every processed block feeds the latest input into a ring
    one reported latency long, and while the host bypasses the plug-in its output is the input
    delayed by exactly that latency, continuing without a gap. A latency of 0 lets audio through. */
class HostBypassDelay
{
public:
    /** Sizes the ring to max(1, latency) samples of channels; an unchanged size and delay keep its
        content and position, any change restarts it with silence. Only while no block runs. */
    void configure (int latencySamples, int channels);

    /** Silence and the position back to the start; only while no block runs. */
    void clear() noexcept;

    /** Audio thread, every processed block: the block's input goes into the ring. */
    void feed (const juce::AudioBuffer<float>& input, int numSamples) noexcept;

    /** Audio thread, while the host bypasses: the buffer becomes the input delayed by the latency. */
    void processBypassed (juce::AudioBuffer<float>& buffer) noexcept;

    int getDelay() const noexcept { return delay; }

private:
    bool isActive (int numSamples) const noexcept { return delay > 0 && ring.getNumSamples() > 0 && numSamples > 0; }
    void advance (int numSamples) noexcept { index = (index + numSamples) % ring.getNumSamples(); }

    // Sized while no block runs; the audio thread alone moves the content and the index.
    juce::AudioBuffer<float> ring;
    int delay = 0;
    int index = 0;
};
} // namespace vandrelith
