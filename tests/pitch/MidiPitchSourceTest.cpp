/*
 * Feeds timed MIDI events to the pitch source block by block and checks its output sample by
 * sample, with frequency in channel 0 and confidence in channel 1. Each block goes through
 * processMidi first, which updates the held notes, and then retrievePitch, which renders the
 * track. The rules under test are that the lowest held note sounds and that a release drops the
 * confidence to 0 but keeps the frequency. Further tests cover reset, more events than a block has
 * room for, allocations and locks, and a delayed track.
 */
#include "pitch/MidiPitchSource.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
constexpr int midiBlockSize = 64;

// The offset counts from the start of its block, not of the run, and may lie past the block's end,
// as one script does on purpose.
struct MidiEvent
{
    int block;
    int offset;
    juce::MidiMessage message;
};

/** Expected output over [from, to) in whole-run samples: the frequency of `note` (0 Hz when note < 0). */
struct Segment
{
    int from, to;
    int note;
    float confidence;
};

// The expected segments count samples over the whole run, while the events count within their
// block. The delay test leaves the segments empty and works out its own expectations.
struct MidiScript
{
    const char* name;
    int numBlocks;
    std::vector<MidiEvent> events;
    std::vector<Segment> expected;
};

// A velocity of 0 makes a message that MIDI treats as a note-off, which one of the scripts relies
// on.
juce::MidiMessage on (int note, int velocity = 100) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) velocity); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }
// Rounds to float just as the output is stored, so the tests can compare frequencies for exact
// equality. A negative note stands for "nothing played yet".
float hz (int note) { return note < 0 ? 0.0f : (float) juce::MidiMessage::getMidiNoteInHertz (note, 440.0); }

/** Runs the script block by block and returns pitch and confidence per sample of the whole run. */
std::pair<std::vector<float>, std::vector<float>> run (MidiPitchSource& source, const MidiScript& script)
{
    std::vector<float> pitch, confidence;

    for (int block = 0; block < script.numBlocks; ++block)
    {
        // A new buffer for each block, so no event is delivered twice. Events at the same offset
        // keep the order of the script, which decides the case of a note pressed and released on
        // one sample.
        juce::MidiBuffer midi;
        for (const auto& event : script.events)
            if (event.block == block)
                midi.addEvent (event.message, event.offset);

        source.processMidi (midi);
        // No audio is passed, because the pitch comes from the MIDI events alone.
        source.retrievePitch (nullptr, midiBlockSize);

        for (int i = 0; i < midiBlockSize; ++i)
        {
            pitch.push_back (source.getOutput().getSample (0, i));
            confidence.push_back (source.getOutput().getSample (1, i));
        }
    }

    return { pitch, confidence };
}
} // namespace

TEST (MidiPitchSource, ScriptsAcrossBlockBoundariesGiveTheExpectedPerSampleOutput)
{
    const int C2 = 36, G2 = 43, A2 = 45, E3 = 52;

    // Event positions turn into run samples as block * 64 + offset. In the second script C2 is
    // released at 64 + 40 = 104 and G2 at 128 + 3 = 131. The event at offset 100 of a 64-sample
    // block takes effect at 64, not 100. The all-sound-off is sent on channel 2 while the notes
    // are on channel 1, so it has to act whatever its channel. Each script's segments join up from
    // 0 to the end of its run, leaving no sample unchecked.
    const std::vector<MidiScript> scripts {
        { "a note sounds from its own sample and is released at its note-off's sample, keeping its frequency", 3,
          { { 0, 10, on (A2) }, { 1, 5, off (A2) } },
          { { 0, 10, -1, 0.0f }, { 10, 69, A2, 1.0f }, { 69, 192, A2, 0.0f } } },
        { "the lowest held note wins, and releasing it hands over to the next one at that sample", 3,
          { { 0, 0, on (G2) }, { 0, 20, on (C2) }, { 1, 40, off (C2) }, { 2, 3, off (G2) } },
          { { 0, 20, G2, 1.0f }, { 20, 104, C2, 1.0f }, { 104, 131, G2, 1.0f }, { 131, 192, G2, 0.0f } } },
        { "a higher note played over a held one changes nothing", 2,
          { { 0, 0, on (C2) }, { 0, 30, on (E3) }, { 1, 10, off (E3) } },
          { { 0, 128, C2, 1.0f } } },
        { "a note-on with velocity 0 releases the note", 2,
          { { 0, 0, on (A2) }, { 1, 0, on (A2, 0) } },
          { { 0, 64, A2, 1.0f }, { 64, 128, A2, 0.0f } } },
        { "all-notes-off releases every held note and keeps the last frequency", 2,
          { { 0, 0, on (C2) }, { 0, 1, on (G2) }, { 0, 50, juce::MidiMessage::allNotesOff (1) } },
          { { 0, 50, C2, 1.0f }, { 50, 128, C2, 0.0f } } },
        { "all-sound-off releases every held note too", 2,
          { { 0, 0, on (E3) }, { 0, 0, on (G2) }, { 1, 7, juce::MidiMessage::allSoundOff (2) } },
          { { 0, 71, G2, 1.0f }, { 71, 128, G2, 0.0f } } },
        { "an event beyond the block end only sets the next block's start", 2,
          { { 0, 100, on (A2) } },
          { { 0, 64, -1, 0.0f }, { 64, 128, A2, 1.0f } } },
        { "a note pressed and released on the same sample never sounds", 2,
          { { 0, 16, on (A2) }, { 0, 16, off (A2) } },
          { { 0, 16, -1, 0.0f }, { 16, 128, A2, 0.0f } } },
        { "controllers, pitch bend and program changes are no note events", 2,
          { { 0, 0, on (A2) }, { 0, 8, juce::MidiMessage::controllerEvent (1, 7, 0) },
            { 0, 9, juce::MidiMessage::pitchWheel (1, 0) }, { 1, 0, juce::MidiMessage::programChange (1, 3) } },
          { { 0, 128, A2, 1.0f } } },
        { "a note held over several blocks keeps sounding without new events", 4,
          { { 0, 63, on (G2) } },
          { { 0, 63, -1, 0.0f }, { 63, 256, G2, 1.0f } } },
    };

    for (const auto& script : scripts)
    {
        SCOPED_TRACE (script.name);
        // Built anew for each script, so that no held note or last frequency carries over.
        MidiPitchSource source;
        source.prepare (48000.0, midiBlockSize);
        const auto [pitch, confidence] = run (source, script);

        for (const auto& segment : script.expected)
        {
            for (int i = segment.from; i < segment.to; ++i)
            {
                ASSERT_EQ (pitch[(size_t) i], hz (segment.note)) << "sample " << i;
                ASSERT_EQ (confidence[(size_t) i], segment.confidence) << "sample " << i;
            }
        }
    }
}

