/*
 * Runs the complete engine through EngineFixture and checks behaviour that depends on its modules
 * working together. A test sets parameters, prepares a fresh engine and feeds signals in blocks,
 * then looks at the output samples, the engine's getters or the values published on the bridge.
 * Settings made before prepare are in force from the first sample, while those changed afterwards
 * go through ramps or waiting rules, and several tests measure exactly those. Tests that need
 * single-sample steps, empty blocks or allocation counts call the engine directly instead of using
 * the fixture's runner.
 */
#include "EngineFixture.h"
#include "support/AllocationCounter.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
constexpr double chainFs = 44100.0;

// Channel 1 is channel 0 times -0.5, so the mean of the two is just a quarter of the signal. Tests
// that depend on the level of that mean use bothChannels instead.
EngineFixture::Channels channelsOf (const std::vector<float>& signal, int numChannels)
{
    EngineFixture::Channels out ((size_t) numChannels, signal);
    // A second channel that differs, so a mix-up of channels shows.
    if (numChannels > 1)
        for (auto& sample : out[1])
            sample *= -0.5f;
    return out;
}

/** The same signal on both channels, so the compressor's side chain (their mean) hears it whole. */
EngineFixture::Channels bothChannels (const std::vector<float>& signal) { return { signal, signal }; }

// Note 45 is 110 Hz, the pitch of the sawtooth it is played with, and no note-off follows. The
// fixture hands the event to the block that contains sample 0, whatever the block size.
const EngineFixture::MidiEvents heldNote { { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) } };
} // namespace

TEST (EngineChain, blocksOfAnySizeGiveTheSameOutputAsOneLongBlock)
{
    constexpr int total = 8192;
    // The oversamplers and the saturation module's filters flush tiny filter states to zero at the
    // end of each block, so with oversampling or the saturation's wet path in use the output may
    // differ by block size far below audibility; without them it is the same to the bit.
    struct Setup { const char* name; float mode; float midi; float quality; bool modulesAtWork; float tolerance; };
    // A tolerance of 0 makes ASSERT_NEAR demand equal values, which holds for the two Eco setups.
    // The other two allow for the flushing described above.
    const Setup setups[] = {
        { "pitch-tracked from MIDI, Eco", 1.0f, 1.0f, 0.0f, false, 0.0f },
        { "zero-latency, Eco", 0.0f, 0.0f, 0.0f, false, 0.0f },
        { "pitch-tracked from MIDI, Pro", 1.0f, 1.0f, 1.0f, false, 1.0e-6f },
        { "pitch-tracked, Ultra, saturation, resonance and root boost at work", 1.0f, 1.0f, 2.0f, true, 1.0e-4f },
    };

    for (const auto& setup : setups)
        for (const auto numChannels : { 1, 2 })
        {
            const auto input = channelsOf (spectrum::sawtooth (110.0, chainFs, total), numChannels);

            // Each run builds its own engine, so no filter, ramp or pitch state passes from one
            // block size to the next. All runs prepare for the full length, which leaves the block
            // size as the sole difference.
            const auto runWith = [&] (int blockSize)
            {
                EngineFixture fixture;
                fixture.set ("processing_mode", setup.mode);
                fixture.set ("pitch_midi_input", setup.midi);
                fixture.set ("sat_quality", setup.quality);
                if (setup.modulesAtWork)
                {
                    fixture.set ("sat_drive", 70.0f);
                    fixture.set ("sat_mix", 0.5f);
                    fixture.set ("reso_amount", 0.5f);
                    fixture.set ("root_gain", 4.0f);
                }
                // One prepare is enough: it starts the equaliser's smoothers at their settings.
                fixture.prepare (chainFs, total, numChannels);
                return fixture.run (input, blockSize, heldNote);
            };

            const auto whole = runWith (total);
            // 17 does not divide 8192: it gives 481 full blocks and a last one of 15 samples, so
            // uneven block ends are covered as well.
            for (const auto blockSize : { 1, 17, 512, 4096 })
            {
                const auto pieces = runWith (blockSize);
                for (int c = 0; c < numChannels; ++c)
                    for (int i = 0; i < total; ++i)
                        ASSERT_NEAR (pieces[(size_t) c][(size_t) i], whole[(size_t) c][(size_t) i], setup.tolerance)
                            << setup.name << ", " << numChannels << " channel(s), blocks of " << blockSize << ", sample " << i;
            }
        }
}

