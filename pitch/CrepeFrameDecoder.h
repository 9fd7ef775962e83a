#pragma once

#include "pitch/PitchDecodingSettings.h"

#include <array>
#include <cstdint>

/** Turns the pitch model's stream of raw frames (frequency, confidence) into a stable estimate:
    drops the first confident frames after an onset, guards against single-frame octave jumps,
    follows the most likely path through the 360 pitch bins (Viterbi), waits for a new pitch to be
    confirmed, averages geometrically and optionally snaps to the nearest semitone.
    Audio thread only; nothing allocates. */
class CrepeFrameDecoder
{
public:
    static constexpr int numBins = 360;
    static constexpr int historyLength = 50;
    static constexpr int confirmationLength = 10;
    /** The path may move at most this many bins (240 cents) from one frame to the next. */
    static constexpr int maxTransition = 12;
    /** The model is fed 20 kHz audio while its bins belong to 16 kHz audio: its frequencies read 0.8 times the truth. */
    static constexpr float modelRateCorrection = 1.25f;
    static constexpr float minimumConfidence = 0.001f;
    static constexpr float confirmationTolerance = 0.01f;

    struct Estimate
    {
        float pitchHz = 0.0f;
        float confidence = 0.0f;
    };

    CrepeFrameDecoder() noexcept;

    /** Forgets the path, the guard, the confirmation and the average; the next two confident
        frames are dropped. Used at an onset after silence, on prepare and on reset. */
    void reset() noexcept;

    /** Clears the octave guard's pending jump count (the guard was switched off). */
    void clearOctaveGuardCount() noexcept { octaveCount = 0; }

    /** Decodes one raw frame of the model (frequency as the model reports it, before the rate correction). */
    Estimate decode (float frequencyHz, float confidence, const PitchDecodingSettings& settings) noexcept;

    /** Centre frequency of a bin in Hz (k = 0 about 31.7 Hz, k = 359 about 2006 Hz). */
    float getBinFrequency (int bin) const noexcept { return binFrequency[(std::size_t) bin]; }
    /** The nearest bin of a frequency, within 0 .. 359. */
    static int nearestBin (float frequencyHz) noexcept;
    /** The equal-tempered note (A4 = 440 Hz) nearest to a frequency. */
    static float snapToSemitone (float frequencyHz) noexcept;

    int getPathState() const noexcept { return previousState; }

    /** The path's next bin given the normalised state values: with no previous bin the most likely
        bin overall, else the most likely within maxTransition of it, weighted by the transition
        prior. Ties go to the lowest bin. */
    int choosePathState (const std::array<float, numBins>& pathState, int previous) const noexcept;

private:
    float guardOctave (float frequency) noexcept;
    float followPath (float frequency, float confidence) noexcept;
    float confirm (float frequency, int count) noexcept;
    float average (float frequency, int length) noexcept;

    std::array<float, numBins> binFrequency {};
    std::array<float, numBins> logPrior {};
    std::array<float, 2 * maxTransition + 1> transitionLog {};

    std::array<float, numBins> state {};
    std::array<float, numBins> observation {};
    std::array<float, numBins> candidate {};
    int previousState = -1;

    std::array<float, historyLength> history {};
    int historyIndex = 0;
    int historyFill = 0;

    std::array<float, confirmationLength> confirmationRing {};
    int confirmationIndex = 0;
    int confirmationFill = 0;
    float lastConfirmed = 0.0f;

    float octaveReference = 0.0f;
    int octaveCount = 0;
    int octavePendingKind = 0; // 0 none, 1 an octave down, 2 an octave up

    std::uint64_t framesSinceOnset = 0;
};
