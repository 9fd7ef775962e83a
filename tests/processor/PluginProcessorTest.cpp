/*
 * Drives the whole processor as a host would: it prepares an instance, sends noise, constants and
 * MIDI through the block calls and checks the audio, meters, state chunks and start-up. Expected
 * audio comes from one of two sources, either the input delayed by the reported latency or a twin
 * instance fed an equivalent signal. Blocks are processed in place, so tests that compare with the
 * input must record or copy it before the call. Settings made before prepareToPlay apply from the
 * first sample, whereas settings made afterwards are smoothed, and several tests depend on that
 * difference.
 */
#include "ProcessorTestSupport.h"
#include "processor/PluginParameters.h"
#include "support/AllocationCounter.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <deque>
#include <tuple>
#include <vector>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one input and one output bus, the shape the layout tests ask about.
Layout layout (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout l;
    l.inputBuses.add (in);
    l.outputBuses.add (out);
    return l;
}

/** Runs blocks through the processor and checks the output against the input delayed by the latency. */
struct DelayedInputChecker
{
    // The first channel of the whole input so far, oldest sample first. Nothing is dropped, so any
    // latency can be looked up.
    std::deque<float> history;

    // Must run before the block is processed, because processing overwrites the buffer with the
    // output.
    void push (const juce::AudioBuffer<float>& input)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
            history.push_back (input.getSample (0, i));
    }

    // Returns the input sample that should be leaving now. indexFromEnd counts back from the
    // newest sample pushed, so sample i of a 512-sample block is asked for as 511 - i. With 2048
    // samples pushed and a latency of 1810, the block's last output sample is history[237].
    float delayed (int latency, int indexFromEnd) const
    {
        // Signed on purpose: before enough input has arrived the position is negative, and the
        // expected output is the silence the delay starts with.
        const auto position = (long) history.size() - 1 - indexFromEnd - latency;
        return position >= 0 ? history[(size_t) position] : 0.0f;
    }
};
} // namespace

TEST (PluginProcessor, acceptsMatchingMonoAndStereoLayoutsOnly)
{
    AudioPluginAudioProcessor processor;
    using S = juce::AudioChannelSet;
    // Besides the two accepted pairs, the cases cover mismatched channel counts, a disabled input,
    // and a surround pair that matches on both sides yet must still be refused.
    struct Case { S in, out; bool accepted; };
    const Case cases[] = {
        { S::stereo(), S::stereo(), true },
        { S::mono(), S::mono(), true },
        { S::mono(), S::stereo(), false },
        { S::stereo(), S::mono(), false },
        { S::disabled(), S::stereo(), false },
        { S::create5point1(), S::create5point1(), false },
        { S::quadraphonic(), S::stereo(), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (processor.checkBusesLayoutSupported (layout (c.in, c.out)), c.accepted)
            << c.in.getDescription() << " -> " << c.out.getDescription();
}

// The id lists are shared by all instances in the process, so a second processor must find them
// filled and leave them alone.
TEST (PluginProcessor, aSecondInstanceAddsNoIds)
{
    AudioPluginAudioProcessor first;
    // Copied before the second instance exists, so that a change made by its constructor would
    // show.
    const auto ids = PluginParameters::parameterList;
    const auto hidden = PluginParameters::hiddenParameterList;
    AudioPluginAudioProcessor second;
    EXPECT_EQ (PluginParameters::parameterList, ids);
    EXPECT_EQ (PluginParameters::hiddenParameterList, hidden);
    EXPECT_EQ (ids.size(), 80);
    EXPECT_EQ (hidden.size(), 3);
    EXPECT_EQ (first.getParameters().size(), 80);
}

TEST (PluginProcessor, outputBypassSettlesOnTheDelayedInputAtAnyLatency)
{
    // The neural pitch source's 1766 samples at 44.1 kHz exceed half the 80 ms shifter window (1764);
    // 1 ms of limiter lookahead adds 44.
    struct Case { LatencySetup setup; int latency; };
    // One case without any delay and one with the pitch path and the limiter together, so the dry
    // signal has to match the sum of both latencies.
    const Case cases[] = {
        { LatencySetup::none(), 0 },
        { LatencySetup::pitchTracked (0.0f, 1.0f), 1766 + 44 },
    };

    for (const auto& [setup, latency] : cases)
    {
        PreparedProcessor prepared (44100.0, 512, setup);
        auto& processor = *prepared.processor;
        ASSERT_EQ (processor.getLatencySamples(), latency);

        // Set after preparing, so the processor has to fade from processed to dry. The test below
        // covers bypass that is already on at prepare.
        prepared.setParameter ("out_bypass", 1.0f);
        juce::MidiBuffer midi;
        DelayedInputChecker checker;

        for (int block = 0; block < 40; ++block)
        {
            // A different seed for each block keeps the noise from repeating, so a delay that is
            // wrong by a whole block cannot match by accident.
            auto buffer = noiseBuffer (2, 512, (unsigned) block);
            checker.push (buffer);
            processor.processBlock (buffer, midi);

            // 20 blocks are 10240 samples, well past the 6615 that 150 ms take at 44.1 kHz. From
            // then on the output must equal the delayed input bit for bit, with no trace of the
            // processed signal.
            if (block < 20) // 100 ms crossfade and the mixer's own 50 ms smoothing
                continue;
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 511 - i)) << "latency " << latency << " block " << block;
        }
    }
}