TEST (EngineChain, rampsSettleAfterTheirStatedTimes)
{
    // "before" is applied ahead of prepare and sets the starting point; "change" comes once the
    // engine is running and starts the ramp. The ramp counts as settled when probe equals target,
    // and samples is how many samples that must take.
    struct Case
    {
        const char* name;
        std::function<void (EngineFixture&)> before, change;
        std::function<float (EngineFixture&)> probe;
        std::function<float (EngineFixture&)> target;
        int samples;
    };

    const auto mixWeight = [] (EngineFixture& f) { return f.engine.getMixWeight(); };
    const auto subGain = [] (EngineFixture& f) { return f.engine.getSubExtraction().getCurrentGain(); };
    // Reads back the stored parameter rather than repeating 0.7, because the trip through the
    // normalised range may round it and the comparison below is exact.
    const auto mixValue = [] (EngineFixture& f) { return f.rawValue ("out_mix"); };
    const auto zero = [] (EngineFixture&) { return 0.0f; };
    const auto one = [] (EngineFixture&) { return 1.0f; };
    // 1323 and 441 samples at 44.1 kHz.
    const int thirtyMs = (int) (0.03 * chainFs), tenMs = (int) (0.01 * chainFs);

    const Case cases[] = {
        { "out_mix 1 to 0 over 30 ms", {}, [] (EngineFixture& f) { f.set ("out_mix", 0.0f); }, mixWeight, zero, thirtyMs },
        { "out_mix 0.2 to 0.7 over 30 ms", [] (EngineFixture& f) { f.set ("out_mix", 0.2f); },
          [] (EngineFixture& f) { f.set ("out_mix", 0.7f); }, mixWeight, mixValue, thirtyMs },
        { "sub_solo takes the mix to wet over 30 ms", [] (EngineFixture& f) { f.set ("out_mix", 0.0f); },
          [] (EngineFixture& f) { f.set ("sub_solo", 1.0f); }, mixWeight, one, thirtyMs },
        { "sub_solo off returns to out_mix over 30 ms", [] (EngineFixture& f) { f.set ("out_mix", 0.4f); f.set ("sub_solo", 1.0f); },
          [] (EngineFixture& f) { f.set ("sub_solo", 0.0f); }, mixWeight, mixValue, thirtyMs },
        { "sub_active off silences the sub over 10 ms", {}, [] (EngineFixture& f) { f.set ("sub_active", 0.0f); }, subGain, zero, tenMs },
        { "sub_gain -100 dB silences the sub over 10 ms", {}, [] (EngineFixture& f) { f.set ("sub_gain", -100.0f); }, subGain, zero, tenMs },
    };

    for (const auto& c : cases)
    {
        EngineFixture fixture;
        if (c.before)
            c.before (fixture);
        fixture.prepare (chainFs, 64);
        // Lets the engine run for 32 blocks first, so the change meets a running engine and not
        // one that has just been prepared.
        fixture.run (channelsOf (spectrum::sine (110.0, chainFs, 2048), 2), 64);

        c.change (fixture);
        juce::AudioBuffer<float> oneSample (2, 1);
        juce::MidiBuffer midi;
        int samples = 0;
        // Processes one sample per call, so the count is the exact length of the ramp. The probe
        // is read before each step: a change that took effect without processing would give 0. The
        // limit of 13230 samples ends the loop if the target is never reached.
        for (; samples < 10 * thirtyMs && c.probe (fixture) != c.target (fixture); ++samples)
        {
            // The engine writes its output into this buffer, so the input has to be set again for
            // each call.
            oneSample.setSample (0, 0, 0.1f);
            oneSample.setSample (1, 0, 0.1f);
            fixture.engine.process (oneSample, midi, 1);
        }
        EXPECT_EQ (samples, c.samples) << c.name;
    }
}

