#include "EngineFixture.h"
#include "support/SpectrumProbe.h"

#include <gtest/gtest.h>

namespace
{
constexpr double fs = 44100.0;
constexpr int blockSize = 256;

EngineFixture::Channels stereo (const std::vector<float>& signal) { return { signal, signal }; }

std::vector<float> from (const std::vector<float>& signal, int start, int end)
{
    return { signal.begin() + start, signal.begin() + end };
}

/** The sub alone: soloed, so the dry leg and the dry copy drop out of the output. */
void soloTheSub (EngineFixture& fixture)
{
    fixture.set ("sub_solo", 1.0f);
    fixture.set ("sat_quality", 0.0f);
}
} // namespace

namespace
{
/** Times of the rising zero crossings, to the fraction of a sample. */
std::vector<double> risingCrossings (const std::vector<float>& x, int from, int to)
{
    std::vector<double> times;
    for (int i = std::max (from, 1); i < to; ++i)
        if (x[(size_t) i - 1] <= 0.0f && x[(size_t) i] > 0.0f)
            times.push_back (i - 1 + x[(size_t) i - 1] / (x[(size_t) i - 1] - x[(size_t) i]));
    return times;
}

/** The first sample from which every period up to the end is within the tolerance of the expected one. */
double settledFrom (const std::vector<double>& crossings, double expectedPeriod, double tolerance)
{
    auto settled = crossings.empty() ? 0.0 : crossings.back();
    for (auto k = crossings.size(); k-- > 1;)
    {
        if (std::abs (crossings[k] - crossings[k - 1] - expectedPeriod) > tolerance * expectedPeriod)
            break;
        settled = crossings[k - 1];
    }
    return settled;
}
} // namespace

TEST (SubLayer, midiDrivesThePitchTrackedSubAnOctaveBelowTheHeldNote)
{
    EngineFixture fixture;
    soloTheSub (fixture);
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.set ("sub_tracking_offset", -12.0f);
    fixture.prepare (fs, blockSize);
    const auto latency = fixture.engine.getTotalLatency();

    // 110 Hz (A2, note 45) for half a second, then 123.47 Hz (B2, note 47).
    const auto half = (int) fs / 2;
    auto input = spectrum::sawtooth (110.0, fs, half);
    const auto second = spectrum::sawtooth (123.47, fs, half);
    input.insert (input.end(), second.begin(), second.end());

    const EngineFixture::MidiEvents events {
        { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) },
        { half, juce::MidiMessage::noteOff (1, 45) },
        { half, juce::MidiMessage::noteOn (1, 47, (juce::uint8) 100) },
    };
    const auto out = fixture.run (stereo (input), blockSize, events)[0];

    // After the first 100 ms of the (late) sub, its strongest partial is the note an octave down.
    const auto first = from (out, latency + (int) (0.1 * fs), latency + half);
    EXPECT_NEAR (spectrum::strongestFrequency (first, fs, 20.0, 400.0), 55.0, 1.0);

    // The second note: the band-pass centre moves with the note within the 3 ms smoothing, and
    // the sub follows once the shifter's window has passed the change.
    const auto later = from (out, latency + half + (int) (0.1 * fs), (int) out.size());
    EXPECT_NEAR (spectrum::strongestFrequency (later, fs, 20.0, 400.0), 61.74, 1.0);
    EXPECT_NEAR (fixture.bridge.subLayerPitchHz.load(), 61.74f, 0.05f);
    EXPECT_NEAR (fixture.engine.getSubExtraction().getBandPass().getSmoothedCentre(), 61.74f, 0.05f);
}

TEST (SubLayer, theBandPassCentreReachesANewNoteAsLateAsTheShiftedAudioThenWithinItsSmoothing)
{
    EngineFixture fixture;
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.prepare (fs, 64);
    // The shifter's output is half its window late; played notes reach the band-pass as late.
    const auto noteDelay = fixture.engine.reportedHalfWindow (fs);

    const auto input = spectrum::sawtooth (110.0, fs, (int) (0.2 * fs));
    const auto changeAt = (int) (0.1 * fs);
    const EngineFixture::MidiEvents events {
        { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) },
        { changeAt, juce::MidiMessage::noteOn (1, 33, (juce::uint8) 100) }, // the lowest held note wins
    };

    // Run up to the change, then sample by sample: "pitch_freq_smooth" is a 3 ms one-pole.
    fixture.run (stereo (from (input, 0, changeAt)), 64, { events[0] });
    const auto before = fixture.engine.getSubExtraction().getBandPass().getSmoothedCentre();
    ASSERT_NEAR (before, 55.0f, 0.01f);
    int samplesToSettle = 0;
    juce::AudioBuffer<float> one (2, 1);
    juce::MidiBuffer midi;
    midi.addEvent (events[1].second, 0);
    for (; samplesToSettle < (int) fs / 5; ++samplesToSettle)
    {
        one.clear();
        fixture.engine.process (one, midi, 1);
        midi.clear();
        const auto centre = fixture.engine.getSubExtraction().getBandPass().getSmoothedCentre();
        if (samplesToSettle < noteDelay)
        {
            ASSERT_NEAR (centre, before, 0.01f) << samplesToSettle;
        }
        if (std::abs (centre - 27.5f) < 0.5f)
            break;
    }
    // 27.5 Hz within half a hertz: ln (27.5 / 0.5) time constants of 3 ms, about 12 ms, after the delay.
    EXPECT_NEAR (samplesToSettle, noteDelay + std::log (27.5 / 0.5) * 0.003 * fs, 0.002 * fs);
}

