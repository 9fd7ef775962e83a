/*
 * Drives PitchTracker block by block, mostly with scripted pitch and confidence values in place of
 * the model, and checks the frequencies it gives per sample, per block and on the bridge.
 * TrackerRig owns the parameters, bridge, tracker and script: block loads the script, sets the
 * silence flag, calls beginBlock and finishBlock, then asks for the samples in ascending order,
 * and run cuts a longer timeline into such blocks. The tracker keeps its history between blocks,
 * so the order of steps within a test matters, and cases that must not affect one another build a
 * fresh rig.
 */
#include "dsp/Scale.h"
#include "pitch/PitchTracker.h"
#include "tests/pitch/PitchTestParameters.h"
#include "tests/pitch/ScriptedPitchSource.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using vandrelith::dsp::analysis::PitchTracker;

namespace
{
/** A stretch of the model source's per-sample output, in whole-run samples. */
struct Stretch
{
    // The range includes from and excludes to. Samples outside all stretches get 0 Hz at
    // confidence 0, and where stretches overlap the later one in the script wins.
    int from, to;
    float pitchHz, confidence;
};

/** The tracker on the plug-in's parameter tree, with a scripted model source. */
struct TrackerRig
{
    TrackerRig() { tracker.substituteModelSource (&model); }

    // Must run before run(), whose loop advances by blockSize and would not move on while that is
    // still 0.
    void prepare (double rate, int block)
    {
        blockSize = block;
        tracker.prepare (rate, block);
        mono.setSize (1, block);
        detection.setSize (1, block);
    }

    /** One block: the model delivers the given per-sample values, then every consumer in `consumers`
        asks for each sample in order. Returns the answers, consumer by consumer. */
    std::vector<std::vector<float>> block (std::vector<float> pitch, std::vector<float> confidence,
                                           const std::vector<PitchConsumer>& consumers = { PitchConsumer::SubLayer },
                                           const juce::MidiBuffer& midi = {})
    {
        // The length is taken before the vectors are moved into the script, as a moved-from vector
        // no longer has a dependable size.
        const auto n = (int) pitch.size();
        model.script (std::move (pitch), std::move (confidence));
        tracker.setInputSilence (silent ? 0.0f : 0.1f, silent);
        // The rig writes no audio into detection or mono; with the scripted source, the pitch
        // comes from the script alone.
        tracker.beginBlock (midi, detection.getArrayOfWritePointers(), n);
        tracker.finishBlock (mono.getArrayOfWritePointers(), n);

        std::vector<std::vector<float>> answers (consumers.size());
        // Asking for a sample also advances that consumer's own history, so samples go in
        // ascending order and a consumer left out of the list keeps the history it had.
        for (int i = 0; i < n; ++i)
            for (size_t c = 0; c < consumers.size(); ++c)
                answers[c].push_back (tracker.getPitchAtSample (consumers[c], i));

        return answers;
    }

    /** Runs a whole script of stretches in blocks; returns the sub layer's answer for every sample. */
    std::vector<float> run (const std::vector<Stretch>& script, int totalSamples)
    {
        std::vector<float> answers;

        for (int start = 0; start < totalSamples; start += blockSize)
        {
            // The last block may be short: 200 samples in blocks of 16 make 12 full blocks and one
            // of 8.
            const auto n = std::min (blockSize, totalSamples - start);
            std::vector<float> pitch ((size_t) n, 0.0f), confidence ((size_t) n, 0.0f);

            for (int i = 0; i < n; ++i)
                for (const auto& stretch : script)
                    if (start + i >= stretch.from && start + i < stretch.to)
                        pitch[(size_t) i] = stretch.pitchHz, confidence[(size_t) i] = stretch.confidence;

            const auto blockAnswers = block (pitch, confidence);
            // Index 0 is the sub layer, the one consumer in block's default list.
            answers.insert (answers.end(), blockAnswers[0].begin(), blockAnswers[0].end());
        }

        return answers;
    }

    PitchTestParameters parameters;
    vandrelith::AudioDataBridge bridge;
    // Members are built in declaration order, so parameters and bridge must stay above the tracker
    // that is constructed from them.
    PitchTracker tracker { parameters.tree, bridge };
    ScriptedPitchSource model;
    juce::AudioBuffer<float> mono, detection;
    int blockSize = 0;
    // Stays in force for all later blocks until a test changes it.
    bool silent = false;
};

std::vector<float> constant (int n, float value) { return std::vector<float> ((size_t) n, value); }

// An offset of 12 doubles the frequency and -12 halves it; 80 Hz raised by 7 is about 119.9 Hz.
float semitones (float hz, float offset) { return hz * std::exp2 (offset / 12.0f); }

void expectNear (float actual, float expected, const char* what)
{
    // At 200 Hz the tolerance is 0.0021 Hz. The finest ramp step checked in this file is 135 /
    // 8820 = 0.0153 Hz, so a ramp that runs one sample early or late still fails.
    EXPECT_NEAR (actual, expected, std::abs (expected) * 1.0e-5f + 1.0e-4f) << what;
}
} // namespace