// With bypass set before prepareToPlay there is nothing to fade from, so the comparison starts at
// the very first sample, without the settling time of the previous test.
TEST (PluginProcessor, outputBypassAlreadyOnAtPrepareStartsFullyDry)
{
    // createPluginFilter is the entry point the plug-in wrapper uses. It returns a base class
    // pointer owned by the caller, hence the cast and the unique_ptr.
    auto processor = std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto* bypass = processor->parameters.getParameter ("out_bypass");
    bypass->setValueNotifyingHost (1.0f);
    // The latency setup also has to come before prepareToPlay, as the reported latency is checked
    // right after it.
    applyLatencySetup (*processor, LatencySetup::limiterOnly (3.0f));
    processor->prepareToPlay (48000.0, 256);
    const auto latency = 144; // 3 ms of limiter lookahead at 48 kHz
    ASSERT_EQ (processor->getLatencySamples(), latency);

    juce::MidiBuffer midi;
    DelayedInputChecker checker;
    for (int block = 0; block < 4; ++block)
    {
        auto buffer = noiseBuffer (2, 256, 40u + (unsigned) block);
        checker.push (buffer);
        processor->processBlock (buffer, midi);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 255 - i));
    }
}

// Checks the host's own bypass call, which is separate from the "out_bypass" parameter. It has to
// delay by the same latency, or the track would shift in time when bypassed.
TEST (PluginProcessor, hostBypassDelaysByTheLatencyAndStartsSilentAfterReset)
{
    PreparedProcessor prepared (44100.0, 128, LatencySetup::pitchTracked (0.0f, 1.0f));
    auto& processor = *prepared.processor;
    const auto latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 1766 + 44);
    // After a reset the delay must hold silence. The first 1810 outputs are therefore expected to
    // be zero, and the first input sample appears at sample 18 of block 14 (14 * 128 + 18).
    processor.reset();

    juce::MidiBuffer midi;
    DelayedInputChecker checker;
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = noiseBuffer (2, 128, 70u + (unsigned) block);
        checker.push (buffer);
        processor.processBlockBypassed (buffer, midi);
        for (int i = 0; i < 128; ++i)
            ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 127 - i));
    }
}

// Normal processing must keep feeding the delay that host bypass reads from; otherwise the switch
// would open with a stretch of silence.
TEST (PluginProcessor, switchingToHostBypassContinuesWithoutAGap)
{
    PreparedProcessor prepared (44100.0, 64, LatencySetup::limiterOnly (3.0f));
    auto& processor = *prepared.processor;
    const auto latency = processor.getLatencySamples();
    ASSERT_EQ (latency, 132); // 3 ms of limiter lookahead at 44.1 kHz
    juce::MidiBuffer midi;
    DelayedInputChecker checker;

    // The output of these blocks is not compared. They only fill the delay and the checker's
    // history with 640 samples.
    for (int block = 0; block < 10; ++block)
    {
        auto buffer = noiseBuffer (2, 64, 90u + (unsigned) block);
        checker.push (buffer);
        processor.processBlock (buffer, midi);
    }

    auto buffer = noiseBuffer (2, 64, 200);
    checker.push (buffer);
    processor.processBlockBypassed (buffer, midi);
    // The bypassed block is 64 samples long and the latency 132, so all of the expected output
    // went in through processBlock before the switch.
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), checker.delayed (latency, 63 - i));
}