TEST (SubLayer, aLegatoMidiLineKeepsEachNotesSubUntilTheShiftedAudioChanges)
{
    // A sawtooth and its MIDI note change together: the sub of the first note must last until the
    // change reaches the output, not lose its band-pass a half window before.
    EngineFixture fixture;
    soloTheSub (fixture);
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.set ("sub_tracking_offset", -12.0f);
    fixture.set ("pitch_lookahead", 0.0f);
    fixture.prepare (fs, blockSize);
    const auto latency = fixture.engine.getTotalLatency();

    const auto changeAt = (int) (0.5 * fs);
    auto input = spectrum::sawtooth (110.0, fs, changeAt);
    const auto second = spectrum::sawtooth (82.41, fs, (int) (0.3 * fs));
    input.insert (input.end(), second.begin(), second.end());
    const EngineFixture::MidiEvents events {
        { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) },
        { changeAt, juce::MidiMessage::noteOff (1, 45) },
        { changeAt, juce::MidiMessage::noteOn (1, 40, (juce::uint8) 100) },
    };
    const auto out = fixture.run (stereo (input), blockSize, events)[0];

    // The last 30 ms of the first note as the output carries it: still 55 Hz at its full level.
    const auto settledLevel = spectrum::rms (out.data() + changeAt + latency - (int) (0.2 * fs), (int) (0.1 * fs));
    const auto lastPart = from (out, changeAt + latency - (int) (0.035 * fs), changeAt + latency - (int) (0.005 * fs));
    EXPECT_GT (spectrum::rms (lastPart.data(), (int) lastPart.size()), 0.8 * settledLevel);
    const auto crossings = risingCrossings (lastPart, 0, (int) lastPart.size());
    ASSERT_GE (crossings.size(), 2u);
    EXPECT_NEAR (fs * (double) (crossings.size() - 1) / (crossings.back() - crossings.front()), 55.0, 1.0);
}

TEST (SubLayer, theZeroLatencyDividerGivesHalfOrAQuarterOfACleanInput)
{
    struct Case { float octaveChoice; float subFrequency; double expectedHz; };
    const Case cases[] = { { 0.0f, 55.0f, 55.0 }, { 1.0f, 27.5f, 27.5 } };

    for (const auto& c : cases)
    {
        EngineFixture fixture;
        soloTheSub (fixture);
        fixture.set ("processing_mode", 0.0f);
        fixture.set ("sub_zero_latency_offset", c.octaveChoice);
        fixture.set ("sub_freq", c.subFrequency);
        fixture.prepare (fs, blockSize);
        ASSERT_EQ (fixture.engine.getTotalLatency(), 0);

        const auto out = fixture.run (stereo (spectrum::sine (110.0, fs, (int) fs)), blockSize)[0];
        const auto settled = from (out, (int) (0.3 * fs), (int) out.size());
        EXPECT_NEAR (spectrum::strongestFrequency (settled, fs, 15.0, 300.0), c.expectedHz, 1.0) << c.octaveChoice;
        EXPECT_GT (spectrum::amplitudeAt (settled, fs, c.expectedHz), 0.05) << c.octaveChoice;
    }
}

TEST (SubLayer, withMidiOffTheZeroLatencyModeHoldsEveryConsumerAtItsFallback)
{
    EngineFixture fixture;
    fixture.set ("processing_mode", 0.0f);
    fixture.set ("sub_freq", 70.0f);
    fixture.set ("reso_freq", 90.0f);
    fixture.set ("root_freq", 150.0f);
    fixture.prepare (fs, blockSize);

    // Even a note played meanwhile changes nothing: MIDI input is off.
    fixture.run (stereo (spectrum::sawtooth (110.0, fs, (int) (0.2 * fs))), blockSize,
                 { { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) } });

    EXPECT_FALSE (fixture.engine.getPitchTracker().isDetectionEnabled());
    EXPECT_EQ (fixture.bridge.subLayerPitchHz.load(), 70.0f);
    EXPECT_EQ (fixture.bridge.resonancePitchHz.load(), 90.0f);
    EXPECT_EQ (fixture.bridge.rootBoostPitchHz.load(), 150.0f);
    EXPECT_FLOAT_EQ (fixture.engine.getSubExtraction().getBandPass().getSmoothedCentre(), 70.0f);
}

