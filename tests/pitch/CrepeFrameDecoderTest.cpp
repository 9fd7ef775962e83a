/*
 * Tests the path from a frame of network activations to a smoothed pitch estimate.
 * CrepePrePostProcessor::decode reduces 360 activations to a frequency and a confidence;
 * CrepeFrameDecoder::decode corrects that frequency for the model rate and passes it through
 * optional stages: octave guard, Viterbi path, confirmation, moving average and chromatic snap.
 * The decoder keeps state between frames and drops the first two confident ones after a reset, so
 * most tests begin with a primed decoder. They switch on one stage at a time, and the last test
 * runs them together.
 */
#include "pitch/CrepeFrameDecoder.h"
#include "pitch/CrepePrePostProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
constexpr float confident = 0.9f;

/** Only the named stages on; everything else off. */
PitchDecodingSettings stagesOff()
{
    // A length or count of 0 turns its stage off, so these two need no separate switch. Tests then
    // enable just the stage they examine, and a wrong output points to that stage.
    PitchDecodingSettings settings;
    settings.viterbiOn = false;
    settings.smoothingLength = 0;
    settings.confirmationCount = 0;
    settings.chromaticSnap = false;
    settings.octaveGuardOn = false;
    return settings;
}

/** A decoder past the two frames it drops after a reset. */
struct PrimedDecoder
{
    // Both frames are confident, because unconfident ones do not count towards the two that are
    // dropped. The expectation fails here if the decoder ever drops fewer.
    PrimedDecoder()
    {
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ (decoder.decode (100.0f, confident, stagesOff()).pitchHz, 0.0f);
    }

    /** Decodes true pitches (given as the caller hears them) and returns the estimates in Hz. */
    std::vector<float> run (const std::vector<float>& truePitches, const PitchDecodingSettings& settings, float confidence = confident)
    {
        // Dividing by modelRateCorrection cancels the factor that decode applies: 200 Hz goes in
        // as 160 and comes out as 200. The decoder's state carries over from one run to the next,
        // which lets a test feed a sequence in parts.
        std::vector<float> out;
        for (const auto hz : truePitches)
            out.push_back (decoder.decode (hz / CrepeFrameDecoder::modelRateCorrection, confidence, settings).pitchHz);
        return out;
    }

    CrepeFrameDecoder decoder;
};

// Positive when a is the higher pitch; an octave, 400 against 200, gives 1200.
float centsBetween (float a, float b) { return 1200.0f * std::log2 (a / b); }
} // namespace

TEST (CrepeFrameDecoder, BinTableCoversTheModelRangeAndMapsBack)
{
    CrepeFrameDecoder decoder;
    EXPECT_NEAR (decoder.getBinFrequency (0), 31.7f, 0.05f);
    EXPECT_NEAR (decoder.getBinFrequency (359), 2006.0f, 1.0f);

    for (int k = 0; k < CrepeFrameDecoder::numBins; ++k)
    {
        // The round trip must be exact for each bin, since the Viterbi stage goes from frequency
        // to bin and back.
        EXPECT_EQ (CrepeFrameDecoder::nearestBin (decoder.getBinFrequency (k)), k);
        if (k > 0)
        {
            EXPECT_NEAR (centsBetween (decoder.getBinFrequency (k), decoder.getBinFrequency (k - 1)), 20.0f, 0.01f);
        }
    }

    // Frequencies outside the table are clamped to its first or last bin, so the result can be
    // used as an index.
    EXPECT_EQ (CrepeFrameDecoder::nearestBin (1.0f), 0);
    EXPECT_EQ (CrepeFrameDecoder::nearestBin (1.0e6f), 359);
}

TEST (CrepeFrameDecoder, ASingleBinFrameDecodesToTheCorrectedPitchAndItsConfidence)
{
    // One active bin 100 at 0.8: the processor reads 100.64 Hz, the model rate puts it at 125.80 Hz.
    std::vector<float> activations (360, 0.0f);
    // Bin 100 lies 100 x 20 = 2000 cents above bin 0, so its frequency is about 31.7 x 2^(2000 /
    // 1200) = 100.64 Hz. With one active bin, no neighbour can pull the estimate away from it.
    activations[100] = 0.8f;
    const auto frame = CrepePrePostProcessor::decode (activations.data(), activations.size());
    EXPECT_NEAR (frame.frequencyHz, 100.64f, 0.01f);
    EXPECT_FLOAT_EQ (frame.confidence, 0.8f);

    PrimedDecoder primed;
    const auto estimate = primed.decoder.decode (frame.frequencyHz, frame.confidence, stagesOff());
    EXPECT_NEAR (estimate.pitchHz, 125.80f, 0.01f);
    EXPECT_FLOAT_EQ (estimate.confidence, 0.8f);
}