TEST (PluginProcessor, inputGainRampsLinearlyOverTenMillisecondsAndTheInputMeterReadsAfterIt)
{
    // A twin at 0 dB fed the input times the expected gain must give the same output and the same
    // input meter readings. Blocks divide the ramp, so the expected gain is linear per sample.
    struct Case { double sampleRate; int blockSize; float fromDb, toDb; };
    // The block sizes divide the ramp evenly: 480 / 96 is 5 blocks and 441 / 63 is 7. The ramp
    // thus ends exactly on a block boundary.
    const Case cases[] = {
        { 48000.0, 96, -6.0f, 0.0f },    // 480-sample ramp
        { 44100.0, 63, 0.0f, -24.0f },   // 441-sample ramp; the bottom of the range is not silence
        { 44100.0, 147, -24.0f, 12.0f },
        { 48000.0, 160, 3.0f, 3.0f },    // a constant gain
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, " << c.fromDb << " -> " << c.toDb << " dB");
        PreparedProcessor gained (c.sampleRate, c.blockSize);
        gained.setParameter ("out_input_gain", c.fromDb);
        // Preparing again makes the starting gain take effect at once. Without it, the ramp
        // towards fromDb would overlap the blocks that are meant to run at a constant gain.
        gained.processor->prepareToPlay (c.sampleRate, c.blockSize); // starts at the set gain, no ramp
        PreparedProcessor twin (c.sampleRate, c.blockSize);

        const auto rampLength = (int) std::floor (0.01 * c.sampleRate);
        // The second argument is the level at or below which the gain becomes 0. At -100 dB it
        // lies far below the -24 dB used here, which stays a real gain of about 0.063.
        const auto from = juce::Decibels::decibelsToGain (c.fromDb, -100.0f);
        const auto to = juce::Decibels::decibelsToGain (c.toDb, -100.0f);
        constexpr int blocksBefore = 3;
        // The expected gain per sample, linear in gain and not in decibels. From -6 to 0 dB at 48
        // kHz it starts at 0.501, reaches about 0.751 at sample 240 and stays at 1 from sample 480
        // on.
        const auto gainAt = [&] (int sample) // counted from the first block after the change
        {
            return sample < 0 ? from : from + (to - from) * (float) juce::jmin (sample, rampLength) / (float) rampLength;
        };

        juce::MidiBuffer midi;
        // Three blocks at the old gain, the ramp, and three blocks at the new one: 3 + 480 / 96 +
        // 3 = 11 in the first case.
        const auto blocks = blocksBefore + rampLength / c.blockSize + 3;
        for (int block = 0; block < blocks; ++block)
        {
            // Changed just before the block is processed, so the ramp begins at that block's first
            // sample, which gainAt counts as 0.
            if (block == blocksBefore)
                gained.setParameter ("out_input_gain", c.toDb);

            auto throughGain = noiseBuffer (2, c.blockSize, 300u + (unsigned) block);
            // Copied before processing, since both buffers are overwritten by the calls below.
            auto scaled = throughGain;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    scaled.setSample (ch, i, throughGain.getSample (ch, i) * gainAt ((block - blocksBefore) * c.blockSize + i));

            gained.processor->processBlock (throughGain, midi);
            twin.processor->processBlock (scaled, midi);

            for (int ch = 0; ch < 2; ++ch)
            {
                // Equal peaks and RMS values show that the meter sits after the gain: read before
                // it, the first instance would report the unscaled input while the twin reports
                // the scaled one.
                EXPECT_NEAR (gained.processor->inputLevel.getPeak (ch), twin.processor->inputLevel.getPeak (ch), 1.0e-6f) << "block " << block;
                EXPECT_NEAR (gained.processor->inputLevel.getRms (ch), twin.processor->inputLevel.getRms (ch), 1.0e-6f) << "block " << block;
                // The tolerance is relative, with a small absolute part so that samples near zero
                // do not demand an impossible precision.
                for (int i = 0; i < c.blockSize; ++i)
                    ASSERT_NEAR (throughGain.getSample (ch, i), scaled.getSample (ch, i), 1.0e-4f * std::abs (scaled.getSample (ch, i)) + 1.0e-6f)
                        << "block " << block << " channel " << ch << " sample " << i;
            }
        }

        // Guards against an empty comparison: two meters that stay at zero would agree throughout.
        EXPECT_GT (twin.processor->inputLevel.getRms (0), 0.0f);
    }
}

