/*
 * Cleans up the network's raw pitch track one frame at a time. decode() passes each frequency
 * through an octave guard, a Viterbi-style path over pitch bins, a confirmation ring, a moving
 * average and a semitone snap, each working on the result of the one before and each switched by
 * the settings. The stages keep their memory in the members between calls, so frames must arrive
 * in time order, and reset() forgets the past before an unrelated stretch of audio.
 */
#include "pitch/CrepeFrameDecoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// The published bin map: bin k sits 20 k + 1997.38 cents above 10 Hz (in single precision).
constexpr float centsPerBin = 19.999998092651367f;
constexpr float firstBinCents = 1997.37939453125f;

// NaN fails the first comparison, so it is refused along with zero, negatives and infinity.
bool isPositiveFinite (float x) noexcept { return x > 0.0f && std::isfinite (x); }
} // namespace

CrepeFrameDecoder::CrepeFrameDecoder() noexcept
{
    for (int k = 0; k < numBins; ++k)
    {
        // Bin 0 lands near 31.7 Hz, and 60 bins further up is one octave, near 63.4 Hz.
        const auto cents = centsPerBin * (float) k + firstBinCents;
        const auto hz = 10.0f * std::exp2 (cents / 1200.0f);
        binFrequency[(std::size_t) k] = std::isfinite (cents) && std::isfinite (hz) ? hz : 0.0f;
    }

    // A uniform start favours no bin, so the first observation alone decides the first path state.
    logPrior.fill (std::log (1.0f / (float) numBins));

    // A triangular weight around a jump of zero bins. One bin inside the edge its log is about 0;
    // at the edge only the small constant is left, about -13.8, which keeps the log finite.
    for (int d = -maxTransition; d <= maxTransition; ++d)
        transitionLog[(std::size_t) (d + maxTransition)] = std::log ((float) std::max (0, maxTransition - std::abs (d)) + 0.000001f);

    reset();
}

void CrepeFrameDecoder::reset() noexcept
{
    state = logPrior;
    // -1 means there is no path yet, so choosePathState() searches all bins instead of the
    // neighbourhood of an old one.
    previousState = -1;

    history.fill (0.0f);
    historyIndex = historyFill = 0;

    confirmationRing.fill (0.0f);
    confirmationIndex = confirmationFill = 0;
    lastConfirmed = 0.0f;

    octaveReference = 0.0f;
    octaveCount = octavePendingKind = 0;

    framesSinceOnset = 0;
}

// The inverse of the table built in the constructor. 440 Hz gives position 227.7, so bin 228
// (about 441.5 Hz). Clamping before the cast sends frequencies outside the table to its end bins.
int CrepeFrameDecoder::nearestBin (float frequencyHz) noexcept
{
    const auto position = (1200.0f * std::log2 (frequencyHz / 10.0f) - firstBinCents) / centsPerBin;
    return (int) std::clamp (std::round (position), 0.0f, (float) (numBins - 1));
}

// Rounds in note numbers, where 69 is 440 Hz: 450 Hz is note 69.39 and becomes 440 Hz, 455 Hz is
// note 69.58 and becomes about 466.2 Hz.
float CrepeFrameDecoder::snapToSemitone (float frequencyHz) noexcept
{
    const auto note = std::round (12.0f * std::log2 (frequencyHz / 440.0f) + 69.0f);
    return 440.0f * std::exp2 ((note - 69.0f) / 12.0f);
}