//==============================================================================
TEST (PitchTracker, FallbackModesFollowTheirTimings)
{
    struct Scenario
    {
        const char* name;
        // At 1000 Hz one sample is one millisecond, so the durations in the scenario names read
        // directly as sample counts.
        double sampleRate;
        int mode; // 0 Manual, 1 Hold, 2 Hybrid
        // With a block size of 50 the loss falls exactly on a block edge; with the other sizes it
        // falls inside a block. Several ramps and holds also run across block edges, so their
        // progress must survive from one block to the next.
        int blockSize;
        std::vector<Stretch> script;
        int totalSamples;
        std::vector<std::pair<int, float>> checkpoints; // whole-run sample, expected Hz
    };

    // Fallback 65 Hz, no offset; the model hears 200 Hz at confidence 0.9 until sample 50, then an
    // untrusted 0.1. Ramps take max(1, 0.03 fs) (Manual), hold 0.3 fs then ramp 0.2 fs (Hybrid).
    const float start = 200.0f, target = 65.0f;
    // Step 0 is still the start value: ramp (15, 30) = 200 - 135 * 15 / 30 = 132.5.
    const auto ramp = [&] (int step, int length) { return start + (target - start) * (float) step / (float) length; };
    // The second stretch outlasts all the runs, so the loss never ends. Its pitch stays at 200 Hz,
    // so a tracker that ignored the low confidence would keep answering 200 and miss the target
    // checkpoints.
    const std::vector<Stretch> lostAt50 { { 0, 50, 200.0f, 0.9f }, { 50, 1 << 30, 200.0f, 0.1f } };

    // The first lost sample, 50, is step 0. A 30-sample ramp therefore has step 29 at sample 79
    // and reaches the target at 80. Hybrid at 1000 Hz holds from 50 to 349, has step 0 of its ramp
    // at 350 and arrives at 550. In the mid-ramp case the single trusted sample at 60 sets a new
    // start of 300 Hz, so sample 76 is step 15 of a new ramp: 300 - 235 / 2 = 182.5.
    const std::vector<Scenario> scenarios {
        { "Manual ramps in 30 ms; the first ramp sample equals the ramp start", 1000.0, 0, 16, lostAt50, 200,
          { { 0, start }, { 49, start }, { 50, start }, { 51, ramp (1, 30) }, { 65, ramp (15, 30) },
            { 79, ramp (29, 30) }, { 80, target }, { 199, target } } },
        { "Manual at 44.1 kHz takes 1323 samples", 44100.0, 0, 512, lostAt50, 2000,
          { { 50, start }, { 50 + 1322, ramp (1322, 1323) }, { 50 + 1323, target } } },
        { "Manual at 48 kHz takes 1440 samples", 48000.0, 0, 480, lostAt50, 2000,
          { { 50, start }, { 50 + 720, ramp (720, 1440) }, { 50 + 1440, target } } },
        { "Hold keeps the last trusted frequency forever", 1000.0, 1, 64, lostAt50, 3000,
          { { 50, start }, { 400, start }, { 2999, start } } },
        { "Hybrid holds 300 ms, then ramps in 200 ms", 1000.0, 2, 100, lostAt50, 900,
          { { 50, start }, { 349, start }, { 350, start }, { 450, ramp (100, 200) }, { 549, ramp (199, 200) },
            { 550, target }, { 899, target } } },
        { "Hybrid at 44.1 kHz holds 13230 and ramps 8820 samples", 44100.0, 2, 512, lostAt50, 23000,
          { { 50 + 13229, start }, { 50 + 13230, start }, { 50 + 13230 + 4410, ramp (4410, 8820) },
            { 50 + 13230 + 8820, target } } },
        { "A trusted pitch mid-ramp takes over at once, a new loss ramps from it", 1000.0, 0, 32,
          { { 0, 50, 200.0f, 0.9f }, { 50, 60, 200.0f, 0.1f }, { 60, 61, 300.0f, 0.9f }, { 61, 200, 0.0f, 0.1f } }, 200,
          { { 59, ramp (9, 30) }, { 60, 300.0f }, { 61, 300.0f }, { 76, 300.0f + (target - 300.0f) * 0.5f }, { 91, target } } },
        { "A pitch outside the detection range counts as lost", 1000.0, 0, 50,
          { { 0, 50, 200.0f, 0.9f }, { 50, 200, 3000.0f, 0.9f } }, 200,
          { { 50, start }, { 80, target } } },
    };

    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE (scenario.name);
        // A new rig for each scenario, so that no ramp or trusted pitch carries over from the one
        // before.
        TrackerRig rig;
        // The default offset of -12 would halve the tracked 200 Hz and hide the plain ramp values.
        rig.parameters.set ("sub_tracking_offset", 0.0f);
        rig.parameters.set ("pitch_fallback_mode", (float) scenario.mode);
        rig.prepare (scenario.sampleRate, scenario.blockSize);

        const auto answers = rig.run (scenario.script, scenario.totalSamples);

        for (const auto& [sample, expected] : scenario.checkpoints)
            expectNear (answers[(size_t) sample], expected,
                        ("sample " + std::to_string (sample)).c_str());
    }
}

TEST (PitchTracker, ManualFallbackAppliesFromTheFirstBlock)
{
    // The fallback mode is already Manual when the tracker starts: the records must not sit in some
    // other mode waiting for a change that never comes.
    TrackerRig rig;
    rig.parameters.set ("sub_tracking_offset", 0.0f);
    rig.parameters.set ("pitch_fallback_mode", 0.0f);
    rig.prepare (1000.0, 100);

    // The loss, the whole 30-sample ramp and the arrival all fall within one block: step 0 at
    // sample 10, the target at 10 + 30 = 40.
    const auto answers = rig.run ({ { 0, 10, 200.0f, 0.9f }, { 10, 100, 200.0f, 0.1f } }, 100);
    EXPECT_FLOAT_EQ (answers[10], 200.0f);
    EXPECT_FLOAT_EQ (answers[40], 65.0f);
    EXPECT_EQ (rig.tracker.getFallbackState (PitchConsumer::SubLayer), PitchTracker::atFallback);
}

