#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vandrelith
{
/** Hands a host block's MIDI to the pieces the block is processed in, re-timed to each piece, in a
    buffer reserved once in prepare, so the audio thread never grows it. When a sample's events would
    overflow the reserve the piece ends before that sample; when they alone overflow it, they come in
    several batches that take no audio (fill returns 0). No event is dropped or moved to another
    sample, so no note can stick; only a message longer than the whole reserve (system-exclusive
    data, which nothing in the plug-in reads) is left out. */
class MidiSlicer
{
public:
    /** Reserves the slice buffer; never on the audio thread. */
    void prepare (int capacityBytes);

    /** Starts on a host block of totalSamples samples; the source must outlive the calls to fill. */
    void begin (const juce::MidiBuffer& source, int totalSamples) noexcept;

    /** Fills the slice with the block's next events that fall before start + maxLength, re-timed so
        that start is sample 0, and returns how many samples the piece may span: maxLength, fewer
        when the reserve filled up, or 0 when the slice holds events of sample start only and more of
        that sample wait (process them without audio, then call again). Events stamped before the
        block count at its first sample, events stamped past its end at its last sample. */
    int fill (int start, int maxLength) noexcept;

    juce::MidiBuffer& slice() noexcept { return events; }

    /** Storage a message of this many bytes takes in a juce::MidiBuffer: a 32-bit position and a
        16-bit size go before the message itself. */
    static constexpr int storedSize (int messageBytes) noexcept
    {
        return messageBytes + (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    }

private:
    /** Where an event falls in the piece; maxLength when it belongs to a later piece. */
    int positionOf (const juce::MidiMessageMetadata& event, int start, int maxLength) const noexcept;
    /** Storage the events still waiting on this sample of the piece need. */
    int bytesAt (int position, int start, int maxLength) const noexcept;

    juce::MidiBuffer events;
    int capacity = 0;
    int totalSamples = 0;
    juce::MidiBufferIterator next, end;
};
} // namespace vandrelith