TEST (PluginProcessor, outputBypassCrossfadesOverItsRampAndTheMixersSmoothingWithoutAJump)
{
    // The processed signal is silenced (output gain at its floor) and the input is a constant, so the
    // output is the crossfade curve itself: a jump shows as one large step.
    struct Case { double sampleRate; LatencySetup setup; };
    const Case cases[] = {
        { 44100.0, LatencySetup::none() },
        { 48000.0, LatencySetup::limiterOnly (3.0f) },
    };
    constexpr float level = 0.5f;
    constexpr int blockSize = 256;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.sampleRate << " Hz, latency setup " << c.setup.limiterLookaheadMs << " ms");
        PreparedProcessor prepared (c.sampleRate, blockSize, c.setup);
        // Set before preparing again, so the output gain is already at its floor and adds no ramp
        // of its own to the curve being measured.
        prepared.setParameter ("out_gain", -24.0f);
        prepared.processor->prepareToPlay (c.sampleRate, blockSize);

        const auto rampLength = (int) std::floor (0.1 * c.sampleRate);
        const auto mixerSmoothing = (int) std::floor (0.05 * c.sampleRate);
        // An even ramp moves by level / rampLength per sample, about 0.000113 at 44.1 kHz. Twice
        // that is allowed, which still rules out a click.
        const auto maximumStep = 2.0f * level / (float) rampLength; // the ramp's own slope, with room

        juce::MidiBuffer midi;
        std::vector<float> output;
        // Feeds the constant in whole blocks and keeps the left output of this call alone. The
        // length is rounded up to a full block: 7639 samples become 30 blocks, or 7680 samples.
        const auto run = [&] (int samples)
        {
            output.clear();
            for (int done = 0; done < samples; done += blockSize)
            {
                juce::AudioBuffer<float> buffer (2, blockSize);
                for (int ch = 0; ch < 2; ++ch)
                    juce::FloatVectorOperations::fill (buffer.getWritePointer (ch), level, blockSize);
                prepared.processor->processBlock (buffer, midi);
                output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
            }
        };

        run (8 * blockSize); // fills the dry delay with the constant
        // The basis of the whole measurement: only while the processed side is exactly silent does
        // the output equal the dry signal's share of the crossfade.
        ASSERT_EQ (output.back(), 0.0f) << "the processed signal must be silent";

        struct Direction { float bypass, startLevel, endLevel; };
        // The order matters, as the second direction starts from the state the first one leaves
        // behind, fully bypassed at the constant level.
        for (const auto& direction : { Direction { 1.0f, 0.0f, level }, Direction { 0.0f, level, 0.0f } })
        {
            SCOPED_TRACE (direction.bypass > 0.5f ? "into bypass" : "out of bypass");
            prepared.setParameter ("out_bypass", direction.bypass);
            run (rampLength + mixerSmoothing + 4 * blockSize);

            // Starts at the level held before the switch, so a jump on the very first sample
            // counts as a step as well.
            auto previous = direction.startLevel;
            auto largestStep = 0.0f;
            for (size_t i = 0; i < output.size(); ++i)
            {
                largestStep = juce::jmax (largestStep, std::abs (output[i] - previous));
                // Multiplying by the direction lets one check serve both ways: a falling step
                // times a falling direction is positive again. The small negative limit leaves
                // room for rounding.
                ASSERT_GE ((output[i] - previous) * (direction.endLevel - direction.startLevel), -1.0e-9f) << "turns back at sample " << i;
                previous = output[i];
            }
            EXPECT_LE (largestStep, maximumStep);

            // Moving from the first chunk, not finished before the ramp's 100 ms, finished once the mixer's
            // own 50 ms smoothing has followed the ramp's end.
            EXPECT_NE (output[15], direction.startLevel);
            // Index rampLength - 1 is the last sample of the 100 ms ramp; arriving by then would
            // mean the fade was shorter than it should be.
            EXPECT_NE (output[(size_t) rampLength - 1], direction.endLevel);
            for (auto i = (size_t) (rampLength + mixerSmoothing + 16); i < output.size(); ++i)
                ASSERT_NEAR (output[i], direction.endLevel, 1.0e-6f) << "sample " << i;
        }
    }
}