TEST (MidiPitchSource, ReportsNoLatencyAndTheCurrentNoteAfterTheBlock)
{
    MidiPitchSource source;
    source.prepare (44100.0, midiBlockSize);
    EXPECT_EQ (source.getLatency(), 0u);

    juce::MidiBuffer midi;
    midi.addEvent (on (57), 5);
    midi.addEvent (on (69), 6);
    source.processMidi (midi);
    // The current note is known as soon as processMidi returns, without a call to retrievePitch.
    // Of 57 and 69 the lower one counts, although 69 came last.
    EXPECT_EQ (source.getCurrentPitch(), hz (57));
    EXPECT_EQ (source.getCurrentConfidence(), 1.0f);
    EXPECT_TRUE (source.isNoteHeld());

    source.reset();
    // Unlike a release, which keeps the last frequency, reset takes the pitch back to 0 Hz.
    EXPECT_EQ (source.getCurrentPitch(), 0.0f);
    EXPECT_EQ (source.getCurrentConfidence(), 0.0f);
    EXPECT_FALSE (source.isNoteHeld());

    // reset forgets held notes: the next note-off of 57 leaves nothing sounding, and no old note returns.
    midi.clear();
    midi.addEvent (on (40), 0);
    // Had reset kept 57 as held, releasing 40 would hand over to it and a note would still be held
    // below.
    midi.addEvent (off (40), 1);
    source.processMidi (midi);
    EXPECT_FALSE (source.isNoteHeld());
}

TEST (MidiPitchSource, NotesKeepBeingFollowedBeyondTheEventCapacityOfABlock)
{
    constexpr int bigBlock = 1024;
    struct Case
    {
        const char* name;
        int releaseOffset; // where the held note's note-off lands, after the flood of events
    };

    // The flood ends at sample 300, so the release comes well after it in one case and on the very
    // last sample in the other.
    for (const auto& test : { Case { "release inside the block", 900 }, Case { "release on the last sample", bigBlock - 1 } })
    {
        SCOPED_TRACE (test.name);
        MidiPitchSource source;
        source.prepare (44100.0, bigBlock);

        // A held bass note, then 300 quick grace notes above it at distinct samples, then its release.
        juce::MidiBuffer midi;
        midi.addEvent (on (40), 0);
        // Together with the bass note's on and off this makes 302 events. The last grace note
        // starts at 1 + 2 * 149 = 299 and ends at 300. All of them lie above note 40, so none may
        // change the pitch.
        for (int i = 0; i < 150; ++i)
        {
            midi.addEvent (on (70), 1 + 2 * i);
            midi.addEvent (off (70), 2 + 2 * i);
        }
        midi.addEvent (off (40), test.releaseOffset);

        source.processMidi (midi);
        source.retrievePitch (nullptr, bigBlock);

        EXPECT_FALSE (source.isNoteHeld()) << "the bass note must not stick";
        EXPECT_EQ (source.getCurrentConfidence(), 0.0f);
        EXPECT_EQ (source.getCurrentPitch(), hz (40));

        // Up to the last event that fits, every sample is exact.
        for (int i = 0; i < 255; ++i)
            ASSERT_EQ (source.getOutput().getSample (0, i), hz (40)) << i;

        // However many events came before it, the release must show by the end of the block in
        // which it falls.
        EXPECT_EQ (source.getOutput().getSample (1, bigBlock - 1), 0.0f);

        // The next block starts released.
        source.processMidi ({});
        source.retrievePitch (nullptr, bigBlock);
        EXPECT_EQ (source.getOutput().getSample (1, 0), 0.0f);
    }
}