TEST (CrepeFrameDecoder, TheFirstTwoConfidentFramesAfterAResetAreDropped)
{
    CrepeFrameDecoder decoder;
    const auto settings = stagesOff();
    const auto nan = std::numeric_limits<float>::quiet_NaN();

    // The rows are one continuous sequence through a single decoder, so their order matters: each
    // expectation depends on how many confident frames came before.
    struct Frame
    {
        float frequency, confidence, expectedHz, expectedConfidence;
    };
    const Frame frames[] = {
        { 160.0f, 0.0f, 200.0f, 0.0f },   // unconfident frames pass and do not count
        { 160.0f, 0.5f, 0.0f, 0.0f },     // first confident frame: dropped
        { nan, 0.5f, 0.0f, 0.0f },        // not a number: silence, not counted
        { 160.0f, 0.5f, 0.0f, 0.0f },     // second: dropped
        { 160.0f, 0.5f, 200.0f, 0.5f },   // third: heard
    };

    for (const auto& frame : frames)
    {
        const auto estimate = decoder.decode (frame.frequency, frame.confidence, settings);
        EXPECT_FLOAT_EQ (estimate.pitchHz, frame.expectedHz);
        EXPECT_FLOAT_EQ (estimate.confidence, frame.expectedConfidence);
    }

    // A reset starts the count again, so the same frame that was just heard as 200 Hz is dropped.
    decoder.reset();
    EXPECT_EQ (decoder.decode (160.0f, 0.5f, settings).pitchHz, 0.0f);
}

TEST (CrepeFrameDecoder, OctaveGuardReplacesSingleOctaveJumps)
{
    struct Case
    {
        const char* name;
        bool guardOn;
        std::vector<float> input, expected;
    };
    // A suspected octave jump is held back for one frame, and the last accepted pitch is given
    // instead. In 200, 400, 400 the first 400 comes out as 200 and the second is taken, because it
    // confirms the first. In 200, 400, 100 the two jumps go opposite ways and confirm nothing. The
    // ratios need not be exact: 394 / 200 = 1.97 and 97 / 200 = 0.485 count as octaves, while 300
    // / 200 = 1.5 does not.
    const Case cases[] = {
        { "one frame an octave up", true, { 200, 400, 200 }, { 200, 200, 200 } },
        { "one frame an octave down", true, { 200, 100, 200 }, { 200, 200, 200 } },
        { "two frames up are taken", true, { 200, 400, 400, 400 }, { 200, 200, 400, 400 } },
        { "two frames down are taken", true, { 200, 100, 100 }, { 200, 200, 100 } },
        { "up then down is no pair", true, { 200, 400, 100, 200 }, { 200, 200, 200, 200 } },
        { "near-octave ratios count", true, { 200, 394, 200, 97 }, { 200, 200, 200, 200 } },
        { "other intervals are taken at once", true, { 200, 300, 250 }, { 200, 300, 250 } },
        { "guard off", false, { 200, 400, 200 }, { 200, 400, 200 } },
    };

    for (const auto& c : cases)
    {
        auto settings = stagesOff();
        settings.octaveGuardOn = c.guardOn;
        // A new decoder for each case, so that no accepted pitch or pending jump leaks into the
        // next one.
        PrimedDecoder primed;
        const auto out = primed.run (c.input, settings);

        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR (out[i], c.expected[i], 1.0e-3f) << c.name << ", frame " << i;
    }
}