TEST (SubLayer, aMonoBlockGetsTheSubOnItsOnlyChannelAndStereoOnBoth)
{
    for (const auto channels : { 1, 2 })
    {
        EngineFixture fixture;
        soloTheSub (fixture);
        fixture.set ("pitch_midi_input", 1.0f);
        fixture.prepare (fs, blockSize, channels);

        const auto input = spectrum::sawtooth (110.0, fs, (int) (0.3 * fs));
        const EngineFixture::Channels in ((size_t) channels, input);
        const auto out = fixture.run (in, blockSize, { { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) } });

        const auto tail = (int) (0.2 * fs);
        EXPECT_GT (spectrum::rms (out[0].data() + tail, (int) out[0].size() - tail), 0.01) << channels;
        if (channels == 2)
        {
            EXPECT_EQ (out[0], out[1]);
        }
    }
}

TEST (SubLayer, withMidiInputOnTheSubFadesOutWithoutANoteAndBackWithOneAsLateAsTheSubItself)
{
    // The fade waits for the sub's own delay: the lookahead, plus the shifter's half window in the
    // pitch-tracked mode (none of which the zero-latency mode reports as latency).
    struct Case { const char* name; float mode; float lookaheadMs; int delay; };
    const Case cases[] = {
        { "pitch-tracked, 5 ms lookahead", 1.0f, 5.0f, 220 + 1764 },
        { "zero-latency, no lookahead", 0.0f, 0.0f, 0 },
        { "zero-latency, 5 ms lookahead", 0.0f, 5.0f, 220 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture fixture;
        fixture.set ("processing_mode", c.mode);
        fixture.set ("pitch_lookahead", c.lookaheadMs);
        fixture.set ("pitch_midi_input", 1.0f);
        fixture.prepare (fs, 1);
        EXPECT_EQ (fixture.engine.getMidiFadeDelay(), c.delay);

        // No note yet: whatever the fade started at, it closes.
        const auto fadeSamples = (int) (0.005 * fs);
        juce::AudioBuffer<float> buffer (2, 1);
        juce::MidiBuffer midi;
        for (int i = 0; i < c.delay + fadeSamples; ++i)
            fixture.engine.processSub (buffer, midi, 1);
        ASSERT_EQ (fixture.engine.getMidiFadeGain(), 0.0f);

        struct Step { juce::MidiMessage message; float target; };
        const Step steps[] = {
            { juce::MidiMessage::noteOn (1, 40, (juce::uint8) 90), 1.0f },
            { juce::MidiMessage::noteOff (1, 40), 0.0f },
            { juce::MidiMessage::noteOn (1, 52, (juce::uint8) 90), 1.0f },
            { juce::MidiMessage::allNotesOff (1), 0.0f },
        };

        for (const auto& step : steps)
        {
            midi.addEvent (step.message, 0);
            const auto from = fixture.engine.getMidiFadeGain();
            for (int i = 0; i < c.delay + fadeSamples; ++i)
            {
                buffer.setSample (0, 0, 0.3f);
                buffer.setSample (1, 0, 0.3f);
                fixture.engine.processSub (buffer, midi, 1);
                midi.clear();
                if (i < c.delay)
                {
                    ASSERT_EQ (fixture.engine.getMidiFadeGain(), from) << i;
                }
                else if (i < c.delay + fadeSamples - 1)
                {
                    ASSERT_NE (fixture.engine.getMidiFadeGain(), step.target) << i;
                }
            }
            EXPECT_EQ (fixture.engine.getMidiFadeGain(), step.target);
            if (step.target == 0.0f)
            {
                EXPECT_EQ (buffer.getSample (0, 0), 0.0f);
            }
        }
    }
}

TEST (SubLayer, shortMidiNotesOverAHeldToneKeepTheirWholeSub)
{
    // Staccato notes of 60 ms on a held 110 Hz tone: each note's sub leaves the shifter a latency
    // after the note, and the fade must let all of it through, then close.
    // The band-pass waits at the note's sub from the start (its fallback), so only the fade differs.
    EngineFixture fixture;
    soloTheSub (fixture);
    fixture.set ("pitch_midi_input", 1.0f);
    fixture.set ("sub_tracking_offset", -12.0f);
    fixture.set ("sub_freq", 110.0f);
    fixture.prepare (fs, blockSize);
    const auto latency = fixture.engine.getTotalLatency();
    ASSERT_GT (latency, (int) (0.04 * fs));

    const auto noteLength = (int) (0.06 * fs);
    const auto spacing = (int) (0.3 * fs);
    const auto firstNote = (int) (0.2 * fs);
    const auto notes = 4;
    const auto input = spectrum::sawtooth (110.0, fs, firstNote + notes * spacing + latency);

    EngineFixture::MidiEvents events;
    for (int k = 0; k < notes; ++k)
    {
        events.push_back ({ firstNote + k * spacing, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) });
        events.push_back ({ firstNote + k * spacing + noteLength, juce::MidiMessage::noteOff (1, 45) });
    }
    const auto out = fixture.run (stereo (input), blockSize, events)[0];

    // The same sub with the note held throughout, as the level a note should reach.
    EngineFixture held;
    soloTheSub (held);
    held.set ("pitch_midi_input", 1.0f);
    held.set ("sub_tracking_offset", -12.0f);
    held.set ("sub_freq", 110.0f);
    held.prepare (fs, blockSize);
    const auto reference = held.run (stereo (input), blockSize, { { 0, juce::MidiMessage::noteOn (1, 45, (juce::uint8) 100) } })[0];

    const auto fade = (int) (0.005 * fs);
    for (int k = 0; k < notes; ++k)
    {
        SCOPED_TRACE (k);
        // The note as the output carries it: a latency late, less the fade in and out.
        const auto start = firstNote + k * spacing + latency + fade;
        const auto length = noteLength - 2 * fade;
        const auto heard = spectrum::rms (out.data() + start, length);
        EXPECT_GT (heard, 0.8 * spectrum::rms (reference.data() + start, length));

        // Between the notes the sub is gone.
        const auto gapStart = start + noteLength + fade;
        EXPECT_LT (spectrum::rms (out.data() + gapStart, spacing - noteLength - 4 * fade), 1.0e-6);
    }
}