CrepeFrameDecoder::Estimate CrepeFrameDecoder::decode (float f, float k, const PitchDecodingSettings& settings) noexcept
{
    if (std::isnan (f) || std::isnan (k))
        f = k = 0.0f;

    // The first confident frames after an onset still see the old note in their window.
    if (k > 0.0f && framesSinceOnset <= 1)
    {
        // Only frames with confidence above zero count, so silence does not use up the two blanked
        // frames. A blanked frame still runs through the stages below, where the path can hold its
        // last bin.
        ++framesSinceOnset;
        f = k = 0.0f;
    }

    f *= modelRateCorrection;

    auto g = settings.octaveGuardOn && isPositiveFinite (f) ? guardOctave (f) : f;

    if (settings.viterbiOn)
        g = followPath (g, k);

    // The cap keeps the look-back within the ring. A zero from a path that has not started is not
    // recorded.
    if (settings.confirmationCount > 0 && isPositiveFinite (g))
        g = confirm (g, std::min (settings.confirmationCount, confirmationLength));

    // Judged by this frame's own f and k, not by g: a pitch merely held by an earlier stage would
    // otherwise fill the average with repeats.
    if (k >= minimumConfidence && isPositiveFinite (f) && settings.smoothingLength >= 2)
        g = average (g, std::min (settings.smoothingLength, historyLength));

    // Comes last because averaging after it would pull the result off the semitone again.
    if (settings.chromaticSnap && isPositiveFinite (g))
        g = snapToSemitone (g);

    return { g, k };
}

// Holds back a jump to about half (kind 1) or double (kind 2) the reference for one frame. From
// 220 Hz, a first 440 Hz frame returns 220 and a second one returns 440. Other intervals pass at
// once and become the new reference.
float CrepeFrameDecoder::guardOctave (float f) noexcept
{
    if (octaveReference <= 0.0f)
    {
        octaveReference = f;
        return f;
    }

    const auto ratio = f / octaveReference;
    const auto kind = (ratio >= 0.48f && ratio <= 0.52f) ? 1 : (ratio >= 1.96f && ratio <= 2.04f) ? 2 : 0;

    if (kind == 0)
    {
        octaveReference = f;
        octaveCount = octavePendingKind = 0;
        return f;
    }

    if (kind == octavePendingKind)
    {
        const auto seenBefore = octaveCount > 0;
        ++octaveCount;

        // The same jump on the second frame in a row is real, not a one-frame octave error.
        if (seenBefore)
        {
            octaveReference = f;
            octaveCount = octavePendingKind = 0;
            return f;
        }

        return octaveReference;
    }

    // A first jump, or one in the other direction than the pending one, starts the count anew.
    octavePendingKind = kind;
    octaveCount = 1;
    return octaveReference;
}

// Runs one forward step of a Viterbi search and returns the centre frequency of the chosen bin.
// Without a usable pitch the state stays untouched and the last bin is held, or 0 is returned
// before any path exists.
float CrepeFrameDecoder::followPath (float g, float k) noexcept
{
    if (k < minimumConfidence || ! (g > 0.0f) || std::isinf (g))
        return previousState >= 0 && previousState < numBins ? binFrequency[(std::size_t) previousState] : 0.0f;

    const auto observed = nearestBin (g);
    const auto weight = std::clamp (k, 0.0f, 1.0f);
    // Lower confidence widens the bell around the observed bin: sigma is 4 bins at k = 1 and 6 at
    // k = 0.5.
    const auto sigma = std::max (1.0f, 4.0f * (2.0f - weight));
    const auto denominator = 2.0f * sigma * sigma + 0.000001f;

    auto observationMax = -std::numeric_limits<float>::infinity();
    for (int j = 0; j < numBins; ++j)
    {
        const auto distance = (float) (j - observed);
        observation[(std::size_t) j] = -(distance * distance) / denominator;
        observationMax = std::max (observationMax, observation[(std::size_t) j]);
    }

    for (int j = 0; j < numBins; ++j)
    {
        auto best = -std::numeric_limits<float>::infinity();
        const auto from = std::max (0, j - maxTransition);
        const auto to = std::min (numBins - 1, j + maxTransition);

        for (int i = from; i <= to; ++i)
            best = std::max (best, state[(std::size_t) i] + transitionLog[(std::size_t) (i - j + maxTransition)]);

        // Confidence also scales the observation's pull against the path's past. At k = 1, a bin 4
        // away from the observed one loses 2 * 16 / 32 = 1.
        candidate[(std::size_t) j] = best + 2.0f * weight * (observation[(std::size_t) j] - observationMax);
    }

    state = candidate;

    // Taking out the peak first makes the largest term exp (0) = 1, so the sum cannot underflow to
    // zero. Without this normalisation the log scores would drift further with each frame.
    const auto peak = *std::max_element (state.begin(), state.end());
    auto sum = 0.0f;
    for (const auto value : state)
        sum += std::exp (value - peak);

    if (sum > 0.0f)
    {
        const auto logNorm = peak + std::log (sum);
        for (auto& value : state)
            value -= logNorm;
    }

    previousState = choosePathState (state, previousState);
    return binFrequency[(std::size_t) previousState];
}

