/*
 * Follows the notes held on a MIDI input and turns them into a per-sample track of frequency and
 * confidence. In each block processMidi must run before retrievePitch: it saves the pitch the
 * block starts with and records the changes, which retrievePitch then replays as steps over the
 * output. The finished steps pass through a ring that can delay them.
 */
#include "pitch/MidiPitchSource.h"

#include <algorithm>
#include <cmath>

namespace
{
enum class NoteMessage
{
    other,
    noteOn,
    noteOff,
    releaseAll
};

struct ParsedMessage
{
    NoteMessage kind = NoteMessage::other;
    int note = 0;
};

// Reads the raw bytes: building a juce::MidiMessage would allocate for long (sysex) messages.
ParsedMessage parse (const juce::uint8* data, int numBytes) noexcept
{
    // Messages under three bytes, such as a program change, are none of the kinds sought, so
    // data[1] and data[2] are read only when present.
    if (data == nullptr || numBytes < 3)
        return {};

    // Drops the channel, so all 16 channels share one table of held notes: a note-off on channel 2
    // releases the same note held on channel 1.
    const auto status = data[0] & 0xf0;
    const auto first = (int) (data[1] & 0x7f);
    const auto second = (int) (data[2] & 0x7f);

    // A note-on with velocity 0 is a release under the MIDI standard.
    if (status == 0x90)
        return { second > 0 ? NoteMessage::noteOn : NoteMessage::noteOff, first };

    if (status == 0x80)
        return { NoteMessage::noteOff, first };

    if (status == 0xb0 && (data[1] == 123 || data[1] == 120))
        return { NoteMessage::releaseAll, 0 };

    return {};
}
} // namespace

void MidiPitchSource::prepare (double sampleRate, int blockSize)
{
    prepareOutput (blockSize);
    // One entry more than the longest delay, since the ring holds the newest sample as well: 4801
    // entries at 48 kHz. It must be sized before setTrackDelay, which limits the delay to it.
    trackHistory.assign ((size_t) juce::jmax (1, (int) std::ceil (maximumTrackDelaySeconds * sampleRate) + 1), TrackPoint {});
    setTrackDelay (trackDelay);
    clearState();
}

void MidiPitchSource::setTrackDelay (int samples) noexcept
{
    trackDelay = juce::jlimit (0, juce::jmax (0, (int) trackHistory.size() - 1), samples);
}

void MidiPitchSource::reset()
{
    output.clear();
    clearState();
}

void MidiPitchSource::clearState() noexcept
{
    held.fill (false);
    numEvents = 0;
    currentPitch = 0.0f;
    currentConfidence = 0.0f;
    noteHeld = false;
    blockStartPitch = 0.0f;
    blockStartConfidence = 0.0f;
    std::fill (trackHistory.begin(), trackHistory.end(), TrackPoint {});
    trackWrite = 0;
}

void MidiPitchSource::pushAudio (float* const*, size_t) {}

void MidiPitchSource::processMidi (const juce::MidiBuffer& midi)
{
    blockStartPitch = currentPitch;
    blockStartConfidence = currentConfidence;
    numEvents = 0;

    for (const auto metadata : midi)
    {
        const auto message = parse (metadata.data, metadata.numBytes);

        switch (message.kind)
        {
            case NoteMessage::noteOn:     held[(size_t) message.note] = true; break;
            case NoteMessage::noteOff:    held[(size_t) message.note] = false; break;
            case NoteMessage::releaseAll: held.fill (false); break;
            case NoteMessage::other:      continue;
        }

        followHeldNotes();
        recordEvent (metadata.samplePosition);
    }
}

void MidiPitchSource::followHeldNotes() noexcept
{
    // The index is the note number, so the first true entry is the lowest held note; with 40 and
    // 45 held, releasing 40 moves the pitch to 45.
    const auto lowest = std::find (held.begin(), held.end(), true);

    if (lowest != held.end())
    {
        const auto note = (int) (lowest - held.begin());
        currentPitch = (float) juce::MidiMessage::getMidiNoteInHertz (note, 440.0);
        currentConfidence = 1.0f;
        noteHeld = true;
    }
    else
    {
        currentConfidence = 0.0f;
        noteHeld = false;
    }
}

void MidiPitchSource::recordEvent (int sampleOffset) noexcept
{
    // Only the last state at a given sample is ever visible, so events at the same sample share one
    // record; once the records are used up, the last one takes every later state.
    const auto sharesLastRecord = numEvents > 0 && events[(size_t) numEvents - 1].sampleOffset == sampleOffset;

    if (sharesLastRecord || numEvents == maxEventsPerBlock)
    {
        auto& last = events[(size_t) numEvents - 1];
        last.frequencyHz = currentPitch;
        last.confidence = currentConfidence;
        return;
    }

    events[(size_t) numEvents++] = { sampleOffset, currentPitch, currentConfidence };
}

void MidiPitchSource::retrievePitch (float* const*, size_t numSamples)
{
    const auto n = (int) std::min (numSamples, (size_t) output.getNumSamples());
    auto* pitch = output.getWritePointer (pitchChannel);
    auto* confidence = output.getWritePointer (confidenceChannel);

    auto p = blockStartPitch;
    auto c = blockStartConfidence;
    int position = 0;

    const auto fillUpTo = [&] (int end)
    {
        for (; position < end; ++position)
        {
            pitch[position] = p;
            confidence[position] = c;
        }
    };

    for (int e = 0; e < numEvents; ++e)
    {
        // An offset beyond the block is cut to n, so its state shows nowhere in this block; the
        // next block starts from currentPitch anyway.
        fillUpTo (juce::jlimit (0, n, events[(size_t) e].sampleOffset));
        p = events[(size_t) e].frequencyHz;
        c = events[(size_t) e].confidence;
    }

    fillUpTo (n);

    delayTrack (pitch, confidence, n);
}

void MidiPitchSource::delayTrack (float* pitch, float* confidence, int numSamples) noexcept
{
    const auto size = (int) trackHistory.size();
    for (int i = 0; i < numSamples; ++i)
    {
        trackHistory[(size_t) trackWrite] = { pitch[i], confidence[i] };
        // The write comes first, so a delay of 0 gives back the sample just stored. The delay is
        // below the ring size, so one wrap is enough: size 5, write 1 and delay 3 give -2, then 3.
        auto read = trackWrite - trackDelay;
        if (read < 0)
            read += size;
        trackWrite = trackWrite + 1 < size ? trackWrite + 1 : 0;

        pitch[i] = trackHistory[(size_t) read].pitch;
        confidence[i] = trackHistory[(size_t) read].confidence;
    }
}
