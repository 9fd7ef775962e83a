/*
 * Holds the table of instruments by family and makes the test phrases for them. A phrase is drawn
 * from a seeded generator that is handed through the helpers by reference, together with the
 * running time, so each line continues where the last one stopped. Pitched instruments get a
 * legato line and then a detached one; drum kits get evenly spaced hits.
 */
#include "InstrumentSet.h"

#include <algorithm>
#include <array>
#include <random>

namespace instruments
{
const std::vector<Family>& families()
{
    static const std::vector<Family> all {
        { "Bass guitar", "Bass Guitar - Round Sub", { { "fingered", 0, 33, 28, 55 }, { "picked", 0, 34, 28, 55 } } },
        { "Synth bass", "Synth Bass - Wide Floor", { { "synth bass 1", 0, 38, 28, 55 }, { "synth bass 2", 0, 39, 28, 55 } } },
        { "Cello, low strings", "Cello - Bowed Floor", { { "cello", 0, 42, 36, 60 }, { "contrabass", 0, 43, 28, 50 } } },
        { "Organ", "Organ - Pedal Floor", { { "reed organ", 0, 20, 36, 60 }, { "rock organ", 0, 18, 36, 60, true } } },
        { "808 sub", "Sub 808 - Long Boom", { { "sine", 8, 80, 28, 48 }, { "808 tom", 8, 118, 28, 48, true } } },
        { "Kick", "Kick - Deep Thump", { { "standard kit", 128, 0, 35, 36, true }, { "808 kit", 128, 25, 35, 36, true } }, true },
        { "Vocals", "Vocals - Chest Weight", { { "ooh voices", 0, 53, 43, 67 }, { "solo vox", 0, 85, 43, 67 } } },
    };
    return all;
}

namespace
{
// Draws steps until one lands inside the instrument's range. From 28 in a range of 28 to 55, -12
// gives 16 and is drawn again, while 7 gives 35 and is taken. The range must hold a note one
// listed step away, or the loop never ends.
int nextNote (int current, const Instrument& instrument, std::mt19937& random)
{
    static constexpr std::array<int, 14> steps { -12, -7, -5, -3, -2, -1, 1, 2, 3, 5, 7, 12, -4, 4 };
    std::uniform_int_distribution<size_t> pick (0, steps.size() - 1);
    for (;;)
    {
        const auto candidate = current + steps[pick (random)];
        if (candidate >= instrument.lowNote && candidate <= instrument.highNote && candidate != current)
            return candidate;
    }
}

// Leaves time at the start of the note that would follow. The order of the random draws is part of
// the result: changing it changes the phrase for a given seed.
void addLine (std::vector<PlayedNote>& notes, double& time, const Instrument& instrument, std::mt19937& random,
              int count, const std::array<double, 3>& lengths, double spacing)
{
    std::uniform_int_distribution<int> startNote (instrument.lowNote, instrument.highNote);
    std::uniform_int_distribution<int> velocity (60, 120);
    std::uniform_int_distribution<size_t> pickLength (0, lengths.size() - 1);

    auto note = startNote (random);
    for (int k = 0; k < count; ++k)
    {
        const auto length = lengths[pickLength (random)];
        notes.push_back ({ time, length, note, velocity (random) });
        time += spacing > 0.0 ? spacing : length; // legato: the next note starts at this one's note-off
        note = nextNote (note, instrument, random);
    }
}
} // namespace

// The same seed repeats the phrase with the same standard library; the distributions may differ
// between libraries.
std::vector<PlayedNote> phraseFor (const Instrument& instrument, unsigned seed)
{
    std::mt19937 random (seed);
    std::vector<PlayedNote> notes;
    auto time = 0.5;

    if (isDrumKit (instrument))
    {
        std::uniform_int_distribution<int> velocity (60, 127);
        for (int k = 0; k < 40; ++k, time += 0.4)
            notes.push_back ({ time, 0.1, k % 2 == 0 ? instrument.highNote : instrument.lowNote, velocity (random) });
        return notes;
    }

    addLine (notes, time, instrument, random, 60, { 0.25, 0.375, 0.5 }, 0.0);
    time += 1.0;
    // Starts are 0.3 s apart and notes at most 0.16 s long, so at least 0.14 s stays free between
    // them.
    addLine (notes, time, instrument, random, 60, { 0.1, 0.13, 0.16 }, 0.3);
    return notes;
}

// A drum hit's note length is ignored: it ends at the next start or after 0.3 s, whichever is
// first. Hits at 0.5 and 0.9 s end the first at 0.8 s. Needs notes in start order and a valid
// index.
double measuredEnd (const std::vector<PlayedNote>& notes, size_t index, bool drumHits)
{
    const auto& note = notes[index];
    if (! drumHits)
        return note.start + note.length;
    const auto next = index + 1 < notes.size() ? notes[index + 1].start : note.start + 0.3;
    return std::min (next, note.start + 0.3);
}
} // namespace instruments