TEST (CrepeFrameDecoder, ViterbiPathSnapsToBinsMovesAtMostTwelveBinsAndHoldsThroughDoubt)
{
    auto settings = stagesOff();
    settings.viterbiOn = true;
    PrimedDecoder primed;
    // Refers to the decoder inside the fixture, so getPathState shows the state after each run.
    const auto& decoder = primed.decoder;

    // The first frame lands on its nearest bin (the path works on corrected frequencies).
    const auto first = primed.run ({ 220.0f }, settings)[0];
    const auto startBin = CrepeFrameDecoder::nearestBin (220.0f);
    EXPECT_FLOAT_EQ (first, decoder.getBinFrequency (startBin));

    // Frames below the confidence floor (or without a pitch) repeat the path's bin.
    for (const auto& [hz, confidence] : { std::pair { 500.0f, 0.0005f }, std::pair { 0.0f, 0.9f } })
        EXPECT_FLOAT_EQ (primed.run ({ hz }, settings, confidence)[0], first);
    // Doubtful frames must leave the stored bin alone as well as repeat its frequency, or the next
    // confident frame would start from the wrong place.
    EXPECT_EQ (decoder.getPathState(), startBin);

    // A jump of an octave (60 bins) is walked at no more than 12 bins a frame, and then held.
    const auto target = CrepeFrameDecoder::nearestBin (440.0f);
    int previous = startBin;
    // At 12 bins a frame, 60 bins need at least five frames. The loop allows twelve, so the
    // remaining frames also show that the path stays on its target and does not overshoot.
    for (int frame = 0; frame < 12; ++frame)
    {
        primed.run ({ 440.0f }, settings);
        EXPECT_LE (decoder.getPathState() - previous, CrepeFrameDecoder::maxTransition);
        // The path may pause on its way up but must not step back.
        EXPECT_GE (decoder.getPathState(), previous);
        previous = decoder.getPathState();
    }
    EXPECT_EQ (decoder.getPathState(), target);
}

TEST (CrepeFrameDecoder, ViterbiChoiceGoesToTheLowestBinOnTies)
{
    struct Case
    {
        const char* name;
        int previous; // -1: no path yet
        std::vector<std::pair<int, float>> peaks; // every other bin sits far below
        int expected;
    };
    // With a previous bin, the choice covers the bins within 12 of it, both ends included: from
    // 100 that is 88 to 112, so the peak at 150 is ignored even though its value is the highest.
    // Distance counts against a bin, which is why a flat state stays at 100. The tied pairs lie
    // equally far from the previous bin, 95 and 105 for instance, so only the tie rule can decide
    // between them. Near 0 and 359 the window is cut off at the table's end.
    const Case cases[] = {
        { "no path yet, a flat state: the first bin", -1, {}, 0 },
        { "no path yet, two equal maxima", -1, { { 200, -1.0f }, { 40, -1.0f } }, 40 },
        { "no path yet, the larger maximum wins from a higher bin", -1, { { 40, -1.0f }, { 200, -0.5f } }, 200 },
        { "a flat state keeps the previous bin", 100, {}, 100 },
        { "equal states at equal distances on both sides", 100, { { 95, -1.0f }, { 105, -1.0f } }, 95 },
        { "equal states at the window's edges", 100, { { 88, -1.0f }, { 112, -1.0f } }, 88 },
        { "a tie at the bottom of the bin range", 5, { { 0, -1.0f }, { 10, -1.0f } }, 0 },
        { "a tie at the top of the bin range", 354, { { 350, -1.0f }, { 358, -1.0f } }, 350 },
        { "a higher score above the previous bin wins", 100, { { 95, -1.0f }, { 105, -0.9f } }, 105 },
        { "a peak outside the window is out of reach", 100, { { 150, 0.0f }, { 101, -3.0f } }, 101 },
    };

    // choosePathState is const and gets the state and previous bin as arguments, so one unprimed
    // decoder serves all the cases.
    const CrepeFrameDecoder decoder;
    for (const auto& c : cases)
    {
        std::array<float, CrepeFrameDecoder::numBins> state;
        // A uniform low level makes the listed peaks stand out and turns a row without peaks into
        // the flat state.
        state.fill (-50.0f);
        for (const auto& [bin, value] : c.peaks)
            state[(size_t) bin] = value;

        EXPECT_EQ (decoder.choosePathState (state, c.previous), c.expected) << c.name;
    }
}

TEST (CrepeFrameDecoder, ConfirmationWaitsForConsecutiveAgreeingFrames)
{
    struct Case
    {
        const char* name;
        int count;
        std::vector<float> input, expected;
    };
    // With a count of 3, the old pitch is repeated until the third agreeing frame: 300, 300, 300
    // after a steady 200 gives 200, 200, 300. The 250 in the interrupted row discards the two
    // frames of 300 before it, so three more are needed. Frames within one per cent pass with
    // their own value, as 201 does after 200. Until a first pitch is confirmed there is nothing to
    // hold, so 200, 300 passes unchanged.
    const Case cases[] = {
        { "nothing confirmed yet passes", 3, { 200, 300 }, { 200, 300 } },
        { "a new pitch after three frames", 3, { 200, 200, 200, 300, 300, 300 }, { 200, 200, 200, 200, 200, 300 } },
        { "within one per cent agrees", 3, { 200, 201, 199.5f, 300 }, { 200, 201, 199.5f, 199.5f } },
        { "an interruption starts again", 3, { 200, 200, 200, 300, 300, 250, 300, 300, 300 },
          { 200, 200, 200, 200, 200, 200, 200, 200, 300 } },
        { "count one takes every frame", 1, { 200, 300, 250 }, { 200, 300, 250 } },
        { "count zero is off", 0, { 200, 200, 200, 300 }, { 200, 200, 200, 300 } },
    };

    for (const auto& c : cases)
    {
        auto settings = stagesOff();
        settings.confirmationCount = c.count;
        PrimedDecoder primed;
        const auto out = primed.run (c.input, settings);

        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR (out[i], c.expected[i], 1.0e-3f) << c.name << ", frame " << i;
    }
}

