/*
 * Checks how the engine works out its delays and what happens to stored audio when they change.
 * Setting a parameter alone does not alter the engine's latency; applyLatencyAffectingChange takes
 * the new value over, and the fixture's prepare sends each such id once. The tests therefore
 * prepare first, then change one id at a time and read the delays, the shifter, the envelope
 * follower or the lookahead line. At 48 kHz a millisecond is 48 samples, which gives the whole
 * numbers expected here.
 */
#include "EngineFixture.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr double latencyFs = 48000.0;
} // namespace

TEST (EngineLatency, theDelaysMeetTheSubAndTheOversampledWetPath)
{
    struct Case { const char* name; float mode, midi, lookaheadMs, quality; float pitchPath, gateDelay; };
    // The pitch path is the lookahead plus 1920 samples (40 ms) in the pitch-tracked mode: 5 ms
    // gives 240 + 1920. In the zero-latency mode it is 0 even with a 10 ms lookahead set, which
    // would otherwise add 480.
    const Case cases[] = {
        { "pitch-tracked, 5 ms", 1.0f, 0.0f, 5.0f, 0.0f, 240.0f + 1920.0f, 240.0f + 1920.0f },
        { "pitch-tracked from MIDI, 0 ms, Pro", 1.0f, 1.0f, 0.0f, 1.0f, 1920.0f, 1920.0f },
        { "zero-latency, 10 ms, Ultra", 0.0f, 0.0f, 10.0f, 2.0f, 0.0f, 0.0f },
        { "zero-latency from MIDI, Eco", 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f },
    };

    for (const auto& c : cases)
    {
        EngineFixture fixture;
        fixture.set ("processing_mode", c.mode);
        fixture.set ("pitch_midi_input", c.midi);
        fixture.set ("pitch_lookahead", c.lookaheadMs);
        fixture.set ("sat_quality", c.quality);
        fixture.prepare (latencyFs, 256);

        auto& engine = fixture.engine;
        // The oversampling delay is asked for rather than written into the table; the table fixes
        // just whether there is one, and Eco has none.
        const auto oversampling = engine.getSaturation().getLatencyInSamples();
        EXPECT_EQ (oversampling > 0.0f, c.quality > 0.0f) << c.name;
        EXPECT_EQ (engine.getPitchPathLatency(), c.pitchPath) << c.name;
        // The dry signal has to wait for both the pitch path and the oversamplers, or it would be
        // out of step with the wet signal. The gate follows the sub alone, so its delay leaves the
        // oversampling out.
        EXPECT_EQ (engine.getMixDelay(), c.pitchPath + oversampling) << c.name;
        EXPECT_EQ (engine.getTotalLatency(), (int) (c.pitchPath + oversampling)) << c.name;
        EXPECT_EQ (engine.getEnvelopeFollower().getGateDelay(), c.gateDelay) << c.name;
        // Detection runs in the pitch-tracked mode and whenever MIDI drives the pitch.
        EXPECT_EQ (engine.getPitchTracker().isDetectionEnabled(), c.mode > 0.5f || c.midi > 0.5f) << c.name;
    }
}

TEST (EngineLatency, onlyTheFourEngineIdsChangeAnything)
{
    EngineFixture fixture;
    fixture.set ("sat_quality", 0.0f);
    fixture.prepare (latencyFs, 256);
    const auto before = fixture.engine.getTotalLatency();

    // The module already reads the new quality; only the latency-affecting call takes it over.
    fixture.set ("sat_quality", 2.0f);
    fixture.set ("pitch_lookahead", 10.0f);
    // 3.0 would be a noticeable change for an id that counted, so an unchanged total shows that
    // these ids are ignored, an unknown one included.
    for (const auto* id : { "out_limiter_lookahead", "sub_gain", "out_mix", "unknown" })
        fixture.engine.applyLatencyAffectingChange (id, 3.0f);
    EXPECT_EQ (fixture.engine.getTotalLatency(), before);

    // The argument says 0 while the parameter says 2, and the quality must end up at 2. No
    // updateLatency call follows, so this call has to refresh the total by itself.
    fixture.engine.applyLatencyAffectingChange ("sat_quality", 0.0f); // the module's own value counts
    EXPECT_GT (fixture.engine.getTotalLatency(), before);
    EXPECT_EQ (fixture.engine.getSaturation().getModule (0).getCurrentQuality(), 2);
}

