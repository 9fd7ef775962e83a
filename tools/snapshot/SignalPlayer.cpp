/*
 * Feeds a processor with a test signal, block after block, until the requested time is used up. A
 * sound file is read and resampled completely before the first block, so the loop only has to
 * index into it; the other signals are computed sample by sample. Phase and file position carry
 * over from block to block, which keeps the signal continuous. The caller must have prepared the
 * processor with the same rate and block size, since nothing here does.
 */
#include "SignalPlayer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vandrelith::snapshot
{
namespace
{
    // Applies to the generated signals only; a file plays at its own level.
    constexpr float amplitude = 0.5f;

    /** The whole file at the processor's rate, as many channels as it has. */
    bool readFile (const juce::File& file, double sampleRate, juce::AudioBuffer<float>& out, juce::String& error)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
        if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
        {
            error = "cannot read " + file.getFullPathName() + " as audio";
            return false;
        }

        const auto channels = (int) reader->numChannels;
        // The limit is applied before the cast, so a very long file cannot overflow the int.
        // Whatever follows the first 28,800,000 samples is dropped.
        const auto length = (int) std::min<juce::int64> (reader->lengthInSamples, 48000 * 600);
        juce::AudioBuffer<float> original (channels, length);
        reader->read (&original, 0, length, 0, true, true);

        const auto ratio = reader->sampleRate / sampleRate;
        // A second at 44100 Hz gives a ratio of 0.91875 and so about 48000 samples. The minimum of
        // 1 keeps the modulo in play from dividing by zero.
        const auto resampledLength = juce::jmax (1, (int) std::floor (length / ratio));
        out.setSize (channels, resampledLength);
        for (int c = 0; c < channels; ++c)
        {
            // The interpolator remembers previous samples, so each channel needs a fresh one.
            juce::LagrangeInterpolator interpolator;
            interpolator.process (ratio, original.getReadPointer (c), out.getWritePointer (c), resampledLength);
        }
        return true;
    }
}

bool SignalPlayer::play (juce::AudioProcessor& processor, const Options& options, double sampleRate, int blockSize,
                         juce::String& error)
{
    juce::AudioBuffer<float> file;
    if (options.signal == Options::Signal::file && ! readFile (options.signalFile, sampleRate, file, error))
        return false;

    // processBlock uses one buffer for input and output, so it needs the larger channel count.
    const auto channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    juce::AudioBuffer<float> block (channels, blockSize);
    juce::MidiBuffer midi;
    juce::Random noise (1);
    double phase = 0.0;
    int filePosition = 0;
    const auto increment = options.signalHz / sampleRate;
    auto remaining = (juce::int64) std::llround (options.seconds * sampleRate);

    while (remaining > 0)
    {
        // One second at 48000 Hz in blocks of 512 makes 93 full blocks and a last one of 384.
        const auto n = (int) std::min<juce::int64> (remaining, blockSize);
        block.setSize (channels, n, false, false, true);
        block.clear();

        for (int i = 0; i < n; ++i)
        {
            float sample = 0.0f;
            switch (options.signal)
            {
                case Options::Signal::sine:    sample = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * phase); break;
                case Options::Signal::saw:     sample = amplitude * (float) (2.0 * phase - 1.0); break;
                case Options::Signal::noise:   sample = amplitude * (2.0f * noise.nextFloat() - 1.0f); break;
                case Options::Signal::silence: break;
                case Options::Signal::file:    break;
            }
            phase += increment;
            // Wrapping keeps the phase within one cycle, which the sawtooth formula relies on.
            phase -= std::floor (phase);

            for (int c = 0; c < channels; ++c)
            {
                if (options.signal == Options::Signal::file)
                    sample = file.getSample (c % file.getNumChannels(), filePosition);
                block.setSample (c, i, sample);
            }

            if (options.signal == Options::Signal::file)
                filePosition = (filePosition + 1) % file.getNumSamples();
        }

        // The processor may have left events in the buffer.
        midi.clear();
        processor.processBlock (block, midi);
        remaining -= n;
    }

    return true;
}
} // namespace vandrelith::snapshot