TEST (CrepeFrameDecoder, MovingAverageIsGeometricOverTheNewestFrames)
{
    struct Case
    {
        const char* name;
        int length;
        std::vector<float> input;
        float expectedLast;
        // The default lets most rows leave the confidence out; the last row sets it below the
        // floor.
        float confidence = confident;
    };
    // The mean is geometric, so it is even in musical intervals: 100 and 400 give sqrt(100 x 400)
    // = 200, where an arithmetic mean would give 250. A length of 30 over three frames divides by
    // the three present: the cube root of 100 x 100 x 400 is 158.74.
    const Case cases[] = {
        { "length 0 is off", 0, { 100, 400 }, 400 },
        { "length 1 is off", 1, { 100, 400 }, 400 },
        { "length 2", 2, { 100, 400 }, 200 },
        { "length 2 forgets older frames", 2, { 100, 400, 400 }, 400 },
        { "length 30 over fewer frames", 30, { 100, 100, 400 }, 158.740105f },
        { "length 30 over more frames", 30, std::vector<float> (40, 300.0f), 300 },
        { "unconfident frames pass unaveraged", 30, { 100, 400 }, 400, 0.0005f },
    };

    for (const auto& c : cases)
    {
        auto settings = stagesOff();
        settings.smoothingLength = c.length;
        PrimedDecoder primed;
        EXPECT_NEAR (primed.run (c.input, settings, c.confidence).back(), c.expectedLast, 1.0e-2f) << c.name;
    }

    // 30 frames of a steady 100 Hz, then 30 of 400 Hz: the mean moves over exactly 30 frames.
    auto settings = stagesOff();
    // After 15 frames the window holds 15 of each pitch, two octaves apart, and their mean is the
    // octave between, 200. Another 15 push out the last 100 Hz frame, which leaves exactly 400.
    settings.smoothingLength = 30;
    PrimedDecoder primed;
    primed.run (std::vector<float> (30, 100.0f), settings);
    const auto halfway = primed.run (std::vector<float> (15, 400.0f), settings).back();
    EXPECT_NEAR (halfway, 200.0f, 1.0e-2f);
    EXPECT_NEAR (primed.run (std::vector<float> (15, 400.0f), settings).back(), 400.0f, 1.0e-2f);
}

TEST (CrepeFrameDecoder, ChromaticSnapGoesToTheNearestSemitone)
{
    struct Case
    {
        float hz, expected;
    };
    // The boundary between two semitones is their geometric midpoint. Between 440 and 466.16 it
    // lies near 452.9, so 452 goes down and 454 goes up. The lower and upper rows check the same
    // rule in other octaves.
    const Case cases[] = { { 452.0f, 440.0f }, { 454.0f, 466.1638f }, { 440.0f, 440.0f }, { 56.0f, 55.0f }, { 1000.0f, 987.7666f } };

    auto settings = stagesOff();
    settings.chromaticSnap = true;

    for (const auto& c : cases)
    {
        PrimedDecoder primed;
        EXPECT_NEAR (primed.run ({ c.hz }, settings)[0], c.expected, 0.01f) << c.hz;
    }
}

TEST (CrepeFrameDecoder, StagesRunInOrderOnTheDefaultSettings)
{
    // Guard, path, confirmation, average and snap together on a steady note with one octave error.
    PitchDecodingSettings settings;
    // Only the snap is set here; the other stages keep their default settings.
    settings.chromaticSnap = true;
    PrimedDecoder primed;
    // The input is 221, not 220, so the snap has something to do: the nearest bin is at about
    // 220.8 Hz, and the snap takes that to 220. The 442 in third place must not show in any of the
    // seven outputs.
    const auto out = primed.run ({ 221, 221, 442, 221, 221, 221, 221 }, settings);

    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR (out[i], 220.0f, 0.01f) << i;
}
