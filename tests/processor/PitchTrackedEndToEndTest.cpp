#include "ProcessorTestSupport.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 512;

/** The plug-in as a host renders it offline (every pitch frame is waited for, so runs repeat
    exactly), in the pitch-tracked mode with MIDI input off: the neural detector drives the pitch. */
struct PitchTrackedPlugin
{
    PreparedProcessor prepared { fs, blockSize, LatencySetup::pitchTracked() };
    AudioPluginAudioProcessor& processor = *prepared.processor;

    PitchTrackedPlugin() { processor.setNonRealtime (true); }

    void set (const juce::String& id, float plainValue)
    {
        setPlainValue (processor.parameters.getParameter (id) != nullptr ? processor.parameters : processor.hiddenParameters, id,
                       plainValue);
    }

    struct Run
    {
        std::vector<float> left;
        std::vector<float> detectedHz; // the bridge's reading after each block
    };

    Run run (const std::vector<float>& signal)
    {
        Run out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;

        for (size_t start = 0; start < signal.size(); start += blockSize)
        {
            const auto n = (int) std::min ((size_t) blockSize, signal.size() - start);
            buffer.setSize (2, n, false, false, true);
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, signal.data() + start, n);

            processor.processBlock (buffer, midi);
            out.left.insert (out.left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            out.detectedHz.push_back (processor.audioData.detectedPitchHz.load());
        }

        return out;
    }
};

double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }
} // namespace

TEST (PitchTrackedEndToEnd, theDetectedPitchOfEqualTemperedNotesIsWithinTenCents)
{
    // A1 to A5 and a few notes between (55 to 880 Hz), as sines and as sawtooths.
    for (const auto note : { 33, 45, 52, 57, 69, 81 })
    {
        for (const auto sawtooth : { false, true })
        {
            const auto hz = 440.0 * std::exp2 ((note - 69) / 12.0);
            const auto signal = sawtooth ? spectrum::sawtooth (hz, fs, (int) fs) : spectrum::sine (hz, fs, (int) fs);
            PitchTrackedPlugin plugin;
            const auto run = plugin.run (signal);
            SCOPED_TRACE (testing::Message() << hz << (sawtooth ? " Hz sawtooth" : " Hz sine"));

            // From half a second on: past the pitch path's latency and the decoder's averaging.
            const auto settledBlock = (size_t) (0.5 * fs) / blockSize;
            ASSERT_LT (settledBlock, run.detectedHz.size());
            double worst = 0.0;
            for (auto block = settledBlock; block < run.detectedHz.size(); ++block)
                worst = std::max (worst, run.detectedHz[block] > 0.0f ? std::abs (cents (run.detectedHz[block], hz)) : 1.0e9);
            EXPECT_LT (worst, 10.0);
        }
    }
}

TEST (PitchTrackedEndToEnd, aTrackedSawtoothGetsASubLayerAnOctaveBelow)
{
    PitchTrackedPlugin plugin;
    plugin.set ("sub_solo", 1.0f);
    plugin.set ("sub_tracking_offset", -12.0f);
    const auto latency = plugin.processor.getLatencySamples();

    const auto signal = spectrum::sawtooth (110.0, fs, (int) fs);
    const auto out = plugin.run (signal).left;

    // Once the pitch has settled and the late sub has caught up, its strongest partial is 55 Hz.
    const auto from = (size_t) latency + (size_t) (0.5 * fs);
    ASSERT_LT (from + (size_t) (0.2 * fs), out.size());
    const std::vector<float> settled (out.begin() + (std::ptrdiff_t) from, out.end());
    EXPECT_NEAR (spectrum::strongestFrequency (settled, fs, 20.0, 400.0), 55.0, 1.0);
    EXPECT_GT (spectrum::amplitudeAt (settled, fs, 55.0), 0.05);

    // Offline rendering waits for every pitch frame: a second render is the same to the sample.
    PitchTrackedPlugin again;
    again.set ("sub_solo", 1.0f);
    again.set ("sub_tracking_offset", -12.0f);
    EXPECT_TRUE (again.run (signal).left == out);
}
