/*
 * Feeds generated audio through the real processor and checks what the spectrum panel shows of it,
 * from the band levels to the pitch line. The sawtooth is played and its analysis waited for
 * before the panel exists, so the views start from finished data in the processor's two feeds.
 * Then the manual clock runs the panel's posted work, the views are refreshed by hand, and the
 * loudest band of each is compared with the expected frequency.
 */
#include "dsp/analysis/SpectrumProcessor.h"
#include "gui/spectrum/Spectrum.h"
#include "gui/support/EditorHarness.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** Plays a sawtooth through the processor as a host renders offline (every pitch frame is waited
    for), then waits until both spectrum feeds have analysed all of it. */
void playSawtooth (AudioPluginAudioProcessor& processor, double hz, double seconds)
{
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
    processor.setNonRealtime (true);

    juce::AudioBuffer<float> block (2, blockSize);
    juce::MidiBuffer midi;
    double phase = 0.0;
    // Each block is filled completely, so the length rounds up to whole blocks: 0.8 s is 38400
    // samples, exactly 75 blocks of 512.
    for (auto remaining = (int) (seconds * sampleRate); remaining > 0; remaining -= blockSize)
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const auto sample = 0.5f * (float) (2.0 * phase - 1.0);
            block.setSample (0, i, sample);
            block.setSample (1, i, sample);
            phase += hz / sampleRate;
            // Wrapping keeps the phase between 0 and 1, so samples stay within -0.5 and 0.5 and
            // the wave runs on unbroken from block to block.
            phase -= std::floor (phase);
        }
        processor.processBlock (block, midi);
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2); // a bound for a busy machine
    while ((processor.getOutputSpectrum().getAnalyser().getNumPendingSamples() > 0
            || processor.getSubSpectrum().getAnalyser().getNumPendingSamples() > 0)
           && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
}

float loudestBandHz (const InputSpectrum& view)
{
    const auto& levels = view.getLevelsDb();
    const auto loudest = std::max_element (levels.begin(), levels.end());
    // The position in the list is the band number; of equally loud bands the first one wins.
    return view.bank.getBandFrequency ((int) std::distance (levels.begin(), loudest));
}
} // namespace

TEST (SpectrumPanel, withA110HertzSawtoothTheOutputPeaksThereTheSubLayerAnOctaveBelowAndThePitchLineOnThePitch)
{
    EditorHarness h;
    auto& processor = h.getProcessor();
    playSawtooth (processor, 110.0, 0.8); // past the pitch path's latency

    Spectrum panel (h.context);
    panel.setSize (1000, 264);
    h.advance (1.0);
    panel.outputView.refresh (100.0);
    panel.subView.refresh (100.0);

    // Bands are a semitone apart: 110 Hz and 55 Hz are bands of their own.
    EXPECT_NEAR (loudestBandHz (panel.outputView), 110.0f, 0.5f);
    EXPECT_NEAR (loudestBandHz (panel.subView), 55.0f, 0.5f) << "the sub layer sits 12 semitones below";
    EXPECT_GT (*std::max_element (panel.subView.getLevelsDb().begin(), panel.subView.getLevelsDb().end()), -40.0f);

    h.advance (100.0);
    const auto detected = h.context.audioData.detectedPitchHz.load();
    EXPECT_NEAR (detected, 110.0f, 1.0f);
    EXPECT_EQ (panel.pitchLine.alpha, 1.0f);
    // The line is measured against the detected pitch, not against 110 Hz, so the 1 Hz tolerance
    // above does not count against its position.
    EXPECT_NEAR (panel.pitchLine.lineX, SpectrumFreqAxis::xForFrequency (&panel.freqAxis, detected, 1000.0f), 0.5f);

    processor.releaseResources();
}