TEST (PitchTracker, BeforeTheFirstTrustedPitchEachConsumerSitsAtItsFallback)
{
    TrackerRig rig;
    // An offset of -12 with a 130 Hz fallback makes the two kinds of answer easy to tell apart: 65
    // with the offset, 130 without it.
    rig.parameters.set ("sub_tracking_offset", -12.0f);
    rig.parameters.set ("sub_freq", 130.0f);
    rig.parameters.set ("pitch_fallback_mode", 0.0f);
    rig.prepare (1000.0, 64);

    // Sample-wise the fallback carries the offset; block-wise (and on the bridge) it does not.
    const auto answers = rig.block (constant (64, 0.0f), constant (64, 0.2f));
    EXPECT_FLOAT_EQ (answers[0][0], 65.0f);
    EXPECT_FLOAT_EQ (answers[0][63], 65.0f);
    // getPitch and the bridge give 130 here for the same block whose samples gave 65.
    EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::SubLayer), 130.0f);
    EXPECT_FLOAT_EQ (rig.bridge.subLayerPitchHz.load(), 130.0f);

    // Once a pitch was trusted and lost, the state machine heads for the fallback without offset.
    rig.block (constant (64, 400.0f), constant (64, 0.9f));
    // A Manual ramp lasts 30 samples at this rate, so 64 lost samples complete it and the next
    // block only shows where it came to rest.
    rig.run ({ { 0, 64, 400.0f, 0.1f } }, 64);
    const auto later = rig.block (constant (64, 400.0f), constant (64, 0.1f));
    EXPECT_FLOAT_EQ (later[0][63], 130.0f);
}

// The steps share one rig and run in order, each starting from the output and state that the step
// before left behind.
TEST (PitchTracker, SilenceWithoutConfidenceFreezesTheOutput)
{
    TrackerRig rig;
    rig.parameters.set ("sub_tracking_offset", 0.0f);
    rig.parameters.set ("pitch_fallback_mode", 0.0f);
    rig.prepare (1000.0, 100);

    struct Step
    {
        const char* name;
        bool silent;
        float confidence;
        float expectedFirst, expectedLast;
        PitchTracker::FallbackState expectedState;
    };

    // In the second step a loss would have reached 65 Hz by the last sample, so 200 there shows
    // that no ramp ran. In the third, the first sample is step 0 of the ramp and still 200; the
    // target is reached 30 samples later. In the fourth, the script still offers 200 Hz, but the
    // output stays at 65.
    const Step steps[] {
        { "tracking", false, 0.9f, 200.0f, 200.0f, PitchTracker::tracking },
        { "silent input with no confidence keeps the last output and does not advance", true, 0.0f, 200.0f, 200.0f, PitchTracker::tracking },
        { "a confidence above 0 while silent is a loss as usual", true, 0.1f, 200.0f, 65.0f, PitchTracker::atFallback },
        { "back at the fallback, silence keeps it", true, 0.0f, 65.0f, 65.0f, PitchTracker::atFallback },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        rig.silent = step.silent;
        const auto answers = rig.block (constant (100, 200.0f), constant (100, step.confidence));
        EXPECT_FLOAT_EQ (answers[0].front(), step.expectedFirst);
        EXPECT_FLOAT_EQ (answers[0].back(), step.expectedLast);
        EXPECT_EQ (rig.tracker.getFallbackState (PitchConsumer::SubLayer), step.expectedState);
    }

    // Silent from the start: nothing trusted yet, so the fallback (with offset) is the answer.
    TrackerRig fresh;
    fresh.silent = true;
    fresh.prepare (1000.0, 10);
    // This rig keeps its default parameters: a 65 Hz fallback with an offset of -12 gives 32.5.
    EXPECT_FLOAT_EQ (fresh.block (constant (10, 0.0f), constant (10, 0.0f))[0][5], 32.5f);
}

TEST (PitchTracker, ConfidenceHysteresisKeepsATrackedPitchDownTo85Percent)
{
    TrackerRig rig;
    rig.parameters.set ("pitch_confidence", 0.5f);
    rig.parameters.set ("sub_tracking_offset", 0.0f);
    rig.parameters.set ("pitch_fallback_mode", 1.0f); // Hold: a lost sample shows as "not 300 Hz"
    // All eight samples fit into one block, so the hysteresis has to act from sample to sample and
    // not once per block.
    rig.prepare (1000.0, 8);

    struct Sample
    {
        float pitchHz, confidence;
        bool trusted;
    };

    // Threshold 0.5, so 0.425 once tracked. Each sample carries its own pitch so that a trusted one shows.
    const Sample sequence[] {
        { 100.0f, 0.45f, false }, // below the full threshold before any detection
        { 110.0f, 0.51f, true },  // above it
        { 120.0f, 0.45f, true },  // still above 0.85 of it
        { 130.0f, 0.43f, true },
        { 140.0f, 0.42f, false }, // below 0.85 of it: lost
        { 150.0f, 0.49f, false },  // now the full threshold applies again
        { 160.0f, 0.495f, false },
        { 170.0f, 0.501f, true },
    };

    std::vector<float> pitch, confidence;
    for (const auto& s : sequence)
        pitch.push_back (s.pitchHz), confidence.push_back (s.confidence);

    // While the pitch is lost, Hold repeats the last trusted value: the samples scripted as 140,
    // 150 and 160 Hz all answer 130. The first sample has nothing to hold and answers the fallback
    // of 65.
    const auto answers = rig.block (pitch, confidence)[0];

    // Exact equality works as the trust test because no two samples share a pitch and the offset
    // is 0, so an answer matches its own script value when that sample was accepted.
    for (size_t i = 0; i < std::size (sequence); ++i)
        EXPECT_EQ (answers[i] == sequence[i].pitchHz, sequence[i].trusted) << "sample " << i << " answer " << answers[i];
}

