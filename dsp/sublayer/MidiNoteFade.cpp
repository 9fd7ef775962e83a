/*
 * Gates a buffer by a delayed record of whether a note was held. Each sample writes an open or
 * closed flag into the ring, reads the flag from delay samples earlier and steers the linear fade
 * towards it. prepare must size the ring first, as process leaves the buffer untouched while the
 * ring is empty. openRun counts the newest open flags, which lets process skip the multiplication
 * while the gate rests fully open.
 */
#include "dsp/sublayer/MidiNoteFade.h"

#include <algorithm>

namespace vandrelith::dsp::sublayer
{
void MidiNoteFade::prepare (double sampleRate, int maximumDelay, bool open)
{
    // One slot more than the largest delay, because process writes before it reads: delay 0 reads
    // the flag just written.
    history.assign ((size_t) juce::jmax (1, maximumDelay + 1), open ? 1 : 0);
    writeIndex = 0;
    openRun = open ? (int) history.size() : 0;
    delay = juce::jlimit (0, (int) history.size() - 1, delay);
    gain.reset (sampleRate, fadeSeconds);
    gain.setCurrentAndTargetValue (open ? 1.0f : 0.0f);
}

void MidiNoteFade::setDelay (int samples) noexcept
{
    delay = history.empty() ? 0 : juce::jlimit (0, (int) history.size() - 1, samples);
}

void MidiNoteFade::clearHistory (bool open) noexcept
{
    std::fill (history.begin(), history.end(), (std::uint8_t) (open ? 1 : 0));
    openRun = open ? (int) history.size() : 0;
}

void MidiNoteFade::process (juce::AudioBuffer<float>& buffer, const float* heldConfidence, int numSamples) noexcept
{
    const auto size = (int) history.size();
    if (size == 0 || numSamples <= 0)
        return;

    // Notes don't drive the pitch and every delayed value is open: nothing to multiply.
    if (heldConfidence == nullptr && openRun >= delay && ! gain.isSmoothing() && gain.getCurrentValue() == 1.0f)
    {
        // The ring still has to be fed, or a later delayed read would find outdated flags.
        for (int i = 0; i < numSamples; ++i)
        {
            history[(size_t) writeIndex] = 1;
            writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;
        }
        openRun = std::min (openRun + numSamples, size);
        return;
    }

    const auto channels = buffer.getNumChannels();
    auto* const* samples = buffer.getArrayOfWritePointers();

    for (int i = 0; i < numSamples; ++i)
    {
        const auto open = heldConfidence == nullptr || heldConfidence[i] > 0.0f;
        history[(size_t) writeIndex] = open ? 1 : 0;
        openRun = open ? std::min (openRun + 1, size) : 0;
        // In a ring of 5 with writeIndex 1 and delay 3 this gives -2, which wraps to 3.
        auto readIndex = writeIndex - delay;
        if (readIndex < 0)
            readIndex += size;
        writeIndex = writeIndex + 1 < size ? writeIndex + 1 : 0;

        const auto target = history[(size_t) readIndex] != 0 ? 1.0f : 0.0f;
        if (target != gain.getTargetValue())
            gain.setTargetValue (target);

        const auto g = gain.getNextValue();
        for (int c = 0; c < channels; ++c)
            samples[c][i] *= g;
    }
}
} // namespace vandrelith::dsp::sublayer
