/*
 * Estimates from a mono stream whether several pitches sound at once, and publishes a smoothed
 * score and an on/off flag to the bridge. Samples go into a ring; after every hopSize of them the
 * last fftSize are windowed and transformed, and their spectral peaks are tested against harmonic
 * series. Evidence for a second series comes from two sides: peaks the tracked pitch cannot
 * explain, and a rival among the sub-harmonics of all peaks. Spectra that one series explains well
 * are scaled down and capped. The result is only a target, which the score approaches hop by hop
 * and the flag follows with a delay. prepare sets the sample rate and fills the window, so it
 * comes before process.
 */
#include "pitch/PolyphonyDetector.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::dsp::analysis
{
namespace
{
// A fundamental has to lie in 35 to 420 Hz, while peaks and harmonics are read up to 900 Hz. High
// bases therefore have few harmonics to match: 420 Hz has two, 300 Hz three.
constexpr float lowestBase = 35.0f;
constexpr float highestBase = 420.0f;
constexpr float topFrequency = 900.0f;
constexpr int maxHarmonic = 12;
constexpr float usePitchConfidence = 0.45f;

bool isBase (float hz) noexcept { return hz >= lowestBase && hz <= highestBase; }

// Unsigned distance in cents; both arguments must be above zero.
float cents (float a, float b) noexcept { return std::abs (1200.0f * std::log2 (a / b)); }

// True within 45 cents of one or more whole octaves. Near-unison rounds to zero octaves and gives
// false, so 100 and 200 Hz are related but 100 and 101 Hz are not.
bool octaveRelated (float a, float b) noexcept
{
    const auto octaves = std::abs (std::log2 (a / b));
    const auto nearest = std::round (octaves);
    return nearest >= 1.0f && std::abs (octaves - nearest) * 1200.0f <= 45.0f;
}

// Accepts ratios near 2 to 8 in either order. 300 against 100 Hz passes; a fifth such as 150
// against 100 Hz rounds to 2, lies about 498 cents away and fails.
bool integerRelated (float a, float b) noexcept
{
    const auto ratio = std::max (a, b) / std::min (a, b);
    const auto nearest = std::round (ratio);
    return nearest >= 2.0f && nearest <= 8.0f && cents (ratio, nearest) <= 45.0f;
}

bool harmonicallyRelated (float a, float b) noexcept { return octaveRelated (a, b) || integerRelated (a, b); }

float clamp01 (float x) noexcept { return std::clamp (x, 0.0f, 1.0f); }

/** Sub-harmonic groups: frequencies within 28 cents of a group's frequency join it (the frequency
    becomes the mean of the two); fixed capacity, no allocation. */
struct Clusters
{
    std::array<float, PolyphonyDetector::maxCandidates> frequency {};
    std::array<bool, PolyphonyDetector::maxCandidates> related {};
    int size = 0;

    void add (float hz, bool isRelated) noexcept
    {
        for (int i = 0; i < size; ++i)
        {
            // The first group in range takes the frequency, not the nearest one, so the result
            // depends on the order of the calls.
            if (cents (hz, frequency[(size_t) i]) <= 28.0f)
            {
                frequency[(size_t) i] = 0.5f * (frequency[(size_t) i] + hz);
                // A group counts as related only while every member is; one unrelated member
                // clears it for good.
                related[(size_t) i] = related[(size_t) i] && isRelated;
                return;
            }
        }

        // Once all slots are taken, a frequency that fits no group is dropped.
        if (size < PolyphonyDetector::maxCandidates)
        {
            frequency[(size_t) size] = hz;
            related[(size_t) size] = isRelated;
            ++size;
        }
    }
};

/** The four bases a frequency may be the fundamental of: f/4, f/2, f and 2f. */
constexpr std::array<float, 4> baseFactors { 0.25f, 0.5f, 1.0f, 2.0f };
} // namespace

//==============================================================================
void PolyphonyDetector::PeakList::add (Peak peak) noexcept
{
    // When the list is full, a new peak replaces the weakest one and only if it is louder. That
    // breaks the frequency order and leaves log2Frequency untouched, so rawScore sorts and fills
    // the logarithms afterwards.
    auto slot = size;

    if (size == maxPeaks)
    {
        slot = 0;
        for (int i = 1; i < size; ++i)
            if (peaks[(size_t) i].amplitude < peaks[(size_t) slot].amplitude)
                slot = i;

        if (peak.amplitude <= peaks[(size_t) slot].amplitude)
            return;
    }
    else
    {
        ++size;
    }

    peaks[(size_t) slot] = peak;
}

PolyphonyDetector::PolyphonyDetector (AudioDataBridge& dataBridge) : bridge (dataBridge) {}

// Rounds inwards so that both end bins lie within 40 to 900 Hz, then clamps to keep the DC and
// Nyquist bins out.
std::pair<int, int> PolyphonyDetector::binRange (double fs) noexcept
{
    const auto lo = (int) std::ceil (40.0 * fftSize / fs);
    const auto hi = (int) std::floor ((double) topFrequency * fftSize / fs);
    return { std::clamp (lo, 1, fftSize / 2 - 1), std::clamp (hi, 1, fftSize / 2 - 1) };
}

void PolyphonyDetector::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;

    for (size_t i = 0; i < window.size(); ++i)
        window[i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (fftSize - 1));

    // Comes after the sample rate is set, because reset derives timeBelow from it.
    reset();
}