TEST (PitchTracker, HysteresisIsPerConsumerAndClearedWhenAutoIsOff)
{
    TrackerRig rig;
    rig.parameters.set ("pitch_confidence", 0.5f);
    rig.parameters.set ("sub_tracking_offset", 0.0f);
    rig.parameters.set ("reso_tracking_offset", 0.0f);
    // With one-sample blocks, the per-block answer and the per-sample history refer to the same
    // script value.
    rig.prepare (1000.0, 1);

    const std::vector<PitchConsumer> both { PitchConsumer::SubLayer, PitchConsumer::Resonance };

    // Only the sub layer has seen a trusted pitch, so only it accepts 0.45 block-wise too.
    rig.block ({ 200.0f }, { 0.6f }, { PitchConsumer::SubLayer });
    // The empty list asks for no samples, so no history changes. getPitch then holds 0.45 against
    // 0.5 * 0.85 = 0.425 for the sub layer and against the full 0.5 for the resonance, which falls
    // back to 65.
    rig.block ({ 200.0f }, { 0.45f }, {});
    EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::SubLayer), 200.0f);
    EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::Resonance), 65.0f);

    // Switching the sub layer's auto frequency off clears its history.
    rig.parameters.set ("sub_auto_freq", 0.0f);
    // The sub layer has to be asked while its auto frequency is off, since its history is cleared
    // on such a call.
    rig.block ({ 200.0f }, { 0.45f }, both);
    rig.parameters.set ("sub_auto_freq", 1.0f);
    // Had the earlier 200 Hz still counted, 0.45 would pass the lowered threshold again; 65 shows
    // that the full 0.5 applies.
    rig.block ({ 200.0f }, { 0.45f }, {});
    EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::SubLayer), 65.0f);
}

TEST (PitchTracker, EachConsumerGetsItsOwnOffsetAndFallback)
{
    TrackerRig rig;
    rig.parameters.set ("sub_tracking_offset", -12.0f);
    rig.parameters.set ("reso_tracking_offset", 7.0f);
    rig.parameters.set ("root_tracking_offset", 0.0f);
    rig.parameters.set ("sub_freq", 50.0f);
    rig.parameters.set ("reso_freq", 80.0f);
    rig.parameters.set ("root_freq", 120.0f);
    rig.prepare (44100.0, 32);

    // The order matters: the expected arrays below are indexed by position in this list.
    const std::vector<PitchConsumer> all { PitchConsumer::SubLayer, PitchConsumer::Resonance, PitchConsumer::RootBoost };

    struct Case
    {
        const char* name;
        float pitchHz, confidence;
        float expectedSample[3]; // per-sample answers of sub, resonance, root boost
        float expectedBlock[3];  // getPitch answers
    };

    // Both cases use the same rig, so the one with nothing trusted has to come first. There the
    // sub layer answers 50 * 0.5 = 25 per sample but 50 per block; once a pitch is trusted, both
    // kinds of answer carry the offset.
    const Case cases[] {
        { "nothing trusted yet: fallback, with offset per sample", 0.0f, 0.0f,
          { 25.0f, semitones (80.0f, 7.0f), 120.0f }, { 50.0f, 80.0f, 120.0f } },
        { "a trusted pitch, transposed per consumer", 220.0f, 0.9f,
          { 110.0f, semitones (220.0f, 7.0f), 220.0f }, { 110.0f, semitones (220.0f, 7.0f), 220.0f } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        const auto answers = rig.block (constant (32, test.pitchHz), constant (32, test.confidence), all);

        for (size_t c = 0; c < all.size(); ++c)
        {
            expectNear (answers[c][31], test.expectedSample[c], "per sample");
            expectNear (rig.tracker.getPitch (all[c]), test.expectedBlock[c], "per block");
        }
    }

    // Auto frequency off: the plain fallback, whatever the model says.
    rig.parameters.set ("reso_auto_freq", 0.0f);
    // With auto frequency off the offset is dropped per sample too: 80 Hz, not the 119.9 Hz of the
    // first case. The other consumers keep their settings.
    const auto answers = rig.block (constant (32, 220.0f), constant (32, 0.9f), all);
    EXPECT_FLOAT_EQ (answers[1][0], 80.0f);
    EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::Resonance), 80.0f);
}