TEST (MidiPitchSource, EventsOnOneSampleBeyondTheCapacityStayExact)
{
    MidiPitchSource source;
    source.prepare (44100.0, midiBlockSize);

    juce::MidiBuffer midi;
    // Presses notes 20 to 119 four times over, all on sample 0. The first is already the lowest,
    // so the frequency left after the all-notes-off is that of note 20.
    for (int i = 0; i < 400; ++i)
        midi.addEvent (on (20 + i % 100), 0);
    midi.addEvent (juce::MidiMessage::allNotesOff (1), 0);
    midi.addEvent (on (50), 10);
    midi.addEvent (off (50), 30);

    source.processMidi (midi);
    source.retrievePitch (nullptr, midiBlockSize);

    for (int i = 0; i < midiBlockSize; ++i)
    {
        const auto expectedConfidence = i >= 10 && i < 30 ? 1.0f : 0.0f;
        // The pitch stays at note 50 after its release at sample 30, where only the confidence
        // falls.
        const auto expectedPitch = i < 10 ? hz (20) : hz (50);
        ASSERT_EQ (source.getOutput().getSample (1, i), expectedConfidence) << i;
        ASSERT_EQ (source.getOutput().getSample (0, i), expectedPitch) << i;
    }
}

TEST (MidiPitchSource, ProcessesBlocksWithoutAllocating)
{
    MidiPitchSource source;
    source.prepare (44100.0, 512);

    juce::MidiBuffer midi;
    midi.addEvent (on (45), 3);
    // A message this long does not fit in the small inline storage of a juce::MidiMessage, so
    // turning it into one inside processMidi would show up as an allocation.
    const juce::uint8 sysex[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 };
    midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 4);
    midi.addEvent (off (45), 300);

    // Starts only once the buffer is filled, since building the messages may itself allocate.
    ScopedAllocationCounter allocations;
    source.processMidi (midi);
    source.retrievePitch (nullptr, 512);
    EXPECT_EQ (allocations.count(), 0u);
    EXPECT_EQ (allocations.lockCount(), 0u);
}

TEST (MidiPitchSource, ADelayedTrackFollowsTheNotesThatManySamplesLateWhileTheCurrentNoteStaysLive)
{
    // A note from sample 10 to 100 of a run of 64-sample blocks; the track shows it `delay` samples
    // later, across block boundaries, and the delay is capped at a tenth of a second.
    for (const auto delay : { 0, 1, 63, 64, 150 })
    {
        MidiPitchSource source;
        // At 1000 Hz a tenth of a second is 100 samples, so the requested 150 comes back as 100
        // and the other delays stay as they are.
        source.prepare (1000.0, midiBlockSize);
        source.setTrackDelay (delay);
        ASSERT_EQ (source.getTrackDelay(), std::min (delay, 100));
        const auto expectedDelay = std::min (delay, 100);

        // The note-off falls at 64 + 36 = 100. With the longest delay of 100 the note shows from
        // 110 to 200, well inside the 5 * 64 = 320 samples of the run.
        const MidiScript script { "note", 5, { { 0, 10, on (45) }, { 1, 36, off (45) } }, {} };
        const auto [pitch, confidence] = run (source, script);
        for (int i = 0; i < (int) pitch.size(); ++i)
        {
            const auto sounding = i >= 10 + expectedDelay && i < 100 + expectedDelay;
            const auto started = i >= 10 + expectedDelay;
            ASSERT_EQ (confidence[(size_t) i], sounding ? 1.0f : 0.0f) << delay << " at " << i;
            ASSERT_EQ (pitch[(size_t) i], started ? hz (45) : 0.0f) << delay << " at " << i;
        }
        // The track delay is not reported as latency, and the current note ignores it.
        EXPECT_EQ (source.getLatency(), 0u);
        EXPECT_FALSE (source.isNoteHeld());
        EXPECT_EQ (source.getCurrentPitch(), hz (45));

        // reset forgets the delayed notes too.
        source.processMidi ({});
        // Placed between the two calls of a block, so that whatever processMidi has queued for
        // rendering must be dropped as well.
        source.reset();
        source.retrievePitch (nullptr, midiBlockSize);
        EXPECT_EQ (source.getOutput().getSample (1, midiBlockSize - 1), 0.0f);
    }
}