void PolyphonyDetector::reset() noexcept
{
    ring.fill (0.0f);
    fftBuffer.fill (0.0f);
    writeIndex = 0;
    // A full hop passes before the first analysis, which still sees zeros wherever the ring has
    // not been filled.
    hopCountdown = hopSize;
    score = level = transientHold = timeAbove = 0.0f;
    flag = false;
    lastPitch = lastConfidence = 0.0f;
    timeBelow = (float) (hopSize / sampleRate);
    bridge.polyphonyScore.store (0.0f, std::memory_order_relaxed);
    bridge.polyphonic.store (false, std::memory_order_relaxed);
}

// The pitch and confidence hold for every hop that completes within this block. A pitch outside
// the base range keeps the old lastPitch but zeroes its confidence, which switches off all
// pitch-guided steps.
void PolyphonyDetector::process (const float* mono, int numSamples, float pitchHz, float confidence) noexcept
{
    if (isBase (pitchHz))
    {
        lastPitch = pitchHz;
        lastConfidence = clamp01 (confidence);
    }
    else
    {
        lastConfidence = 0.0f;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        ring[(size_t) writeIndex] = mono[i];
        writeIndex = (writeIndex + 1) % fftSize;

        if (--hopCountdown <= 0)
        {
            analyse();
            hopCountdown = hopSize;
        }
    }
}

//==============================================================================
void PolyphonyDetector::analyse() noexcept
{
    const auto hop = (float) (hopSize / sampleRate);
    double sumOfSquares = 0.0;

    for (int j = 0; j < fftSize; ++j)
    {
        // writeIndex points at the oldest sample, so reading from there puts the ring in time
        // order.
        const auto x = ring[(size_t) ((writeIndex + j) % fftSize)];
        sumOfSquares += (double) x * x;
        fftBuffer[(size_t) j] = x * window[(size_t) j];
    }

    // The transform works in place on twice fftSize values, so the upper half is cleared of what
    // the previous hop left.
    std::fill (fftBuffer.begin() + fftSize, fftBuffer.end(), 0.0f);
    const auto rms = (float) std::sqrt (sumOfSquares / fftSize);

    // A strike makes any spectrum look busy for a moment: its targets are damped for 0.18 s.
    if (level > 0.0016f && rms > 0.0064f && rms > 1.8f * level)
        transientHold = 0.18f;

    // Updated after the strike test, which needs the level from before this hop. The level rises
    // at once and falls by at most 6 % per hop; with a level of 0.01, an rms of 0.02 exceeds 0.018
    // and counts as a strike.
    level = level > 0.0f ? std::max (0.94f * level, rms) : rms;
    transientHold = std::max (0.0f, transientHold - hop);

    // Below an rms of 0.004 the transform is skipped and the score decays towards zero.
    moveScoreTowards (rms < 0.004f ? 0.0f : rawScore());
}