TEST (PitchTracker, ScaleSnappingMovesOutOfScalePitchesToTheNearerScaleNote)
{
    const auto midiHz = [] (int note) { return 440.0f * std::exp2 ((float) (note - 69) / 12.0f); };
    const auto eFlat4 = midiHz (63), f4 = midiHz (65), b3 = midiHz (59), cSharp4 = midiHz (61);
    // The geometric mean is the midpoint in semitones, not in hertz: between E-flat 4 and F 4 it
    // is E 4, about 329.6 Hz.
    const auto eMidpoint = std::sqrt (eFlat4 * f4);
    // Likewise the midpoint between B 3 and C-sharp 4 is C 4, about 261.6 Hz.
    const auto cMidpoint = std::sqrt (b3 * cSharp4);

    struct Case
    {
        const char* name;
        // In the cases below, type 0 is off, 1 chromatic, 2 major and 3 minor. The root counts
        // semitones up from C, so 2 is D and 9 is A.
        int type, root;
        float inputHz, expectedHz;
    };

    // The factors 0.999 and 1.001 move the input under two cents off the midpoint, enough to pick
    // a side without testing an exact tie. In the Chromatic case the tracker passes 442 Hz
    // through, as that snapping is a setting of the model source, which a later test checks.
    const Case cases[] {
        { "C major snaps 442 Hz to A", 2, 0, 442.0f, 440.0f },
        { "C major keeps an in-scale note exact", 2, 0, 261.0f, midiHz (60) },
        { "C minor sends E below the midpoint to E-flat", 3, 0, eMidpoint * 0.999f, eFlat4 },
        { "C minor sends E from the midpoint up to F", 3, 0, eMidpoint * 1.001f, f4 },
        { "D major sends C below the midpoint to B", 2, 2, cMidpoint * 0.999f, b3 },
        { "D major sends C above the midpoint to C-sharp", 2, 2, cMidpoint * 1.001f, cSharp4 },
        { "A minor (no sharps) sends F-sharp 2 to F or G", 3, 9, midiHz (42) * 0.999f, midiHz (41) },
        { "Chromatic never snaps here", 1, 0, 442.0f, 442.0f },
        { "Off never snaps", 0, 0, 442.0f, 442.0f },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        TrackerRig rig;
        rig.parameters.set ("root_tracking_offset", 0.0f);
        rig.parameters.set ("pitch_scale_type", (float) test.type);
        rig.parameters.set ("pitch_scale_root", (float) test.root);
        rig.prepare (44100.0, 16);

        // With the offset at 0, the snapped note can be compared directly, without a transposition
        // on top.
        const auto answers = rig.block (constant (16, test.inputHz), constant (16, 0.9f), { PitchConsumer::RootBoost });
        EXPECT_FLOAT_EQ (answers[0][15], test.expectedHz);
        EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::RootBoost), test.expectedHz);
    }
}

TEST (PitchTracker, SnapToScaleCoversTheWholeMidiRange)
{
    // Bit 0 of the mask is C and bit 11 is B. A mask with one note leaves one candidate per
    // octave, so the nearest one can lie outside MIDI notes 0 to 127.
    const std::uint16_t onlyC = 0x001, onlyB = 0x800;
    // 9 Hz lies between notes 1 and 2. The nearest B would be note -1, so the lowest B in the
    // table, note 11, has to be the answer.
    EXPECT_FLOAT_EQ (PitchTracker::snapToScale (9.0f, onlyB), vandrelith::scale::detail::kMidiHz[11]);
    EXPECT_FLOAT_EQ (PitchTracker::snapToScale (12000.0f, onlyC), vandrelith::scale::detail::kMidiHz[120]);
    // 13000 Hz lies above note 127. The nearer B, note 131, does not exist, so the answer drops to
    // 119.
    EXPECT_FLOAT_EQ (PitchTracker::snapToScale (13000.0f, onlyB), vandrelith::scale::detail::kMidiHz[119]);
    EXPECT_FLOAT_EQ (PitchTracker::snapToScale (1.0f, onlyC), vandrelith::scale::detail::kMidiHz[0]);
}

TEST (PitchTracker, AReversedRangeActsAsTheSwappedRange)
{
    struct Case
    {
        float minHz, maxHz, pitchHz;
        bool trusted;
    };

    // The last two cases sit exactly on the bounds and are trusted, so the range includes both
    // ends.
    const Case cases[] {
        { 500.0f, 100.0f, 300.0f, true },
        { 500.0f, 100.0f, 600.0f, false },
        { 500.0f, 100.0f, 90.0f, false },
        { 100.0f, 500.0f, 100.0f, true },
        { 100.0f, 500.0f, 500.0f, true },
    };

    for (const auto& test : cases)
    {
        TrackerRig rig;
        rig.parameters.set ("root_tracking_offset", 0.0f);
        rig.parameters.set ("pitch_min", test.minHz);
        rig.parameters.set ("pitch_max", test.maxHz);
        rig.prepare (44100.0, 4);

        const auto answers = rig.block (constant (4, test.pitchHz), constant (4, 0.9f), { PitchConsumer::RootBoost });
        // A rejected pitch answers with the root boost's 131 Hz fallback, which equals none of the
        // scripted pitches, so equality alone tells trusted from rejected.
        EXPECT_EQ (answers[0][3] == test.pitchHz, test.trusted) << test.minHz << ".." << test.maxHz << " at " << test.pitchHz;
        EXPECT_EQ (rig.tracker.getPitch (PitchConsumer::RootBoost) == test.pitchHz, test.trusted);
        // The range also applies to the detected pitch on the bridge, not just to what the
        // consumers get.
        EXPECT_EQ (rig.bridge.detectedPitchHz.load() == test.pitchHz, test.trusted);
    }
}