TEST (EngineChain, theDryAllpassSwitchWaitsForAQuietDryLegOrOneAndAHalfSeconds)
{
    constexpr int blockSize = 512;
    // 1.5 s is 66150 samples. 129 blocks hold 66048, which is not enough, so the switch is forced
    // in block 130, at 66560 samples.
    const auto forcedAfterBlocks = (int) std::floor (1.5 * chainFs) / blockSize + 1; // the count must pass 1.5 s

    struct Case { const char* name; bool loud; int toggleBackAtBlock; int expectedBlock; };
    // In the last case the final request is made just before block 51 runs, and the 130 blocks of
    // waiting count from there: 50 + 1 + 130 = 181. Had the wait not restarted, the switch would
    // come at 130.
    const Case cases[] = {
        { "loud dry leg: forced after 1.5 s", true, -1, forcedAfterBlocks },
        { "quiet dry leg: at once", false, -1, 1 },
        { "switching back and forth restarts the wait", true, 50, 50 + 1 + forcedAfterBlocks },
    };

    for (const auto& c : cases)
    {
        EngineFixture fixture;
        fixture.prepare (chainFs, blockSize);
        const auto signal = channelsOf (spectrum::sine (80.0, chainFs, blockSize, c.loud ? 0.5f : 0.0f), 2);
        for (int warmUp = 0; warmUp < 10; ++warmUp) // past the pitch-path delay of the dry leg
            fixture.run (signal, blockSize);
        // If the allpass were already off, the loop below would end at once and its count would
        // mean nothing.
        ASSERT_TRUE (fixture.engine.isDryAllpassOn()) << c.name;

        fixture.set ("sub_percussive", 1.0f);
        int block = 0;
        // The loop ends on the first block that leaves the allpass off, so the counter equals the
        // blocks processed since the request. Three times the forced wait is the limit if the
        // switch does not happen.
        for (; block < 3 * forcedAfterBlocks && fixture.engine.isDryAllpassOn(); ++block)
        {
            if (block == c.toggleBackAtBlock)
                fixture.set ("sub_percussive", 0.0f);
            // With -1 as the toggle block this also matches block 0, where it sets the value that
            // is already there and changes nothing.
            if (block == c.toggleBackAtBlock + 1)
                fixture.set ("sub_percussive", 1.0f);
            fixture.run (signal, blockSize);
        }
        EXPECT_EQ (block, c.expectedBlock) << c.name;
    }
}

TEST (EngineChain, soloedWithoutASubTheOutputFallsSilent)
{
    EngineFixture fixture;
    fixture.set ("sat_quality", 0.0f);
    fixture.prepare (chainFs, 256);
    fixture.run (channelsOf (spectrum::sine (80.0, chainFs, (int) chainFs / 4), 2), 256);

    // Solo takes the dry copy out of the mix and the dry leg out of the saturation sum.
    fixture.set ("sub_solo", 1.0f);
    fixture.set ("sub_active", 0.0f);
    const auto out = fixture.run (channelsOf (spectrum::sine (80.0, chainFs, (int) chainFs / 2), 2), 256);
    // The first 0.2 s (8820 samples) still hold the 30 ms mix ramp, the 10 ms sub fade and
    // whatever the delays contain. The remaining 0.3 s must be silent.
    const auto tail = (int) (0.2 * chainFs);
    EXPECT_LT (spectrum::rms (out[0].data() + tail, (int) out[0].size() - tail), 1.0e-6);
}