// Rises faster than it falls: from 0 towards a steady target of 1 the score goes 0.22, 0.39, 0.53,
// 0.63 and so passes 0.55 on the fourth hop. Between 0.32 and 0.55 neither timer moves, so time
// gathered on one side survives until the score reaches the other. The flag changes after 0.75 s
// gathered.
void PolyphonyDetector::moveScoreTowards (float target) noexcept
{
    const auto hop = (float) (hopSize / sampleRate);
    score += (target - score) * (target > score ? 0.22f : 0.08f);

    if (score >= 0.55f)
    {
        timeAbove += hop;
        timeBelow = 0.0f;
    }
    else if (score <= 0.32f)
    {
        timeBelow += hop;
        timeAbove = 0.0f;
    }

    if (! flag && timeAbove >= 0.75f)
        flag = true;
    else if (flag && timeBelow >= 0.75f)
        flag = false;

    bridge.polyphonyScore.store (score, std::memory_order_relaxed);
    bridge.polyphonic.store (flag, std::memory_order_relaxed);
}

// Sums, over the harmonics up to 900 Hz, the best matching peak's amplitude, weighted by 1/sqrt(h)
// and by closeness. An amplitude of 1 at the fourth harmonic, 17.5 cents off in a 35 cent window,
// adds 0.5 * 0.5 = 0.25. Neighbouring harmonics up to the twelfth are at least 150 cents apart, so
// even a 70 cent window counts a peak once. Needs log2Frequency filled.
PolyphonyDetector::HarmonicFit PolyphonyDetector::harmonicFit (float frequency, const PeakList& peaks, float windowCents) noexcept
{
    HarmonicFit fit;
    const auto log2Base = std::log2 (frequency);

    for (int h = 1; h <= maxHarmonic && (float) h * frequency <= topFrequency; ++h)
    {
        const auto log2Harmonic = log2Base + std::log2 ((float) h);
        const auto weight = 1.0f / std::sqrt ((float) h);
        float best = 0.0f;

        for (int p = 0; p < peaks.size; ++p)
        {
            const auto distance = std::abs (peaks.log2Frequency[(size_t) p] - log2Harmonic) * 1200.0f;

            if (distance < windowCents)
                best = std::max (best, peaks.peaks[(size_t) p].amplitude * weight * (1.0f - distance / windowCents));
        }

        fit.score += best;
        fit.hits += best > 0.0f ? 1 : 0;
    }

    return fit;
}