// Without latency, host bypass has to be a plain pass-through, compared here on each channel for
// stereo and for mono.
TEST (PluginProcessor, hostBypassAtLatencyZeroReturnsTheInputUnchanged)
{
    for (const auto channels : { 2, 1 })
    {
        auto processor = std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
        const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        // The bus layout has to be chosen before prepareToPlay, which sets the processor up for
        // the channels it then has.
        ASSERT_TRUE (processor->setBusesLayout (layout (set, set)));
        applyLatencySetup (*processor, LatencySetup::none());
        processor->prepareToPlay (44100.0, 128);
        ASSERT_EQ (processor->getLatencySamples(), 0);

        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            auto buffer = noiseBuffer (channels, 128, 500u + (unsigned) block);
            const auto input = buffer;
            processor->processBlockBypassed (buffer, midi);
            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < 128; ++i)
                    ASSERT_EQ (buffer.getSample (ch, i), input.getSample (ch, i)) << channels << " channels, block " << block;
        }
    }
}

TEST (PluginProcessor, aHostBlockLargerThanPreparedSoundsLikePreparedSizeBlocks)
{
    // A twin gets the same audio and MIDI in pieces of the prepared size; a third one the same audio
    // without MIDI, to show that the notes shape the output.
    struct Case { int prepared; std::vector<int> hostBlocks; };
    // The sizes hit the edges of the splitting: 1553 leaves a rest of 17 after three full pieces,
    // 513 a rest of a single sample, 4096 divides evenly into eight, and 100 needs no split.
    const Case cases[] = {
        { 512, { 3 * 512 + 17, 513, 4096, 100 } },
        { 64, { 1000, 64, 65 } },
    };
    LatencySetup midiDriven;
    midiDriven.midiInput = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "prepared for " << c.prepared);
        // All three are driven by MIDI and keep their state across the host blocks, so an error in
        // one block would carry on into the following ones.
        PreparedProcessor host (44100.0, c.prepared, midiDriven), twin (44100.0, c.prepared, midiDriven),
            deaf (44100.0, c.prepared, midiDriven);
        auto differsWithoutMidi = false;
        unsigned seed = 600;

        for (const auto size : c.hostBlocks)
        {
            // Notes on and off inside pieces and on their boundaries.
            juce::MidiBuffer midi;
            // For 1553 samples and pieces of 512, the events fall at 0, 512, 519, 1023 and 1552:
            // the start and the first sample of a piece, the inside, and the last sample of a
            // piece and of the block. Those beyond a shorter block are left out.
            for (const auto& [offset, note, on] : { std::tuple { 0, 40, true }, std::tuple { c.prepared, 40, false },
                                                   std::tuple { c.prepared + 7, 45, true }, std::tuple { 2 * c.prepared - 1, 33, true },
                                                   std::tuple { size - 1, 33, false } })
                if (offset < size)
                    midi.addEvent (on ? juce::MidiMessage::noteOn (1, note, (juce::uint8) 100) : juce::MidiMessage::noteOff (1, note), offset);

            auto whole = noiseBuffer (2, size, seed++);
            // The pieces are cut from this copy, as the next call replaces the contents of the
            // whole block.
            const auto input = whole;
            host.processor->processBlock (whole, midi);

            for (int start = 0; start < size; start += c.prepared)
            {
                const auto length = juce::jmin (c.prepared, size - start);
                juce::AudioBuffer<float> piece (2, length), pieceWithoutMidi (2, length);
                for (int ch = 0; ch < 2; ++ch)
                {
                    piece.copyFrom (ch, 0, input, ch, start, length);
                    pieceWithoutMidi.copyFrom (ch, 0, input, ch, start, length);
                }
                juce::MidiBuffer pieceMidi, none;
                // Takes the events inside this piece and shifts them to its own time: an event at
                // 512 in the host block becomes offset 0 of the second piece.
                pieceMidi.addEvents (midi, start, length, -start);

                twin.processor->processBlock (piece, pieceMidi);
                deaf.processor->processBlock (pieceWithoutMidi, none);

                for (int ch = 0; ch < 2; ++ch)
                    for (int i = 0; i < length; ++i)
                    {
                        // Exact equality: splitting must not change a single bit, neither in the
                        // audio nor in the sample at which a note takes effect.
                        ASSERT_EQ (whole.getSample (ch, start + i), piece.getSample (ch, i))
                            << "host block of " << size << ", channel " << ch << ", sample " << start + i;
                        // Collected over all blocks, since a difference anywhere is enough to
                        // prove that the notes reach the sound. Otherwise two instances that both
                        // ignore MIDI would pass.
                        differsWithoutMidi |= std::abs (piece.getSample (ch, i) - pieceWithoutMidi.getSample (ch, i)) > 1.0e-3f;
                    }
            }
        }

        EXPECT_TRUE (differsWithoutMidi);
    }
}