TEST (PitchTracker, EveryResultLiesBetween20HzAndTheTopOfTheBand)
{
    struct Case
    {
        const char* name;
        double sampleRate;
        float pitchHz, confidence, offset, fallbackHz;
        float expected;
        int midiNote = -1; // held from the first sample in MIDI mode; -1 for the model source
    };

    // The raw results behind the limits: 45 / 4 = 11.25 Hz rises to 20, and 1000 * 4 = 4000 Hz
    // drops to 0.45 * 8000 = 3600. The limit also holds for fallbacks, as 1000 Hz at a 2000 Hz
    // sample rate becomes 900. MIDI note 127 is about 12544 Hz, so two octaves up gives about
    // 50175 Hz, above the band at both rates.
    const Case cases[] {
        { "two octaves down from 45 Hz is below the floor", 44100.0, 45.0f, 0.9f, -24.0f, 65.0f, 20.0f },
        { "two octaves up from 1000 Hz at 8 kHz exceeds 0.45 fs", 8000.0, 1000.0f, 0.9f, 24.0f, 65.0f, 3600.0f },
        { "a fallback above 0.45 fs", 2000.0, 0.0f, 0.0f, 0.0f, 1000.0f, 900.0f },
        { "a fallback inside the band passes unchanged", 44100.0, 0.0f, 0.0f, 0.0f, 1000.0f, 1000.0f },
        { "at 44.1 kHz the band ends at 19845 Hz: MIDI note 127 two octaves up", 44100.0, 0.0f, 0.0f, 24.0f, 65.0f, 19845.0f, 127 },
        { "at 48 kHz the band ends at 21600 Hz: MIDI note 127 two octaves up", 48000.0, 0.0f, 0.0f, 24.0f, 65.0f, 21600.0f, 127 },
        { "MIDI note 127 itself lies inside the band at 44.1 kHz", 44100.0, 0.0f, 0.0f, 0.0f, 65.0f,
          (float) juce::MidiMessage::getMidiNoteInHertz (127), 127 },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        TrackerRig rig;
        rig.parameters.set ("sub_tracking_offset", test.offset);
        rig.parameters.set ("sub_freq", test.fallbackHz);
        juce::MidiBuffer midi;
        if (test.midiNote >= 0)
        {
            // The note-on sits at sample 0 and has no note-off, so the note is still sounding at
            // the last sample, where the answer is read.
            rig.tracker.setSourceMode (PitchTracker::midiSourceMode);
            midi.addEvent (juce::MidiMessage::noteOn (1, test.midiNote, (juce::uint8) 100), 0);
        }
        rig.prepare (test.sampleRate, 8);

        const auto answers = rig.block (constant (8, test.pitchHz), constant (8, test.confidence), { PitchConsumer::SubLayer }, midi);
        EXPECT_FLOAT_EQ (answers[0][7], test.expected);
    }

    TrackerRig rig;
    rig.prepare (44100.0, 8);
    // Limiting alone would turn this into 19845 Hz; the range check comes into play instead and
    // the sample counts as lost.
    const auto answers = rig.block (constant (8, 1.0e6f), constant (8, 0.9f));
    EXPECT_FLOAT_EQ (answers[0][0], 32.5f); // out of range: fallback with offset, never the raw value
}

TEST (PitchTracker, MidiModeFollowsNotesAndIgnoresThresholdRangeAndScale)
{
    TrackerRig rig;
    // C-sharp 3 is about 138.6 Hz. A confidence threshold of 1, a range starting at 1000 Hz and a
    // scale without C-sharp would each reject or move it, so one setting leaking into MIDI mode is
    // enough to fail the test.
    rig.parameters.set ("pitch_confidence", 1.0f);
    rig.parameters.set ("pitch_min", 1000.0f);
    rig.parameters.set ("pitch_scale_type", 2.0f); // C major, which has no C-sharp
    rig.parameters.set ("sub_tracking_offset", -12.0f);
    rig.parameters.set ("reso_tracking_offset", 7.0f);
    rig.parameters.set ("root_tracking_offset", 0.0f);
    rig.tracker.setSourceMode (PitchTracker::midiSourceMode);
    rig.prepare (44100.0, 64);

    const auto cSharp3 = (float) juce::MidiMessage::getMidiNoteInHertz (49);
    const std::vector<PitchConsumer> all { PitchConsumer::SubLayer, PitchConsumer::Resonance, PitchConsumer::RootBoost };

    // No note yet: fallback, detected pitch 0, pitch not live.
    auto answers = rig.block (constant (64, 0.0f), constant (64, 0.0f), all);
    EXPECT_FLOAT_EQ (answers[0][0], 32.5f);
    EXPECT_EQ (rig.bridge.detectedPitchHz.load(), 0.0f);
    EXPECT_FALSE (rig.bridge.pitchLive.load());

    juce::MidiBuffer midi;
    // The note sounds from sample 10 up to and including 39, and the checks below read both edges
    // and the samples just outside them.
    midi.addEvent (juce::MidiMessage::noteOn (1, 49, (juce::uint8) 90), 10);
    midi.addEvent (juce::MidiMessage::noteOff (1, 49), 40);
    answers = rig.block (constant (64, 0.0f), constant (64, 0.0f), all, midi);

    EXPECT_EQ (rig.tracker.getSourceMode(), PitchTracker::midiSourceMode) << "a scale choice must not switch MIDI off";
    expectNear (answers[0][10], cSharp3 * 0.5f, "sub, first sample of the note");
    expectNear (answers[1][39], semitones (cSharp3, 7.0f), "resonance, last sample of the note");
    expectNear (answers[2][20], cSharp3, "root boost: no snapping in MIDI mode");
    expectNear (answers[0][9], 32.5f, "before the note: the fallback with offset");

    // After the release: the fallback state machine runs (Hybrid holds the note).
    expectNear (answers[2][41], cSharp3, "held after the release");
    // The bridge describes the end of the block, where no note sounds, even though the consumers
    // still get the held frequency.
    EXPECT_EQ (rig.bridge.detectedPitchHz.load(), 0.0f);
    EXPECT_FALSE (rig.bridge.pitchLive.load());

    // A held note is the detected pitch, and live.
    midi.clear();
    // This block has no note-off, so the note is still down when the bridge is written.
    midi.addEvent (juce::MidiMessage::noteOn (1, 49, (juce::uint8) 90), 0);
    rig.block (constant (64, 0.0f), constant (64, 0.0f), all, midi);
    expectNear (rig.bridge.detectedPitchHz.load(), cSharp3, "detected pitch");
    EXPECT_TRUE (rig.bridge.pitchLive.load());
    expectNear (rig.tracker.getPitch (PitchConsumer::RootBoost), cSharp3, "getPitch ignores the scale too");
}