// Looks for a second fundamental in what the tracked pitch leaves over, and returns 0 when the
// pitch is not trusted or no such fundamental fits. Peaks must arrive sorted by frequency with
// their logarithms filled.
float PolyphonyDetector::pitchGuidedResidue (const PeakList& peaks) const noexcept
{
    const auto f0 = lastPitch;

    if (! isBase (f0) || lastConfidence < usePitchConfidence)
        return 0.0f;

    PeakList residual;
    float sumAmplitude = 0.0f, sumUnexplained = 0.0f, largestAmplitude = 0.0f, largestUnexplained = 0.0f;
    int unexplainedCount = 0;

    for (int p = 0; p < peaks.size; ++p)
    {
        const auto& peak = peaks.peaks[(size_t) p];
        float explained = 0.0f;

        for (const auto factor : baseFactors)
        {
            const auto base = f0 * factor;

            if (factor != 1.0f && ! isBase (base))
                continue;

            for (int n = 1; n <= 18 && (float) n * base <= topFrequency; ++n)
            {
                // Closeness falls linearly to zero at 45 cents; a peak 22.5 cents off is half
                // explained.
                const auto distance = cents (peak.frequency, (float) n * base);
                if (distance < 45.0f)
                    explained = std::max (explained, 1.0f - distance / 45.0f);
            }
        }

        const auto unexplained = (1.0f - explained) * peak.amplitude;
        largestAmplitude = std::max (largestAmplitude, peak.amplitude);

        // Amounts to less than 0.3 explained, or more than 31.5 cents from every harmonic tried.
        if (unexplained > 0.7f * peak.amplitude)
        {
            ++unexplainedCount;
            largestUnexplained = std::max (largestUnexplained, unexplained);

            // largestAmplitude is a running maximum over ascending frequency, so each peak is
            // measured against the loudest one up to and including itself.
            if (peak.amplitude >= 0.09f * largestAmplitude && residual.size < maxPeaks)
            {
                residual.peaks[(size_t) residual.size] = { peak.frequency, unexplained };
                residual.log2Frequency[(size_t) residual.size] = peaks.log2Frequency[(size_t) p];
                ++residual.size;
            }
        }

        sumAmplitude += peak.amplitude;
        sumUnexplained += unexplained;
    }

    // The amplitude checks also guard the divisions below.
    if (sumAmplitude <= 1.0e-8f || largestAmplitude <= 1.0e-8f
        || (unexplainedCount < 2 && largestUnexplained / largestAmplitude < 0.315f)
        || residual.size < 3)
        return 0.0f;

    Clusters clusters;

    for (int q = 0; q < residual.size; ++q)
    {
        for (int k = 1; k <= 8; ++k)
        {
            const auto candidate = residual.peaks[(size_t) q].frequency / (float) k;

            // Candidates within 85 cents of the tracked pitch are left out, or it could become its
            // own rival.
            if (isBase (candidate) && cents (candidate, f0) >= 85.0f)
                clusters.add (candidate, harmonicallyRelated (candidate, f0));
        }
    }

    int winner = -1;
    HarmonicFit winnerFit;

    for (int i = 0; i < clusters.size; ++i)
    {
        const auto fit = harmonicFit (clusters.frequency[(size_t) i], residual, 35.0f);

        if (winner < 0 || fit.score > winnerFit.score)
        {
            winner = i;
            winnerFit = fit;
        }
    }

    // A winner harmonically related to the tracked pitch may just be its overtones, so it needs a
    // larger share of the total amplitude.
    if (winner < 0 || winnerFit.hits < 3
        || winnerFit.score / sumAmplitude < (clusters.related[(size_t) winner] ? 0.26f : 0.14f))
        return 0.0f;

    // With 45 % of the amplitude unexplained and a largest unexplained peak at 0.3 of the loudest,
    // both terms are 0.5 and so is the result.
    return clamp01 (0.65f * clamp01 ((sumUnexplained / sumAmplitude - 0.28f) / 0.34f)
                    + 0.35f * clamp01 ((largestUnexplained / largestAmplitude - 0.18f) / 0.24f));
}