TEST (EngineLatency, resendingTheModeKeepsTheShifterAndANewModeRestartsIt)
{
    EngineFixture fixture;
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.prepare (latencyFs, 512);
    fixture.run ({ spectrum::sawtooth (110.0, latencyFs, 8192) }, 512, { { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) } });
    const auto& shifter = fixture.engine.getSubExtraction().getGenerator().getShifter();
    const auto tap = shifter.getTapPosition (0);
    // A reset puts the tap at 0, so it has to be somewhere else first for the checks below to tell
    // kept from restarted.
    ASSERT_NE (tap, 0.0f);

    // The engine already runs in mode 1, and the same value again must not disturb the sound in
    // progress.
    fixture.engine.applyLatencyAffectingChange ("processing_mode", 1.0f);
    EXPECT_EQ (shifter.getTapPosition (0), tap);

    fixture.engine.applyLatencyAffectingChange ("processing_mode", 0.0f);
    EXPECT_EQ (shifter.getTapPosition (0), 0.0f);
    EXPECT_EQ (fixture.engine.getProcessingMode(), 0);
    EXPECT_TRUE (fixture.engine.getPitchTracker().isDetectionEnabled()); // MIDI still drives the pitch
}

TEST (EngineLatency, noLatencyAtAllFlushesTheDelaysAndTheGate)
{
    EngineFixture fixture;
    fixture.set ("sat_quality", 0.0f);
    // With the mix fully dry the output is the delayed input alone, so leftovers in the dry delay
    // can be seen sample by sample.
    fixture.set ("out_mix", 0.0f);
    fixture.set ("sub_percussive", 1.0f);
    fixture.prepare (latencyFs, 512);
    fixture.run ({ spectrum::sine (90.0, latencyFs, 8192, 0.5f) }, 512);
    // The follower must have risen first, or finding it at 0 after the change would prove nothing.
    ASSERT_GT (fixture.engine.getEnvelopeFollower().getLevel(), 0.1f);

    fixture.engine.applyLatencyAffectingChange ("processing_mode", 0.0f);
    EXPECT_EQ (fixture.engine.getTotalLatency(), 0);
    EXPECT_EQ (fixture.engine.getEnvelopeFollower().getLevel(), 0.0f);
    EXPECT_EQ (fixture.engine.getEnvelopeFollower().getGate(), 0.0f);

    // With nothing left in the dry path, the next block starts from silence, not from old samples.
    const auto input = spectrum::sine (90.0, latencyFs, 512, 0.5f);
    const auto out = fixture.run ({ input }, 512)[0];
    // The limiter's lookahead is not part of the engine's total, which is 0 here, yet it still
    // delays the output. The change does not flush it either, so new samples appear after this
    // many old ones.
    const auto limiter = fixture.engine.getLimiter().lookaheadSamplesFor (fixture.rawValue ("out_limiter_lookahead"));
    for (int i = 0; i < limiter; ++i)
        ASSERT_NE (out[(size_t) i], 0.0f); // the limiter still holds the previous block's tail
    for (int i = limiter; i < 512; ++i)
        ASSERT_EQ (out[(size_t) i], input[(size_t) (i - limiter)]) << i;
}

TEST (EngineLatency, theLookaheadLineIsBypassedAtZeroAndRestartsEmptyAboveIt)
{
    EngineFixture fixture;
    fixture.set ("pitch_lookahead", 4.0f);
    fixture.prepare (latencyFs, 512);
    auto& extraction = fixture.engine.getSubExtraction();
    EXPECT_TRUE (extraction.isLookaheadEnabled());
    EXPECT_EQ (extraction.getLookaheadSamples(), 192u);

    const std::vector<float> ones (512, 1.0f);
    // Calls the two stages directly, without the rest of the engine. generate has to come first,
    // since applyLookahead delays the block that generate has just written.
    const auto through = [&]
    {
        extraction.generate (ones.data(), 512);
        extraction.applyLookahead (512);
        return std::vector<float> (extraction.getGenerated().getReadPointer (0), extraction.getGenerated().getReadPointer (0) + 512);
    };
    fixture.engine.applyLatencyAffectingChange ("processing_mode", 0.0f); // the divider passes steady input as it is
    // Fills the 192-sample line with ones, so any content that survived the later changes would
    // show up as ones.
    through();

    fixture.engine.applyLatencyAffectingChange ("pitch_lookahead", 0.0f);
    EXPECT_FALSE (extraction.isLookaheadEnabled());
    EXPECT_EQ (extraction.getLookaheadSamples(), 0u);
    // With the line bypassed the first sample comes straight through.
    EXPECT_EQ (through()[0], 1.0f);

    fixture.engine.applyLatencyAffectingChange ("pitch_lookahead", 2.5f);
    EXPECT_EQ (extraction.getLookaheadSamples(), 120u);
    const auto restarted = through();
    // 2.5 ms is 120 samples, so an emptied line gives zeros at 0 to 119 and the first new sample
    // at 120. Ones left over from the earlier pass would make sample 119 non-zero.
    EXPECT_EQ (restarted[119], 0.0f);
    EXPECT_EQ (restarted[120], 1.0f);
}
