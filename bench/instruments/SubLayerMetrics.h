#pragma once

#include "InstrumentSet.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace instruments
{
/** What the measurement counts, added up over notes, instruments and families. */
struct Figures
{
    int notes = 0;
    int frames = 0;        // 5 ms frames from 60 ms into a note until its end
    int framesOnTarget = 0;
    int framesOctaveOff = 0;
    int missedNotes = 0;   // no 20 ms on target before the note ended
    std::vector<double> arrivalsMs;
    std::vector<juce::String> noteLines; // one line per note, when asked for
    double subSquares = 0.0, drySquares = 0.0;
    int clicks = 0;

    void add (const Figures& other);
    double onTargetPercent() const { return frames > 0 ? 100.0 * framesOnTarget / frames : 0.0; }
    double octavePercent() const { return frames > 0 ? 100.0 * framesOctaveOff / frames : 0.0; }
    double medianArrivalMs() const;
    double levelDb() const; // sub against the dry input over the counted frames
};

struct Measurement
{
    static constexpr double frameSeconds = 0.005;
    static constexpr double settleSeconds = 0.06;  // frames count from here into a note
    static constexpr double holdSeconds = 0.02;    // arrival: on target for this long
    static constexpr double centsTolerance = 50.0;
    static constexpr double floorDb = -20.0;       // a frame this far under the loud frames (each against its note's input) has no sub
};

/** The sub (already lined up with the input) against the played notes, read per 5 ms frame by the
    same classical YIN tracker as the dry input (a window of 46 ms or two target periods, whichever
    is longer): on target within 50 cents and no more than 20 dB under the render's loud frames (each
    level taken against its note's input level); an octave off within 100 cents of twice or half the
    target. targetsHz holds one target per note (0 skips the note). Clicks are counted over the
    whole sub. */
Figures measureSub (const std::vector<float>& sub, const std::vector<float>& dry, const std::vector<PlayedNote>& notes,
                    const std::vector<double>& targetsHz, double sampleRate, bool drumHits, bool withNoteLines = false);

/** The same frames on the dry input, read by a classical YIN tracker against the played note: the
    reference for what the input allows. */
Figures measureDryWithYin (const std::vector<float>& dry, const std::vector<PlayedNote>& notes, const std::vector<double>& targetsHz,
                           double sampleRate, bool drumHits, bool withNoteLines = false);

/** The pitch of each drum hit, read by YIN on the dry hit (median of its first 150 ms); 0 when none. */
std::vector<double> measuredHitPitches (const std::vector<float>& dry, const std::vector<PlayedNote>& notes, double sampleRate);

/** Sudden steps in the sub: second differences ten times above their surroundings and above -40 dBFS,
    one per 20 ms. */
int countClicks (const std::vector<float>& sub, double sampleRate);
} // namespace instruments