// Turns the windowed hop in fftBuffer into a target from 0 to 1, overwriting the buffer. Fewer
// than three peaks give 0, so two pure tones alone do not register.
float PolyphonyDetector::rawScore() noexcept
{
    fft.performFrequencyOnlyForwardTransform (fftBuffer.data());

    const auto [lo, hi] = binRange (sampleRate);
    const auto* magnitude = fftBuffer.data();

    float largest = 0.0f;
    for (int bin = lo; bin <= hi; ++bin)
        largest = std::max (largest, magnitude[bin]);

    if (largest <= 1.0e-8f)
        return 0.0f;

    PeakList peaks;
    const auto binHz = (float) (sampleRate / fftSize);

    for (int bin = lo + 1; bin <= hi - 1; ++bin)
    {
        const auto c = magnitude[bin], l = magnitude[bin - 1], r = magnitude[bin + 1];

        // Keeps strict local maxima of at least 6 % of the largest magnitude; the end bins serve
        // only as neighbours.
        if (c < 0.06f * largest || c <= l || c <= r)
            continue;

        // A parabola through three bins refines the peak: l = 0.5, c = 1, r = 0.7 give an offset
        // of 0.125 bin and an amplitude of about 1.006.
        const auto curvature = l - 2.0f * c + r;
        const auto offset = std::abs (curvature) > 1.0e-8f ? std::clamp (0.5f * (l - r) / curvature, -0.5f, 0.5f) : 0.0f;
        peaks.add ({ ((float) bin + offset) * binHz, std::max (0.0f, c - 0.25f * (l - r) * offset) });
    }

    if (peaks.size < 3)
        return 0.0f;

    std::sort (peaks.peaks.begin(), peaks.peaks.begin() + peaks.size,
               [] (const Peak& a, const Peak& b) { return a.frequency < b.frequency; });

    float totalAmplitude = 0.0f;
    for (int p = 0; p < peaks.size; ++p)
    {
        totalAmplitude += peaks.peaks[(size_t) p].amplitude;
        // Filled after the sort so that each logarithm shares its peak's index.
        peaks.log2Frequency[(size_t) p] = std::log2 (peaks.peaks[(size_t) p].frequency);
    }

    const auto residue = pitchGuidedResidue (peaks);

    // Every sub-harmonic of every peak is a candidate fundamental.
    Clusters groups;
    for (int p = 0; p < peaks.size; ++p)
        for (int k = 1; k <= 8; ++k)
            if (const auto candidate = peaks.peaks[(size_t) p].frequency / (float) k; isBase (candidate))
                groups.add (candidate, false);

    // One group has no rival, so only the pitch-guided residue can speak.
    if (groups.size < 2 || totalAmplitude <= 1.0e-8f)
        return clamp01 (residue);

    std::array<Candidate, maxCandidates> candidates {};
    for (int i = 0; i < groups.size; ++i)
    {
        const auto fit = harmonicFit (groups.frequency[(size_t) i], peaks, 35.0f);
        candidates[(size_t) i] = { groups.frequency[(size_t) i], fit.score / totalAmplitude, fit.hits };
    }

    const auto numCandidates = groups.size;
    // Insertion sort: stable like std::stable_sort, which may allocate a scratch buffer.
    for (int i = 1; i < numCandidates; ++i)
    {
        const auto moving = candidates[(size_t) i];
        auto j = i;

        for (; j > 0 && candidates[(size_t) j - 1].score < moving.score; --j)
            candidates[(size_t) j] = candidates[(size_t) j - 1];

        candidates[(size_t) j] = moving;
    }

    const auto usePitch = lastConfidence >= usePitchConfidence;
    const auto f0 = lastPitch;

    // How well one harmonic series explains the whole spectrum.
    float bestFit = 0.0f;
    int bestHits = 0;
    const auto considerFit = [&] (float frequency)
    {
        const auto fit = harmonicFit (frequency, peaks, 45.0f);
        if (fit.score / totalAmplitude > bestFit)
        {
            bestFit = fit.score / totalAmplitude;
            bestHits = fit.hits;
        }
    };

    for (int i = 0; i < numCandidates; ++i)
        considerFit (candidates[(size_t) i].frequency);

    if (usePitch)
        for (const auto factor : baseFactors)
            if (isBase (f0 * factor))
                considerFit (f0 * factor);

    // A strong fit is also a good fit by these thresholds. A broad fit accepts a small share of
    // the amplitude but needs six matched harmonics, hence a base of at most 150 Hz.
    const auto strongFit = bestFit >= 0.62f || (bestHits > 3 && bestFit >= 0.54f);
    const auto goodFit = (bestHits > 2 && bestFit >= 0.45f) || bestFit >= 0.54f;
    const auto broadFit = bestHits > 5 && bestFit >= 0.18f;

    // Eight matched harmonics below 900 Hz require a base of at most 112.5 Hz, so only low sources
    // can pass.
    const auto explainsAlone = [&] (float base)
    {
        if (! isBase (base))
            return false;

        const auto fit = harmonicFit (base, peaks, 70.0f);
        return fit.score / totalAmplitude >= 0.16f && fit.hits > 7;
    };

    bool singleSource = false;
    for (int i = 0; i < numCandidates && ! singleSource; ++i)
        for (const auto factor : baseFactors)
            if (! singleSource)
                singleSource = explainsAlone (candidates[(size_t) i].frequency * factor);

    if (usePitch)
        for (const auto factor : baseFactors)
            if (! singleSource)
                singleSource = explainsAlone (f0 * factor);

    // The strongest candidate that is neither the best one nor a weak octave of it.
    const auto& best = candidates[0];
    bool related = false;
    float dyadWeight = 0.95f, competition = 0.0f;

    for (int i = 1; i < numCandidates; ++i)
    {
        const auto& other = candidates[(size_t) i];

        if (cents (other.frequency, best.frequency) < 85.0f
            || (octaveRelated (other.frequency, best.frequency) && other.score < 0.72f * best.score))
            continue;

        // The loop ends at the first candidate not skipped, even if it fails this test. A related
        // rival must come closer to the best score: half competition takes a ratio of 0.91,
        // against 0.69 for an unrelated one.
        if (best.score > 0.0f && best.hits >= 2 && other.score >= 0.08f && other.hits >= 2)
        {
            const auto baseline = harmonicallyRelated (other.frequency, best.frequency) ? 0.82f : 0.38f;
            related = baseline == 0.82f;
            dyadWeight = related ? 0.45f : 0.95f;
            competition = clamp01 ((other.score / best.score - baseline) / (1.0f - baseline));
        }

        break;
    }

    auto evidence = std::max (dyadWeight * competition, residue);
    bool plain;

    // Many peaks that no series explains are evidence in themselves: a best fit of 0.44 with 8
    // peaks gives y = 0.41 + 0.072 and evidence of about 0.47.
    if (! goodFit && ! broadFit && ! singleSource && peaks.size >= 6)
    {
        const auto y = 0.82f * clamp01 ((0.6f - bestFit) / 0.32f) + 0.18f * clamp01 ((float) (peaks.size - 6) / 5.0f);
        evidence = std::max (evidence, y < 0.0f ? 0.0f : 0.98f * std::min (1.0f, y));
        plain = true;
    }
    else
    {
        plain = ! singleSource;
    }

    // A strong unrelated rival escapes the single-source reduction, though not the broad-fit one.
    // Without it, evidence of 0.8 under a broad, unrelated single source shrinks to 0.8 * 0.36 *
    // 0.42, about 0.12.
    const auto strongCompetitor = competition >= 0.55f && ! related;
    const auto factor = plain || strongCompetitor ? 1.0f : (related ? 0.18f : 0.36f);
    const auto broadFactor = broadFit ? (related ? 0.2f : 0.42f) : 1.0f;
    const auto scaled = broadFactor * evidence * factor;

    float target;

    if (strongFit && scaled < 0.88f)
        target = (related ? 0.18f : 0.45f) * scaled;
    else if (related && goodFit)
        target = 0.35f * scaled;
    else
        target = scaled;

    // Both caps lie below the 0.55 the score must reach, so such hops cannot raise the flag on
    // their own. They lie above 0.32, so they do not force a raised flag down either.
    if (strongFit)
        target = std::min (target, 0.48f);
    else if (! strongCompetitor && (broadFit || singleSource))
        target = std::min (target, 0.42f);

    return clamp01 (target * (transientHold > 0.0f ? 0.2f : 1.0f));
}
} // namespace vandrelith::dsp::analysis