TEST (EngineChain, nothingOnTheAudioThreadAllocatesAndResetAllocatesNothing)
{
    for (const auto mode : { 0.0f, 1.0f })
    {
        EngineFixture fixture;
        fixture.set ("processing_mode", mode);
        fixture.set ("pitch_midi_input", 1.0f);
        fixture.prepare (chainFs, 512);

        const auto input = channelsOf (spectrum::sawtooth (110.0, chainFs, 512), 2);
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer midi;
        // Reserves room for the events now, since growing the MIDI buffer inside the loop would be
        // counted as an allocation.
        midi.ensureSize (4096);
        // The loop stores to these atomics directly. The fixture's set would look up ids by string
        // and notify listeners, and that work would fall inside the counted section.
        auto* mix = fixture.main.tree.getRawParameterValue ("out_mix");
        auto* satTarget = fixture.main.tree.getRawParameterValue ("sat_target");
        auto* percussive = fixture.main.tree.getRawParameterValue ("sub_percussive");

        // Counting starts after prepare and after all buffers exist, so what is measured is
        // process, reset and the loop's own copying.
        ScopedAllocationCounter allocations;
        for (int block = 0; block < 100; ++block)
        {
            for (int c = 0; c < 2; ++c)
                buffer.copyFrom (c, 0, input[(size_t) c].data(), 512);
            midi.clear();
            if (block % 10 == 0)
                midi.addEvent (juce::MidiMessage::noteOn (1, 40 + block / 10, (juce::uint8) 100), block % 512);
            if (block % 10 == 5)
                midi.addEvent (juce::MidiMessage::allNotesOff (1), 3);
            // The controls change at different intervals: mix every 10 blocks, saturation target
            // every 25, percussive every 15. Ramps and switches therefore overlap in varying
            // combinations, and all of their code paths have to stay free of allocations.
            mix->store (block % 20 < 10 ? 1.0f : 0.3f);
            satTarget->store ((float) (block / 25 % 3));
            percussive->store (block % 30 < 15 ? 0.0f : 1.0f);

            // Each seventh block processes 17 samples of the 512-sample buffer. At block 70 the
            // note-on sits at sample 70, beyond the samples processed, and that must not allocate
            // either.
            fixture.engine.process (buffer, midi, block % 7 == 0 ? 17 : 512);
        }
        fixture.engine.reset();
        // An empty block straight after reset is counted as well.
        fixture.engine.process (buffer, midi, 0);
        EXPECT_EQ (allocations.count(), 0u) << "mode " << mode;
        EXPECT_EQ (allocations.lockCount(), 0u) << "mode " << mode;
    }
}

TEST (EngineChain, preparingAgainStartsTheMixAtItsValueAndKeepsTheLatency)
{
    EngineFixture fixture;
    fixture.set ("out_mix", 0.35f);
    fixture.prepare (chainFs, 512);
    fixture.run (channelsOf (spectrum::sine (80.0, chainFs, 2048), 2), 512);
    const auto latency = fixture.engine.getTotalLatency();

    // Calls the engine's own prepare, not the fixture's, so the latency settings are not sent
    // again and the engine has to keep them itself.
    fixture.engine.prepare ({ chainFs, 512, 2 });
    // The weight must equal the stored value exactly, which shows that prepare places the mix
    // there instead of ramping towards it.
    EXPECT_EQ (fixture.engine.getMixWeight(), fixture.rawValue ("out_mix"));
    EXPECT_EQ (fixture.engine.getTotalLatency(), latency);

    fixture.engine.reset();
    EXPECT_EQ (fixture.engine.getTotalLatency(), latency);
}

TEST (EngineChain, anEmptyBlockStillUpdatesTheBridge)
{
    EngineFixture fixture;
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.prepare (chainFs, 64);
    juce::AudioBuffer<float> buffer (2, 64);
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 57, (juce::uint8) 100), 0);
    // Zero samples are processed, so the note can reach the bridge just through the MIDI handling.
    // Note 57 is 220 Hz.
    fixture.engine.process (buffer, midi, 0);
    EXPECT_NEAR (fixture.bridge.detectedPitchHz.load(), 220.0f, 0.01f);
}

