/*
 * Writes each block into a circular buffer and, in bypass, plays back the samples that the new
 * ones push out. The ring is exactly as long as the delay, so the slot about to be written holds
 * the sample from one delay ago, and a single position serves both reading and writing. feed and
 * processBypassed both move that position on by the block length, so a block must go through one
 * of them, not both.
 */
#include "processor/HostBypassDelay.h"

#include <utility>

namespace vandrelith
{
void HostBypassDelay::configure (int latencySamples, int channels)
{
    // A latency of 0 still gets a one-sample ring, but with delay 0 isActive is false and no block
    // touches it.
    const auto length = juce::jmax (1, latencySamples);
    const auto newDelay = juce::jmax (0, latencySamples);

    if (newDelay == delay && channels == ring.getNumChannels() && length == ring.getNumSamples())
        return;

    delay = newDelay;
    index = 0;
    if (channels != ring.getNumChannels() || length != ring.getNumSamples())
        ring.setSize (channels, length);
    ring.clear();
}

void HostBypassDelay::clear() noexcept
{
    index = 0;
    ring.clear();
}

void HostBypassDelay::feed (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    if (! isActive (numSamples))
        return;

    const auto ringLength = ring.getNumSamples();
    const auto common = juce::jmin (input.getNumChannels(), ring.getNumChannels());
    for (int c = 0; c < common; ++c)
    {
        const auto* in = input.getReadPointer (c);
        auto* stored = ring.getWritePointer (c);
        // Each channel starts from the same index; the shared one moves only after the last
        // channel.
        auto position = index;
        for (int i = 0; i < numSamples; ++i)
        {
            stored[position] = in[i];
            if (++position == ringLength)
                position = 0;
        }
    }

    advance (numSamples);
}

void HostBypassDelay::processBypassed (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto n = buffer.getNumSamples();
    if (! isActive (n))
        return;

    const auto ringLength = ring.getNumSamples();
    const auto common = juce::jmin (buffer.getNumChannels(), ring.getNumChannels());

    for (int c = 0; c < common; ++c)
    {
        auto* io = buffer.getWritePointer (c);
        auto* stored = ring.getWritePointer (c);
        auto position = index;
        for (int i = 0; i < n; ++i)
        {
            // With a delay of 3 and a silent ring, the input 1 2 3 4 5 comes out as 0 0 0 1 2; a
            // block longer than the ring simply wraps.
            std::swap (io[i], stored[position]);
            if (++position == ringLength)
                position = 0;
        }
    }

    // Channels without a ring have no delayed signal, so they go silent rather than pass undelayed
    // input.
    for (int c = common; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);

    advance (n);
}
} // namespace vandrelith
