#pragma once

#include "pitch/CrepePitchSource.h"

#include <juce_core/juce_core.h>

#include <bit>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

/** Signals, files and a block driver for tests of the neural pitch source. */
namespace crepe_test
{
/** Mono samples and rate of one of the shared test files; empty when it cannot be read. */
struct Recording
{
    std::vector<float> samples;
    double sampleRate = 0.0;
};

/** Reads a mono WAV file of 16-bit integers or 32- or 64-bit floats (the sweep is stored as doubles,
    which the framework's reader refuses). */
inline Recording readTestFile (const std::string& name)
{
    juce::MemoryBlock bytes;
    if (! juce::File (juce::String (VANDRELITH_SHARED_DIR) + "/testdata/" + name).loadFileAsData (bytes) || bytes.getSize() < 12)
        return {};

    const auto* data = static_cast<const char*> (bytes.getData());
    const auto read16 = [data] (size_t at) { return (int) juce::ByteOrder::littleEndianShort (data + at); };
    const auto read32 = [data] (size_t at) { return (size_t) juce::ByteOrder::littleEndianInt (data + at); };

    Recording recording;
    int format = 0, channels = 0, bits = 0;

    for (size_t at = 12; at + 8 <= bytes.getSize();)
    {
        const auto id = std::string (data + at, 4);
        const auto length = read32 (at + 4);
        const auto body = at + 8;

        if (id == "fmt ")
        {
            format = read16 (body);
            channels = read16 (body + 2);
            recording.sampleRate = (double) read32 (body + 4);
            bits = read16 (body + 14);
        }
        else if (id == "data" && channels == 1 && body + length <= bytes.getSize())
        {
            for (size_t i = body; i + (size_t) bits / 8 <= body + length; i += (size_t) bits / 8)
            {
                if (format == 1 && bits == 16)
                    recording.samples.push_back ((float) (juce::int16) read16 (i) / 32768.0f);
                else if (format == 3 && bits == 32)
                    recording.samples.push_back (std::bit_cast<float> (juce::ByteOrder::littleEndianInt (data + i)));
                else if (format == 3 && bits == 64)
                    recording.samples.push_back ((float) std::bit_cast<double> (juce::ByteOrder::littleEndianInt64 (data + i)));
                else
                    return {};
            }
        }

        at = body + length + (length & 1);
    }

    return recording;
}

/** A sine, or a band-limited sawtooth (harmonics below 8 kHz), at a steady frequency. */
inline std::vector<float> tone (double hz, double sampleRate, double seconds, bool sawtooth, float amplitude = 0.5f)
{
    std::vector<float> out ((size_t) (seconds * sampleRate));
    const auto harmonics = sawtooth ? std::max (1, (int) (8000.0 / hz)) : 1;

    for (int h = 1; h <= harmonics; ++h)
    {
        const auto gain = amplitude * (sawtooth ? 0.6f / (float) h : 1.0f);
        const auto step = juce::MathConstants<double>::twoPi * hz * h / sampleRate;
        for (size_t i = 0; i < out.size(); ++i)
            out[i] += gain * (float) std::sin (step * (double) i);
    }

    return out;
}

inline double cents (double a, double b) { return 1200.0 * std::log2 (a / b); }

/** The source's per-sample output and the mono signal it delayed, over a whole run. */
struct Track
{
    std::vector<float> pitch, confidence, mono;
};

/** Runs a signal through a source block by block as the engine does: the detection signal first,
    then the per-sample retrieval on the mono signal (here the same signal). */
inline Track runSource (CrepePitchSource& source, const std::vector<float>& signal, int blockSize)
{
    Track track;
    std::vector<float> detection ((size_t) blockSize), mono ((size_t) blockSize);

    for (size_t start = 0; start < signal.size(); start += (size_t) blockSize)
    {
        const auto n = std::min ((size_t) blockSize, signal.size() - start);
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, n, detection.begin());
        std::copy_n (signal.begin() + (std::ptrdiff_t) start, n, mono.begin());

        float* detectionChannels[] { detection.data() };
        float* monoChannels[] { mono.data() };
        source.pushAudio (detectionChannels, n);
        source.retrievePitch (monoChannels, n);

        const auto& output = source.getOutput();
        track.pitch.insert (track.pitch.end(), output.getReadPointer (0), output.getReadPointer (0) + n);
        track.confidence.insert (track.confidence.end(), output.getReadPointer (1), output.getReadPointer (1) + n);
        track.mono.insert (track.mono.end(), mono.begin(), mono.begin() + (std::ptrdiff_t) n);
    }

    return track;
}
} // namespace crepe_test
