#include "ProcessorTestSupport.h"
#include "processor/MidiSlicer.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace
{
juce::MidiMessage on (int note) { return juce::MidiMessage::noteOn (1, note, (juce::uint8) 100); }
juce::MidiMessage off (int note) { return juce::MidiMessage::noteOff (1, note); }

/** Note-on/off pairs of changing notes, as many as asked for, all on one sample. */
void addStorm (juce::MidiBuffer& midi, int sample, int pairs)
{
    for (int k = 0; k < pairs; ++k)
    {
        midi.addEvent (on (40 + k % 40), sample);
        midi.addEvent (off (40 + k % 40), sample);
    }
}

juce::MidiMessage longSysEx (int bytes)
{
    std::vector<juce::uint8> payload ((size_t) bytes, 0x11);
    return juce::MidiMessage::createSysExMessage (payload.data(), bytes);
}

struct TimedBytes
{
    int sample;
    std::vector<juce::uint8> bytes;
    bool operator== (const TimedBytes&) const = default;
};
} // namespace

TEST (MidiSlicer, piecesCarryEveryEventInOrderAtItsOwnSampleWithinTheReserve)
{
    // Room for three note messages a slice; the events crowd on some samples and not on others.
    juce::MidiBuffer source;
    const int stamps[] = { -3, 0, 0, 0, 0, 0, 0, 0, 2, 5, 5, 9, 9, 9, 9, 15, 15, 40 };
    for (int i = 0; i < (int) std::size (stamps); ++i)
        source.addEvent (on (30 + i), stamps[i]);

    const auto total = 20;
    const auto maxPiece = 8;
    vandrelith::MidiSlicer slicer;
    slicer.prepare (3 * vandrelith::MidiSlicer::storedSize (3));
    slicer.begin (source, total);

    std::vector<TimedBytes> seen;
    std::vector<int> pieceLengths;
    for (int start = 0, batches = 0; start < total && batches < 100; ++batches)
    {
        const auto length = slicer.fill (start, std::min (maxPiece, total - start));
        for (const auto event : slicer.slice())
        {
            ASSERT_TRUE (length == 0 ? event.samplePosition == 0 : event.samplePosition < length);
            seen.push_back ({ start + event.samplePosition, { event.data, event.data + event.numBytes } });
        }
        pieceLengths.push_back (length);
        start += length;
    }

    // Stamps before the block count at its first sample, past its end at its last.
    std::vector<TimedBytes> expected;
    for (const auto event : source)
        expected.push_back ({ juce::jlimit (0, total - 1, event.samplePosition), { event.data, event.data + event.numBytes } });
    EXPECT_EQ (seen, expected);
    EXPECT_EQ (pieceLengths, (std::vector<int> { 0, 0, 5, 4, 0, 8, 3 }));
}

TEST (MidiSlicer, anOversizedHostBlockWithMoreMidiThanTheReserveAllocatesNothingAndLeavesNoNoteStuck)
{
    // The processor reserves 32768 bytes a piece, about 3600 note messages; every case needs more than
    // even the growth a juce::Array adds to a reserve (half again).
    struct Case
    {
        const char* name;
        int hostBlock;
        std::function<void (juce::MidiBuffer&)> addEvents;
        float pitchAfterHz; // 0: no note may be left held
    };
    const Case cases[] = {
        { "a dense storm over a whole piece, then a held note", 1000,
          [] (juce::MidiBuffer& midi)
          {
              for (int sample = 0; sample < 64; ++sample)
                  addStorm (midi, sample, 50);
              midi.addEvent (on (45), 500);
          },
          110.0f },
        { "thousands of events on one sample, the last releasing the held note", 1000,
          [] (juce::MidiBuffer& midi)
          {
              midi.addEvent (on (45), 10);
              addStorm (midi, 70, 3000);
              midi.addEvent (off (45), 70);
          },
          0.0f },
        { "the storm on the block's last sample", 300,
          [] (juce::MidiBuffer& midi)
          {
              midi.addEvent (on (33), 0);
              addStorm (midi, 299, 3000);
              midi.addEvent (off (33), 299);
              midi.addEvent (on (45), 299);
          },
          110.0f },
        { "a system-exclusive message longer than the reserve between notes", 1000,
          [] (juce::MidiBuffer& midi)
          {
              midi.addEvent (on (45), 0);
              midi.addEvent (longSysEx (60000), 5);
              midi.addEvent (off (45), 600);
          },
          0.0f },
    };

    LatencySetup midiDriven;
    midiDriven.midiInput = true;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PreparedProcessor prepared (44100.0, 64, midiDriven);
        auto& processor = *prepared.processor;
        juce::MidiBuffer none;
        auto warmUp = noiseBuffer (2, 64, 1);
        processor.processBlock (warmUp, none); // lazily-built host info, outside the count

        juce::MidiBuffer midi;
        c.addEvents (midi);
        auto block = noiseBuffer (2, c.hostBlock, 2);
        {
            ScopedAllocationCounter allocations;
            processor.processBlock (block, midi);
            EXPECT_EQ (allocations.count(), 0u);
            EXPECT_EQ (allocations.lockCount(), 0u);
        }

        // The last note event of the block decides: a lost note-off would leave a note held, a lost
        // note-on none.
        const auto expectHeld = c.pitchAfterHz > 0.0f;
        EXPECT_EQ (processor.audioData.pitchLive.load(), expectHeld);
        EXPECT_NEAR (processor.audioData.detectedPitchHz.load(), c.pitchAfterHz, 0.01f);
        EXPECT_TRUE (std::isfinite (block.getMagnitude (0, c.hostBlock)));
    }
}