TEST (PitchTracker, ScaleTypeOnlyDecidesSnappingAndTheModelSourcesChromaticSnap)
{
    struct Case
    {
        int scaleType;
        bool chromaticSnap;
    };

    // Each scale type is paired with both source modes, so a type that switched the source would
    // show in at least one pairing.
    for (const auto& test : { Case { 0, false }, Case { 1, true }, Case { 2, false }, Case { 3, false } })
    {
        for (const auto sourceMode : { PitchTracker::modelSourceMode, PitchTracker::midiSourceMode })
        {
            TrackerRig rig;
            rig.parameters.set ("pitch_scale_type", (float) test.scaleType);
            rig.tracker.setSourceMode (sourceMode);
            rig.prepare (44100.0, 16);
            // One block runs before the checks, so a switch made during block processing would be
            // noticed as well as one made in prepare.
            rig.block (constant (16, 0.0f), constant (16, 0.0f));

            EXPECT_EQ (rig.tracker.getSourceMode(), sourceMode) << "scale type " << test.scaleType;
            EXPECT_EQ (rig.tracker.getModelSource().getDecodingSettings().chromaticSnap, test.chromaticSnap);
        }
    }
}

TEST (PitchTracker, HandsTheDecodingSettingsToTheModelSource)
{
    struct Case
    {
        const char* name;
        float viterbi, smoothing, octaveGuard, confirm, noiseGateDb;
        PitchDecodingSettings expected;
    };

    // The noise gate is given in decibels and arrives as a linear level, 10^(dB / 20): -32 becomes
    // about 0.0251, -80 becomes 0.0001 and 0 becomes 1.
    const Case cases[] {
        { "defaults", 1.0f, 10.0f, 1.0f, 0.0f, -32.0f, { true, 10, 0, true, true, std::pow (10.0f, -32.0f / 20.0f) } },
        { "everything off", 0.0f, 1.0f, 0.0f, 10.0f, -80.0f, { false, 1, 10, true, false, 1.0e-4f } },
        { "top of every range", 1.0f, 30.0f, 1.0f, 10.0f, 0.0f, { true, 30, 10, true, true, 1.0f } },
    };

    for (const auto& test : cases)
    {
        SCOPED_TRACE (test.name);
        TrackerRig rig;
        rig.parameters.set ("pitch_viterbi", test.viterbi);
        rig.parameters.set ("pitch_smoothing", test.smoothing);
        rig.parameters.set ("pitch_octave_guard", test.octaveGuard);
        rig.parameters.set ("pitch_confirm_count", test.confirm);
        rig.parameters.set ("pitch_noise_gate", test.noiseGateDb);
        rig.prepare (44100.0, 16);

        // No block has run yet, so prepare itself must already have passed the settings on.
        const auto& settings = rig.tracker.getModelSource().getDecodingSettings();
        EXPECT_EQ (settings.viterbiOn, test.expected.viterbiOn);
        EXPECT_EQ (settings.smoothingLength, test.expected.smoothingLength);
        EXPECT_EQ (settings.octaveGuardOn, test.expected.octaveGuardOn);
        EXPECT_EQ (settings.confirmationCount, test.expected.confirmationCount);
        EXPECT_EQ (settings.chromaticSnap, test.expected.chromaticSnap);
        // The tolerance is relative, because a fixed one suited to a gate of 1 would let almost
        // anything pass at 0.0001.
        EXPECT_NEAR (settings.silenceGate, test.expected.silenceGate, test.expected.silenceGate * 1.0e-4f);
    }
}

TEST (PitchTracker, WritesTheBridgeBeforeAndAfterRetrieval)
{
    TrackerRig rig;
    rig.parameters.set ("sub_tracking_offset", 0.0f);
    rig.prepare (44100.0, 32);
    rig.block (constant (32, 150.0f), constant (32, 0.8f));

    EXPECT_FLOAT_EQ (rig.bridge.detectedPitchHz.load(), 150.0f);
    EXPECT_FLOAT_EQ (rig.bridge.confidence.load(), 0.8f);
    EXPECT_FLOAT_EQ (rig.bridge.subLayerPitchHz.load(), 150.0f);
    EXPECT_TRUE (rig.bridge.pitchLive.load());

    // The first write of the next block already carries the new parameters, with last block's pitch.
    rig.parameters.set ("sub_tracking_offset", 12.0f);
    rig.parameters.set ("root_auto_freq", 0.0f);
    rig.parameters.set ("root_freq", 99.0f);
    rig.model.scriptConstant (0.0f, 0.0f, 32);
    // beginBlock is called directly here because the rig's block() would run finishBlock too, and
    // the first write could no longer be seen on its own.
    rig.tracker.beginBlock ({}, rig.detection.getArrayOfWritePointers(), 32);
    // Last block's 150 Hz with the new offset of +12 gives 300.
    EXPECT_FLOAT_EQ (rig.bridge.subLayerPitchHz.load(), 300.0f);
    // With auto frequency off, the plain fallback replaces the pitch.
    EXPECT_FLOAT_EQ (rig.bridge.rootBoostPitchHz.load(), 99.0f);
    EXPECT_FLOAT_EQ (rig.bridge.detectedPitchHz.load(), 150.0f);

    // The second write carries the block's own pitch.
    rig.tracker.finishBlock (rig.mono.getArrayOfWritePointers(), 32);
    EXPECT_EQ (rig.bridge.detectedPitchHz.load(), 0.0f);
    // The bridge shows the per-block answer: the plain 65 Hz fallback, neither raised to 130 by
    // the offset nor held at 150 as per-sample answers may be.
    EXPECT_FLOAT_EQ (rig.bridge.subLayerPitchHz.load(), 65.0f);
}

