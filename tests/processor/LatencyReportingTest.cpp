#include "ProcessorInternals.h"
#include "ProcessorTestSupport.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace
{
/** The oversampling latency of a saturation quality, straight from the framework's oversampler. */
float oversamplingLatency (int quality)
{
    if (quality == 0)
        return 0.0f;
    juce::dsp::Oversampling<float> oversampler (2, (size_t) quality, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    oversampler.initProcessing (512);
    return oversampler.getLatencyInSamples();
}

/** The latency the host must see, worked out from the settings and the neural pitch source's own
    latency at the rate (the MIDI source has none). */
int expectedLatency (double fs, const LatencySetup& setup, size_t modelSourceLatency)
{
    auto pitchPath = 0.0f;
    if (setup.processingMode == 1)
    {
        const auto lookahead = setup.pitchLookaheadMs > 0.0f ? (int) ((float) fs * (setup.pitchLookaheadMs / 1000.0f)) : 0;
        const auto source = setup.midiInput ? 0.0f : (float) modelSourceLatency;
        pitchPath = std::max ((float) (lookahead + (int) (0.08 * fs) / 2), source);
    }
    const auto engine = (int) (pitchPath + oversamplingLatency (setup.quality));
    const auto maximumLimiter = juce::jlimit (1, 2048, juce::roundToInt (fs * 0.003));
    const auto limiter = juce::jlimit (0, maximumLimiter, juce::roundToInt ((double) setup.limiterLookaheadMs * 0.001 * fs));
    return engine + limiter;
}

/** The latency-affecting changes as the processor takes them: flags raised by the listener, then
    the asynchronous update, here run at once on the test thread (which is the message thread). */
void applyNow (AudioPluginAudioProcessor& processor)
{
    processor.handleAsyncUpdate();
}

struct History
{
    std::deque<float> samples;
    void push (const juce::AudioBuffer<float>& buffer)
    {
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples.push_back (buffer.getSample (0, i));
    }
    float at (long indexFromStart) const { return indexFromStart >= 0 ? samples[(size_t) indexFromStart] : 0.0f; }
};
} // namespace

TEST (LatencyReporting, theReportedLatencyFollowsModeMidiLookaheadRateAndQuality)
{
    for (const auto fs : { 44100.0, 48000.0, 96000.0 })
        for (const auto mode : { 0, 1 })
            for (const auto midi : { false, true })
                for (const auto lookahead : { 0.0f, 5.0f, 10.0f })
                    for (const auto quality : { 0, 1, 2 })
                    {
                        const LatencySetup setup { mode, lookahead, 1.0f, quality, midi };
                        PreparedProcessor prepared (fs, 512, setup);
                        const auto modelSource = ProcessorInternals::engine (*prepared.processor).getPitchTracker().getModelSource().getLatency();
                        EXPECT_EQ (prepared.processor->getLatencySamples(), expectedLatency (fs, setup, modelSource))
                            << fs << " Hz, mode " << mode << ", MIDI " << midi << ", lookahead " << lookahead << " ms, quality " << quality;
                    }
}

TEST (LatencyReporting, workedExamples)
{
    struct Case { double fs; LatencySetup setup; int latency; };
    const Case cases[] = {
        { 44100.0, LatencySetup::pitchTracked (0.0f), 1766 },         // the neural source's 1766 exceed half the window (1764)
        { 44100.0, { 1, 0.0f, 0.0f, 0, true }, 1764 },                 // the MIDI source adds nothing: half the window
        { 44100.0, LatencySetup::pitchTracked (5.0f), 220 + 1764 },
        { 48000.0, LatencySetup::pitchTracked (0.0f), 1922 },
        { 48000.0, LatencySetup::pitchTracked (5.0f), 240 + 1920 },
        { 96000.0, { 1, 0.0f, 1.0f, 0, true }, 3840 + 96 },
        { 48000.0, LatencySetup::none(), 0 },
        { 48000.0, LatencySetup::limiterOnly (3.0f), 144 },
        { 48000.0, { 0, 10.0f, 0.0f, 0, true }, 0 }, // zero-latency keeps the lookahead off the report
    };

    for (const auto& c : cases)
    {
        PreparedProcessor prepared (c.fs, 256, c.setup);
        EXPECT_EQ (prepared.processor->getLatencySamples(), c.latency) << c.fs << " " << c.setup.processingMode << " " << c.setup.pitchLookaheadMs;
    }
}

TEST (LatencyReporting, aChangeIsAppliedOnTheNextUpdateAndReportedOnce)
{
    PreparedProcessor prepared (48000.0, 256, LatencySetup::limiterOnly (1.0f));
    auto& processor = *prepared.processor;
    ASSERT_EQ (processor.getLatencySamples(), 48);

    // 1 ms to 3 ms of limiter lookahead at 48 kHz: 96 samples more.
    setPlainValue (processor.hiddenParameters, "out_limiter_lookahead", 3.0f);
    EXPECT_EQ (processor.getLatencySamples(), 48); // nothing happens before the update
    applyNow (processor);
    EXPECT_EQ (processor.getLatencySamples(), 48 + 96);

    // A burst of values collapses into one application of the last.
    setPlainValue (processor.hiddenParameters, "processing_mode", 1.0f);
    for (const auto lookahead : { 1.0f, 2.0f, 7.0f, 4.0f })
        setPlainValue (processor.hiddenParameters, "pitch_lookahead", lookahead);
    for (const auto quality : { 2.0f, 1.0f, 0.0f })
        setPlainValue (processor.parameters, "sat_quality", quality);
    applyNow (processor);
    EXPECT_EQ (processor.getLatencySamples(), 192 + 1920 + 144);
    EXPECT_FALSE (processor.isSuspended());
    for (size_t i = 0; i < PluginParameters::numLatencyAffectingIds; ++i)
        EXPECT_FALSE (ProcessorInternals::latencyChanges (processor).isRaised (i));

    // Other parameters raise no flag.
    setPlainValue (processor.parameters, "sub_gain", -6.0f);
    for (size_t i = 0; i < PluginParameters::numLatencyAffectingIds; ++i)
        EXPECT_FALSE (ProcessorInternals::latencyChanges (processor).isRaised (i));
}

TEST (LatencyReporting, atZeroMixTheOutputIsTheInputDelayedByTheReportedLatency)
{
    // With the dry all-pass off (percussive material) the dry path is a pure delay. The oversampling
    // latency may hold a fraction of a sample, which the host cannot be told: the dry copy then
    // sits that fraction later, interpolated linearly.
    struct Case { const char* name; LatencySetup setup; LatencySetup changeTo; };
    const Case cases[] = {
        { "pitch-tracked, Eco, then more lookahead", { 1, 5.0f, 1.0f, 0, false }, { 1, 9.0f, 1.0f, 0, false } },
        { "pitch-tracked, Pro, then Eco", { 1, 5.0f, 1.0f, 1, false }, { 1, 5.0f, 1.0f, 0, false } },
        { "zero-latency, Ultra, then pitch-tracked", { 0, 0.0f, 2.0f, 2, false }, { 1, 2.0f, 2.0f, 2, true } },
        { "pitch-tracked from MIDI, then zero-latency and Eco", { 1, 0.0f, 0.0f, 0, true }, { 0, 0.0f, 0.0f, 0, true } },
    };

    constexpr double fs = 44100.0;
    constexpr int blockSize = 512;

    for (const auto& c : cases)
    {
        // Set before prepare: switched later, the dry all-pass would wait for a quiet dry leg.
        std::unique_ptr<AudioPluginAudioProcessor> owner (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
        auto& processor = *owner;
        setPlainValue (processor.parameters, "out_mix", 0.0f);
        setPlainValue (processor.parameters, "sub_percussive", 1.0f);
        applyLatencySetup (processor, c.setup);
        processor.prepareToPlay (fs, blockSize);

        History input;
        juce::MidiBuffer midi;
        long processed = 0;

        const auto runAndCompare = [&] (int blocks, long compareFrom)
        {
            const auto latency = processor.getLatencySamples();
            const auto limiter = latency - ProcessorInternals::engine (processor).getTotalLatency();
            const auto mixDelay = ProcessorInternals::engine (processor).getMixDelay();
            const auto whole = (long) std::floor (mixDelay);
            const auto fraction = mixDelay - (float) whole;
            EXPECT_EQ (whole + limiter, latency) << c.name;

            for (int block = 0; block < blocks; ++block)
            {
                auto buffer = noiseBuffer (2, blockSize, (unsigned) (processed / blockSize) + 11u);
                input.push (buffer);
                processor.processBlock (buffer, midi);

                for (int i = 0; i < blockSize; ++i)
                    if (processed + i >= compareFrom)
                    {
                        const auto source = processed + i - limiter - whole;
                        const auto newer = input.at (source), older = input.at (source - 1);
                        const auto expected = fraction == 0.0f ? newer : newer + fraction * (older - newer);
                        ASSERT_EQ (buffer.getSample (0, i), expected) << c.name << ", sample " << processed + i;
                    }
                processed += blockSize;
            }
        };

        // The equaliser ramps in over the first 10 ms after the first prepare.
        runAndCompare (30, 10 * blockSize);

        applyLatencySetup (processor, c.changeTo);
        const auto before = processor.getLatencySamples();
        applyNow (processor);
        ASSERT_NE (processor.getLatencySamples(), before) << c.name;
        // The engine's delay lines keep their history, so the new alignment holds as soon as the
        // samples the limiter's lookahead still held from before have left; a flush to zero latency
        // restarts the dry path empty, so the comparison waits one block more.
        const auto limiterLookahead = processor.getLatencySamples() - ProcessorInternals::engine (processor).getTotalLatency();
        runAndCompare (30, processed + limiterLookahead + (ProcessorInternals::engine (processor).getTotalLatency() == 0 ? blockSize : 0));
    }
}
