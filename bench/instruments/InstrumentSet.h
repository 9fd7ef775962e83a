#pragma once

#include <cstddef>
#include <vector>

/** The recorded instruments the sub layer is judged on: General MIDI sounds of the system's sound
    font, grouped in families, each family with the factory preset made for it, and the phrases
    they play (so the notes are known exactly). */
namespace instruments
{
struct PlayedNote
{
    double start = 0.0;  // seconds
    double length = 0.0; // seconds until the note-off
    int note = 0;
    int velocity = 100;
};

struct Instrument
{
    const char* name;
    int bank;    // 128: a drum kit on MIDI channel 10
    int program;
    int lowNote, highNote; // for a drum kit, the two notes it alternates
    /** The sound's pitch is not the note's (drums, a gliding 808): the target is measured on the dry note. */
    bool measuredPitch = false;
};

struct Family
{
    const char* name;
    const char* presetName; // the factory preset tuned for it
    std::vector<Instrument> instruments;
    /** Drum hits: measured until the next hit (300 ms at most), and MIDI notes mean no pitch. */
    bool drumHits = false;
};

const std::vector<Family>& families();

/** A legato line and a staccato line over the instrument's range (a seeded walk of steps and leaps,
    no repeated notes, velocities 60 to 120), or a train of hits for a drum kit. */
std::vector<PlayedNote> phraseFor (const Instrument& instrument, unsigned seed);

/** The time after a note's start that counts as the note, for the measurement: until its note-off,
    for a drum hit until the next hit or 300 ms. */
double measuredEnd (const std::vector<PlayedNote>& notes, std::size_t index, bool drumHits);

inline bool isDrumKit (const Instrument& instrument) { return instrument.bank == 128; }
} // namespace instruments
