#pragma once

#include "SnapshotOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace vandrelith::snapshot
{
/** Plays the requested signal through a prepared processor, block by block, as fast as it computes
    (not in real time): a sawtooth or sine at -6 dBFS, white noise (the same every run), silence, or
    a WAV file (resampled to the processor's rate, repeated to fill the time). */
struct SignalPlayer
{
    /** False with the reason when the file cannot be read. */
    static bool play (juce::AudioProcessor& processor, const Options& options, double sampleRate, int blockSize,
                      juce::String& error);
};
} // namespace vandrelith::snapshot
