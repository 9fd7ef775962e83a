/*
 * Writes zeros into the inherited output buffer on each retrieve; the caller's channel array,
 * pushed audio and MIDI go unused.
 */
#include "pitch/SilentPitchSource.h"

void SilentPitchSource::prepare (double, int blockSize)
{
    prepareOutput (blockSize);
}

void SilentPitchSource::reset()
{
    output.clear();
}

void SilentPitchSource::pushAudio (float* const*, size_t) {}

void SilentPitchSource::processMidi (const juce::MidiBuffer&) {}

void SilentPitchSource::retrievePitch (float* const*, size_t numSamples)
{
    // A request longer than the prepared buffer is cut to its length.
    const auto n = (int) std::min (numSamples, (size_t) output.getNumSamples());

    for (int channel = 0; channel < output.getNumChannels(); ++channel)
        juce::FloatVectorOperations::clear (output.getWritePointer (channel), n);
}