// Picks the best bin within maxTransition of the previous one, which limits how far the output can
// move in one frame even if the global peak lies elsewhere. The range includes previous itself, so
// it is never empty.
int CrepeFrameDecoder::choosePathState (const std::array<float, numBins>& pathState, int previous) const noexcept
{
    if (previous < 0 || previous >= numBins)
        return (int) std::distance (pathState.begin(), std::max_element (pathState.begin(), pathState.end()));

    auto best = -std::numeric_limits<float>::infinity();
    auto choice = -1;
    const auto from = std::max (0, previous - maxTransition);
    const auto to = std::min (numBins - 1, previous + maxTransition);

    // Ascending with a strict comparison: the lowest index wins a tie.
    for (int i = from; i <= to; ++i)
    {
        const auto score = transitionLog[(std::size_t) (i - previous + maxTransition)] + pathState[(std::size_t) i];
        if (choice < 0 || score > best)
        {
            best = score;
            choice = i;
        }
    }

    return choice;
}

// Lets g through only when the last count recorded pitches, g included, agree with it within the
// tolerance. Until then the last confirmed pitch is repeated, or g itself if nothing was confirmed
// yet.
float CrepeFrameDecoder::confirm (float g, int count) noexcept
{
    confirmationRing[(std::size_t) confirmationIndex] = g;
    confirmationIndex = (confirmationIndex + 1) % confirmationLength;
    confirmationFill = std::min (confirmationFill + 1, confirmationLength);

    const auto fallBack = [this, g] { return lastConfirmed > 0.0f ? lastConfirmed : g; };

    if (confirmationFill < count)
        return fallBack();

    for (int n = 1; n <= count; ++n)
    {
        // The index already points at the next slot to write, so n = 1 is the entry just stored.
        const auto entry = confirmationRing[(std::size_t) ((confirmationIndex - n + confirmationLength) % confirmationLength)];
        if (! (std::abs (entry / g - 1.0f) <= confirmationTolerance))
            return fallBack();
    }

    lastConfirmed = g;
    return g;
}

float CrepeFrameDecoder::average (float g, int length) noexcept
{
    historyIndex = (historyIndex + 1) % historyLength;
    // Averaging logs gives the geometric mean, which is even in musical terms: 200 and 800 Hz
    // average to 400, not 500. A stored 0 marks a frame without pitch and is skipped below.
    history[(std::size_t) historyIndex] = g > 0.0f ? std::log2 (g) : 0.0f;
    historyFill = std::min (historyFill + 1, historyLength);

    auto sum = 0.0f;
    int count = 0;

    for (int n = 0; n < std::min (length, historyFill); ++n)
    {
        // Here the index moves before the write, so n = 0 is the newest entry, unlike in
        // confirm().
        const auto value = history[(std::size_t) ((historyIndex - n + historyLength) % historyLength)];
        if (value > 0.0f)
        {
            sum += value;
            ++count;
        }
    }

    return count > 0 ? std::exp2 (sum / (float) count) : g;
}
