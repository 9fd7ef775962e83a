#include "processor/MidiSlicer.h"

namespace vandrelith
{
void MidiSlicer::prepare (int capacityBytes)
{
    capacity = juce::jmax (0, capacityBytes);
    events.clear();
    events.ensureSize ((size_t) capacity);
}

void MidiSlicer::begin (const juce::MidiBuffer& source, int numSamples) noexcept
{
    next = source.cbegin();
    end = source.cend();
    totalSamples = numSamples;
}

int MidiSlicer::positionOf (const juce::MidiMessageMetadata& event, int start, int maxLength) const noexcept
{
    const auto position = juce::jmax (0, event.samplePosition - start);
    if (position < maxLength)
        return position;
    return start + maxLength >= totalSamples ? maxLength - 1 : maxLength;
}

int MidiSlicer::bytesAt (int position, int start, int maxLength) const noexcept
{
    auto bytes = 0;
    for (auto event = next; event != end && positionOf (*event, start, maxLength) == position; ++event)
        if (storedSize ((*event).numBytes) <= capacity)
            bytes += storedSize ((*event).numBytes);
    return bytes;
}

int MidiSlicer::fill (int start, int maxLength) noexcept
{
    events.clear();
    auto used = 0;

    while (next != end)
    {
        const auto position = positionOf (*next, start, maxLength);
        if (position >= maxLength)
            break;

        // A sample's events stay together, so the piece ends before a sample whose events don't fit;
        // only on the piece's first sample, where that cannot help, do they come in batches.
        const auto wholeSample = used + bytesAt (position, start, maxLength) <= capacity;
        if (! wholeSample && position > 0)
            return position;

        for (; next != end && positionOf (*next, start, maxLength) == position; ++next)
        {
            const auto event = *next;
            const auto size = storedSize (event.numBytes);
            if (size > capacity)
                continue; // could never be passed on without growing the buffer

            if (used + size > capacity)
                return 0;

            // Cannot allocate: the reserve holds every event counted so far.
            events.addEvent (event.data, event.numBytes, position);
            used += size;
        }
    }

    return maxLength;
}
} // namespace vandrelith