TEST (EngineChain, theCompressorsGainReductionReachesTheBridge)
{
    // A 1 kHz sine at 0.5: RMS -9.03 dBFS, peaks -6.02 dBFS. The sub is off, so the compressor
    // hears the dry leg alone; its RMS reading lies between the curve at the RMS and at the peaks.
    const auto slope = 0.75f; // ratio 4
    // The argument is the level above the threshold: 20.97 dB for the RMS and 23.98 dB for the
    // peaks.
    const auto atRms = vandrelith::dsp::compression::Detector::kneeReduction (-9.03f + 30.0f, slope);
    const auto atPeak = vandrelith::dsp::compression::Detector::kneeReduction (-6.02f + 30.0f, slope);

    struct Case { const char* name; float thresholdDb; float amplitude; float lowest, highest; };
    // The loud case has a range because the detector's reading moves between RMS and peak; the
    // other two have equal bounds and so demand exactly zero.
    const Case cases[] = {
        { "loud, threshold -30 dB", -30.0f, 0.5f, atRms - 0.1f, atPeak },
        { "peaks below the knee", 0.0f, 0.5f, 0.0f, 0.0f },
        { "silence", -30.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EngineFixture fixture;
        fixture.set ("processing_mode", 0.0f);
        fixture.set ("sub_active", 0.0f);
        fixture.set ("comp_threshold", c.thresholdDb);
        fixture.set ("comp_ratio", 4.0f);
        fixture.prepare (chainFs, 512);

        fixture.run (bothChannels (spectrum::sine (1000.0, chainFs, (int) chainFs, c.amplitude)), 512);
        const auto reading = fixture.bridge.compressionGainReductionDb.load();
        EXPECT_GE (reading, c.lowest) << c.name;
        EXPECT_LE (reading, c.highest) << c.name;

        // Released after silence at 36 dB per release time (300 ms), and cleared by a reset.
        fixture.run (bothChannels (std::vector<float> ((size_t) chainFs / 2, 0.0f)), 512);
        EXPECT_EQ (fixture.bridge.compressionGainReductionDb.load(), 0.0f) << c.name;
        // Brings the reduction back up in the loud case, so the reset has something to clear.
        fixture.run (bothChannels (spectrum::sine (1000.0, chainFs, (int) chainFs / 4, c.amplitude)), 512);
        fixture.engine.reset();
        EXPECT_EQ (fixture.bridge.compressionGainReductionDb.load(), 0.0f) << c.name;
    }
}

TEST (EngineChain, theOutputEqualiserHasItsBandGainsFromTheFirstSampleAfterPrepare)
{
    // Everything else in this setup is a plain delay, so the chain is linear and time-invariant
    // unless the equaliser ramps in after prepare: a signal that starts at once must then come out
    // the same as the same signal started a quarter second later, sample for sample. The sub is
    // silenced by its gain, which prepare applies at once ("sub_active" would fade it out first).
    constexpr int blockSize = 512;
    // 11025 and 22050 samples. Both inputs are 33075 samples long: one has the saw first and
    // silence after it, the other the reverse.
    const auto offset = (int) (0.25 * chainFs), length = (int) (0.5 * chainFs);
    const auto saw = spectrum::sawtooth (110.0, chainFs, length);
    std::vector<float> late ((size_t) (offset + length), 0.0f);
    std::copy (saw.begin(), saw.end(), late.begin() + offset);
    std::vector<float> early (late.size(), 0.0f);
    std::copy (saw.begin(), saw.end(), early.begin());

    const auto runWith = [&] (const std::vector<float>& input)
    {
        EngineFixture fixture;
        fixture.set ("processing_mode", 0.0f);
        fixture.set ("sat_quality", 0.0f);
        fixture.set ("sub_gain", -100.0f);
        // The three gains differ clearly, so a band that started flat or took another band's gain
        // would change the result.
        fixture.set ("sat_band_sub", 9.0f);
        fixture.set ("sat_band_low", -6.0f);
        fixture.set ("sat_band_high", 4.5f);
        fixture.set ("sat_sub_lo_xover", 80.0f);
        fixture.set ("sat_lo_hi_xover", 250.0f);
        fixture.prepare (chainFs, blockSize); // once: the first prepare is what is under test
        return fixture.run (channelsOf (input, 2), blockSize);
    };

    const auto fromStart = runWith (early);
    const auto fromLater = runWith (late);
    // Compares sample i of the early run with sample offset + i of the late one. Both pass through
    // the same delay, so it cancels out and needs no correction here.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < length; ++i)
            ASSERT_NEAR (fromStart[(size_t) c][(size_t) i], fromLater[(size_t) c][(size_t) (offset + i)], 1.0e-6f)
                << "channel " << c << ", sample " << i;

    // And the equaliser is at work: the 9th harmonic (990 Hz) lies in the high band, +4.5 dB.
    const std::vector<float> settled (fromStart[0].begin() + offset, fromStart[0].begin() + length);
    const std::vector<float> input (saw.begin() + offset, saw.end());
    const auto gainDb = 20.0 * std::log10 (spectrum::amplitudeAt (settled, chainFs, 990.0) / spectrum::amplitudeAt (input, chainFs, 990.0));
    EXPECT_NEAR (gainDb, 4.5, 0.3);
}