TEST (PitchTracker, WithDetectionDisabledEveryConsumerUsesItsFallback)
{
    TrackerRig rig;
    rig.tracker.setDetectionEnabled (false);
    rig.prepare (44100.0, 16);

    const auto answers = rig.block (constant (16, 200.0f), constant (16, 0.9f),
                                    { PitchConsumer::SubLayer, PitchConsumer::Resonance, PitchConsumer::RootBoost });
    // These are fallbacks without an offset, although the script offers a trusted 200 Hz: the sub
    // layer's default offset of -12 would have given 32.5.
    EXPECT_FLOAT_EQ (answers[0][0], 65.0f);
    EXPECT_FLOAT_EQ (answers[1][0], 65.0f);
    EXPECT_FLOAT_EQ (answers[2][0], 131.0f);
    EXPECT_FLOAT_EQ (rig.tracker.getPitch (PitchConsumer::SubLayer), 65.0f);
    EXPECT_EQ (rig.tracker.getFallbackState (PitchConsumer::SubLayer), PitchTracker::atFallback);
}

TEST (PitchTracker, ResetReturnsEveryConsumerToItsStart)
{
    TrackerRig rig;
    rig.parameters.set ("sub_tracking_offset", 0.0f);
    // Hold never leaves a trusted pitch by itself, so a later return to 65 Hz can come from the
    // reset alone.
    rig.parameters.set ("pitch_fallback_mode", 1.0f);
    rig.prepare (1000.0, 16);
    rig.block (constant (16, 200.0f), constant (16, 0.9f));
    // The low confidence makes the tracker hold 200 Hz, which gives reset a state to clear.
    rig.block (constant (16, 200.0f), constant (16, 0.1f));
    EXPECT_EQ (rig.tracker.getFallbackState (PitchConsumer::SubLayer), PitchTracker::holding);

    rig.tracker.reset();
    EXPECT_EQ (rig.tracker.getFallbackState (PitchConsumer::SubLayer), PitchTracker::atFallback);
    rig.silent = false;
    const auto answers = rig.block (constant (16, 200.0f), constant (16, 0.1f));
    // Without the reset this untrusted block would still answer the held 200 Hz.
    EXPECT_FLOAT_EQ (answers[0][0], 65.0f);
}

TEST (PitchTracker, TheModelSourceReportsItsLatencyAndNoPitchBeforeItsFirstFrame)
{
    PitchTestParameters parameters;
    vandrelith::AudioDataBridge bridge;
    // Built without the rig, so no scripted source is substituted and the tracker's own model
    // source is tested.
    PitchTracker tracker (parameters.tree, bridge);
    tracker.prepare (44100.0, 64);

    juce::AudioBuffer<float> mono (1, 64);
    mono.clear();
    tracker.setInputSilence (0.5f, false);
    // One cleared buffer serves as both the detection and the mono buffer. Its 64 samples are far
    // fewer than the latency checked below, so no pitch can be expected yet.
    tracker.beginBlock ({}, mono.getArrayOfWritePointers(), 64);
    tracker.finishBlock (mono.getArrayOfWritePointers(), 64);

    EXPECT_EQ (tracker.getLatency(), 1766u);
    EXPECT_EQ (bridge.detectedPitchHz.load(), 0.0f);
    EXPECT_EQ (bridge.confidence.load(), 0.0f);
    // The per-sample answer carries the default offset, 65 * 0.5 = 32.5, while the per-block
    // answer below is the plain 131 Hz fallback.
    EXPECT_FLOAT_EQ (tracker.getPitchAtSample (PitchConsumer::SubLayer, 10), 32.5f);
    EXPECT_FLOAT_EQ (tracker.getPitch (PitchConsumer::RootBoost), 131.0f);

    // Released, the model source has no session and adds no latency until the next prepare.
    tracker.releaseResources();
    EXPECT_FALSE (tracker.getModelSource().hasInferenceSession());
    EXPECT_EQ (tracker.getLatency(), 0u);
    // Preparing again has to restore the same latency, so a release is not final.
    tracker.prepare (44100.0, 64);
    EXPECT_EQ (tracker.getLatency(), 1766u);
}

TEST (PitchTracker, ABlockRunsWithoutAllocating)
{
    for (const auto sourceMode : { PitchTracker::modelSourceMode, PitchTracker::midiSourceMode })
    {
        TrackerRig rig;
        rig.tracker.setSourceMode (sourceMode);
        // A major scale brings snapping into the measured path when the model source is used.
        rig.parameters.set ("pitch_scale_type", 2.0f);
        rig.prepare (44100.0, 512);
        // The script and the MIDI buffer are filled before the counter starts, so their own
        // allocations are not counted.
        rig.model.scriptConstant (220.0f, 0.9f, 512);

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100), 100);

        ScopedAllocationCounter allocations;
        rig.tracker.setInputSilence (0.1f, false);
        // The calls are written out because the rig's block() builds vectors, which would allocate
        // inside the measured span.
        rig.tracker.beginBlock (midi, rig.detection.getArrayOfWritePointers(), 512);
        rig.tracker.finishBlock (rig.mono.getArrayOfWritePointers(), 512);
        // Adding up the answers puts all the per-sample calls to use, and the final check shows
        // that they were not all zero.
        float sum = 0.0f;
        for (int i = 0; i < 512; ++i)
            for (const auto consumer : { PitchConsumer::SubLayer, PitchConsumer::Resonance, PitchConsumer::RootBoost })
                sum += rig.tracker.getPitchAtSample (consumer, i);
        // Both counts are read straight after the loop, so they cover the two block calls and the
        // 3 * 512 per-sample calls.
        EXPECT_EQ (allocations.count(), 0u);
        EXPECT_EQ (allocations.lockCount(), 0u);
        EXPECT_GT (sum, 0.0f);
    }
}
