#pragma once

#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

namespace vandrelith::dsp
{
/** A delay line with linear interpolation, sample for sample the framework's delay line of that
    kind (same ring, same positions, same interpolation arithmetic), with push and pop inlined and
    a block call that keeps the positions in registers. prepare and setMaximumDelayInSamples
    allocate; the rest never does. */
class LinearDelayLine
{
public:
    explicit LinearDelayLine (int maximumDelayInSamples = 0) { setMaximumDelayInSamples (maximumDelayInSamples); }

    void setDelay (float newDelayInSamples) noexcept
    {
        delay = juce::jlimit (0.0f, (float) getMaximumDelayInSamples(), newDelayInSamples);
        delayInt = static_cast<int> (std::floor (delay));
        delayFrac = delay - (float) delayInt;
    }

    float getDelay() const noexcept { return delay; }
    int getMaximumDelayInSamples() const noexcept { return totalSize - 1; }

    void prepare (const juce::dsp::ProcessSpec& spec)
    {
        jassert (spec.numChannels > 0);
        buffer.setSize ((int) spec.numChannels, totalSize, false, false, true);
        writePos.resize (spec.numChannels);
        readPos.resize (spec.numChannels);
        reset();
    }

    /** Clears the line; may allocate, so never on the audio thread. */
    void setMaximumDelayInSamples (int maximumDelayInSamples)
    {
        jassert (maximumDelayInSamples >= 0);
        totalSize = juce::jmax (4, maximumDelayInSamples + 1);
        buffer.setSize (buffer.getNumChannels(), totalSize, false, false, true);
        reset();
    }

    void reset() noexcept
    {
        std::fill (writePos.begin(), writePos.end(), 0);
        std::fill (readPos.begin(), readPos.end(), 0);
        buffer.clear();
    }

    void pushSample (int channel, float sample) noexcept
    {
        auto& position = writePos[(size_t) channel];
        buffer.getWritePointer (channel)[position] = sample;
        position = previous (position);
    }

    float popSample (int channel) noexcept
    {
        auto& position = readPos[(size_t) channel];
        const auto result = interpolate (buffer.getReadPointer (channel), position);
        position = previous (position);
        return result;
    }

    /** Pushes each sample and pops the delayed one in its place: pushSample then popSample for
        every sample of one channel. */
    void process (int channel, float* samples, int numSamples) noexcept
    {
        auto* line = buffer.getWritePointer (channel);
        auto write = writePos[(size_t) channel];
        auto read = readPos[(size_t) channel];
        for (int i = 0; i < numSamples; ++i)
        {
            line[write] = samples[i];
            write = previous (write);
            samples[i] = interpolate (line, read);
            read = previous (read);
        }
        writePos[(size_t) channel] = write;
        readPos[(size_t) channel] = read;
    }

private:
    // Positions run downwards around the ring; both helpers give the framework's modulo results.
    int previous (int position) const noexcept { return position == 0 ? totalSize - 1 : position - 1; }

    float interpolate (const float* line, int read) const noexcept
    {
        auto index1 = read + delayInt;
        auto index2 = index1 + 1;
        if (index2 >= totalSize)
        {
            index1 = index1 >= totalSize ? index1 - totalSize : index1;
            index2 -= totalSize;
        }
        const auto value1 = line[index1];
        const auto value2 = line[index2];
        return value1 + delayFrac * (value2 - value1);
    }

    juce::AudioBuffer<float> buffer;
    std::vector<int> writePos, readPos;
    float delay = 0.0f, delayFrac = 0.0f;
    int delayInt = 0, totalSize = 4;
};
} // namespace vandrelith::dsp