TEST (SubLayer, theSubSettlesOnANewNoteOnceTheShifterTapsAndTheBandPassHaveLetGoOfTheOldOne)
{
    struct Case { const char* name; float mode; int fromNote; int toNote; };
    const Case cases[] = {
        { "pitch-tracked, up a fourth", 1.0f, 45, 50 },
        { "pitch-tracked, down a fourth", 1.0f, 50, 45 },
        { "zero-latency, up a fourth", 0.0f, 45, 50 },
        { "zero-latency, down a fourth", 0.0f, 50, 45 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineFixture fixture;
        soloTheSub (fixture);
        fixture.set ("processing_mode", c.mode);
        fixture.set ("pitch_midi_input", 1.0f);
        fixture.set ("sub_tracking_offset", -12.0f);
        fixture.set ("sub_zero_latency_offset", 0.0f);
        fixture.prepare (fs, blockSize);

        const auto noteHz = [] (int note) { return juce::MidiMessage::getMidiNoteInHertz (note); };
        const auto changeAt = (int) (0.5 * fs);
        auto input = spectrum::sawtooth (noteHz (c.fromNote), fs, changeAt);
        const auto second = spectrum::sawtooth (noteHz (c.toNote), fs, (int) (0.4 * fs));
        input.insert (input.end(), second.begin(), second.end());

        const EngineFixture::MidiEvents events {
            { 0, juce::MidiMessage::noteOn (1, c.fromNote, (juce::uint8) 100) },
            { changeAt, juce::MidiMessage::noteOff (1, c.fromNote) },
            { changeAt, juce::MidiMessage::noteOn (1, c.toNote, (juce::uint8) 100) },
        };
        const auto out = fixture.run (stereo (input), blockSize, events)[0];

        const auto oldPeriod = fs / (noteHz (c.fromNote) / 2.0);
        const auto newPeriod = fs / (noteHz (c.toNote) / 2.0);
        const auto before = risingCrossings (out, changeAt - (int) (0.2 * fs), changeAt);
        ASSERT_GT (before.size(), 5u);
        EXPECT_NEAR ((before.back() - before.front()) / (double) (before.size() - 1), oldPeriod, 0.01 * oldPeriod);

        // A pitch-shifter tap may go on reading the old note for a whole window plus its splice offset
        // (80 + 28 ms); the divider holds nothing. Then the band-pass's 10 ms ramp, and a few periods
        // for its fourth-order sections to ring out.
        const auto tapHold = c.mode > 0.5f ? (int) (0.08 * fs) + (int) (0.028 * fs) : 0;
        const auto bound = tapHold + 0.010 * fs + 4.0 * newPeriod;
        const auto after = risingCrossings (out, changeAt, (int) out.size());
        ASSERT_GT (after.size(), 15u);
        const auto settled = settledFrom (after, newPeriod, 0.03) - changeAt;
        EXPECT_LE (settled, bound) << settled / fs * 1000.0 << " ms, bound " << bound / fs * 1000.0 << " ms";
    }
}