// One NaN in a single channel must silence the block in both channels and must not stay behind in
// the meters or in the processing state.
TEST (PluginProcessor, aNonFiniteBlockLeavesNoNaNInTheMeters)
{
    PreparedProcessor prepared;
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;

    auto poisoned = noiseBuffer (2, 512, 1);
    poisoned.setSample (1, 10, std::numeric_limits<float>::quiet_NaN());
    processor.processBlock (poisoned, midi);

    EXPECT_EQ (poisoned.getMagnitude (0, 512), 0.0f);
    for (auto* meter : { &processor.inputLevel, &processor.outputLevel })
        for (int c = 0; c < 2; ++c)
        {
            EXPECT_TRUE (std::isfinite (meter->getPeak (c)));
            EXPECT_TRUE (std::isfinite (meter->getRms (c)));
        }

    // The next block must sound again. A NaN left in a filter or delay would keep coming back and
    // hold the output at zero.
    auto next = noiseBuffer (2, 512, 2);
    processor.processBlock (next, midi);
    EXPECT_GT (next.getMagnitude (0, 512), 0.0f);
}

// A block without samples lasts no time, so a load figure that relates processing time to block
// length must not divide by it.
TEST (PluginProcessor, anEmptyBlockLeavesTheLoadFigureFinite)
{
    PreparedProcessor prepared;
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> empty (2, 0);
    auto block = noiseBuffer (2, 512, 5);
    // Empty and full blocks alternate, with an empty one first, so the case is met both before and
    // after real audio.
    for (int i = 0; i < 4; ++i)
    {
        processor.processBlock (empty, midi);
        processor.processBlock (block, midi);
    }
    const auto load = processor.audioData.loadPercent.load();
    EXPECT_TRUE (std::isfinite (load));
    EXPECT_GE (load, 0.0f);
    EXPECT_LE (load, 100.0f);
}

TEST (PluginProcessor, theBlockPathAllocatesNothing)
{
    PreparedProcessor prepared (44100.0, 512, LatencySetup::pitchTracked (5.0f, 1.0f));
    auto& processor = *prepared.processor;
    juce::MidiBuffer midi;
    // Reserved up front, like the audio buffers below, so the test's own storage does not grow
    // while allocations are counted.
    midi.ensureSize (1024);
    auto buffer = noiseBuffer (2, 512, 3);
    auto large = noiseBuffer (2, 1500, 4);

    processor.processBlock (buffer, midi); // first block outside the count: lazily-built host info

    // Counting starts here, so everything the test needs has to exist already.
    ScopedAllocationCounter allocations;
    for (int block = 0; block < 50; ++block)
    {
        // Writes the raw atomic value instead of notifying the host. The bypass fade then runs
        // inside the counted section without the listeners of a normal parameter change.
        if (block == 10)
            prepared.processor->parameters.getRawParameterValue ("out_bypass")->store (1.0f);
        processor.processBlock (buffer, midi);
        processor.processBlockBypassed (buffer, midi);
    }
    // 1500 samples exceed the prepared 512, so the splitting of oversized host blocks is counted
    // too.
    processor.processBlock (large, midi);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}

TEST (PluginProcessor, stateChunkRefusesBrokenDataAndKeepsValues)
{
    AudioPluginAudioProcessor processor;
    processor.parameters.getParameter ("sub_gain")->setValueNotifyingHost (0.3f);
    // Read back rather than taken as 0.3, because the parameter may round a value to its own
    // steps.
    const auto before = processor.parameters.getParameter ("sub_gain")->getValue();

    juce::MemoryBlock good;
    processor.getStateInformation (good);

    juce::MemoryBlock foreign;
    // A well-formed chunk with the wrong root element. It decodes without error, so it has to be
    // refused by its tag name.
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Other"), foreign);

    struct Case { const char* name; juce::MemoryBlock data; };
    const Case cases[] = {
        { "empty", {} },
        { "truncated", juce::MemoryBlock (good.getData(), good.getSize() / 2) },
        { "garbage", juce::MemoryBlock ("\x01\x02\x03garbage", 10) },
        { "foreign root", foreign },
    };

    // Moved away from the saved value, so that even a partly applied chunk would be noticed. With
    // the value unchanged, a refusal and a restore would look alike.
    processor.parameters.getParameter ("sub_gain")->setValueNotifyingHost (0.6f);
    const auto changed = processor.parameters.getParameter ("sub_gain")->getValue();
    for (const auto& c : cases)
    {
        processor.setStateInformation (c.data.getData(), (int) c.data.getSize());
        EXPECT_EQ (processor.parameters.getParameter ("sub_gain")->getValue(), changed) << c.name;
    }

    // The intact chunk must still load after the refusals, which also shows that the cases above
    // failed because of their data.
    processor.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_EQ (processor.parameters.getParameter ("sub_gain")->getValue(), before);
}

// The hidden parameters sit in their own tree, so they survive a reload only if the chunk holds
// that tree beside the main one.
TEST (PluginProcessor, stateChunkCarriesTheHiddenParametersAndVersion)
{
    AudioPluginAudioProcessor source;
    source.hiddenParameters.getParameter ("pitch_lookahead")->setValueNotifyingHost (0.7f);

    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Vandrelith");
    // A literal that has to be updated together with the version the plug-in writes into its
    // chunk.
    EXPECT_EQ (xml->getStringAttribute ("pluginVersion"), "1.0.2");
    EXPECT_NE (xml->getChildByName ("HPARAMS"), nullptr);

    AudioPluginAudioProcessor target;
    target.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_EQ (target.hiddenParameters.getParameter ("pitch_lookahead")->getValue(),
               source.hiddenParameters.getParameter ("pitch_lookahead")->getValue());
}

// Reads a processor that was never prepared, so the values in audioData are its starting values,
// such as the 44100 Hz that stand until a host supplies a rate.
TEST (PluginProcessor, identityAnswers)
{
    AudioPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Vandrelith");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // With no bypass parameter to offer, a host bypasses through processBlockBypassed, the call
    // the host bypass tests exercise.
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.hasEditor());
    // One program instead of none, since some hosts cope badly with a count of zero.
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.audioData.lastBlockMillis.load(), 0u);
    EXPECT_FALSE (processor.audioData.hostPlaying.load());
    EXPECT_TRUE (processor.audioData.pitchLive.load());
    EXPECT_EQ (processor.audioData.sampleRate.load(), 44100.0);
}

TEST (PluginProcessor, editorOpensAndClosesRepeatedly)
{
    AudioPluginAudioProcessor processor;
    for (int i = 0; i < 3; ++i)
    {
        // The caller owns the editor. It is destroyed at the end of each pass, before the next one
        // opens and before the processor it belongs to goes away.
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        ASSERT_NE (editor, nullptr);
        EXPECT_TRUE (editor->isResizable());
    }
}

TEST (PluginProcessor, anInstanceStartsWhateverSitsAtTheNamesOfItsFiles)
{
    for (const auto kind : special_files::allKinds)
    {
        SCOPED_TRACE (special_files::nameOf (kind));
        // Created before the processor so that its constructor looks in this folder. Destruction
        // runs in reverse: the processor goes first, then the special files, then the folder.
        ScopedDataHome home;
        special_files::Maker files;
        for (const auto* name : { "settings.zorv", "preset_metadata.xml", "INIT.zorv" })
            ASSERT_TRUE (files.make (kind, home.settingsFolder().getChildFile (name)));
        // One special file also goes into a pack folder, so the scan for presets meets it as well
        // as the loading of the settings.
        ASSERT_TRUE (files.make (kind, home.presetsFolder().getChildFile ("Bass/Trap.zorv")));

        AudioPluginAudioProcessor processor; // used to wait for ever on a FIFO, or read /dev/zero until it crashed

        // Reaching this line is already part of the result, as the constructor must return with
        // these files in place. The scan below then shows that the special file was not listed as
        // a preset.
        ASSERT_NE (processor.presetManager, nullptr);
        for (const auto& pack : processor.presetManager->getPacks())
            for (const auto& preset : pack.presets)
                EXPECT_NE (preset.file.getFileName(), "Trap.zorv");
    }
}
