/*
 * Turns rendered audio into counts of how well it follows known notes. Yin reads a pitch for each
 * short frame of a note, judge compares it with the target, and countNote adds the result to a
 * Figures. measureSub does this for the sub, with a loudness floor drawn from the sub itself, and
 * measureDryWithYin does it for the input, so both are held to the same pitch rule. Figures holds
 * sums and lists that can be merged before a median or level is computed. Targets run parallel to
 * the notes, and 0 leaves a note out.
 */
#include "SubLayerMetrics.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace instruments
{
// Joins the arrival lists instead of combining medians, because the median of two groups cannot be
// worked out from the median of each.
void Figures::add (const Figures& other)
{
    notes += other.notes;
    frames += other.frames;
    framesOnTarget += other.framesOnTarget;
    framesOctaveOff += other.framesOctaveOff;
    missedNotes += other.missedNotes;
    arrivalsMs.insert (arrivalsMs.end(), other.arrivalsMs.begin(), other.arrivalsMs.end());
    noteLines.insert (noteLines.end(), other.noteLines.begin(), other.noteLines.end());
    subSquares += other.subSquares;
    drySquares += other.drySquares;
    clicks += other.clicks;
}

// Takes the upper of the two middle values when the count is even: 10, 20, 30 and 40 give 30.
// Missed notes have no arrival here, so 0 can also mean that none arrived. It sorts a copy,
// because nth_element reorders its input.
double Figures::medianArrivalMs() const
{
    if (arrivalsMs.empty())
        return 0.0;
    auto sorted = arrivalsMs;
    const auto middle = sorted.begin() + (std::ptrdiff_t) (sorted.size() / 2);
    std::nth_element (sorted.begin(), middle, sorted.end());
    return *middle;
}

// A ratio of energies, hence the factor 10: a quarter of the energy is -6.0 dB. Both sums cover
// the same spans, so their lengths cancel out. -200 stands in when either sum is 0 and the
// logarithm has no finite value.
double Figures::levelDb() const
{
    return subSquares > 0.0 && drySquares > 0.0 ? 10.0 * std::log10 (subSquares / drySquares) : -200.0;
}

namespace
{
constexpr double pi = 3.141592653589793;

/** A Butterworth section (Q = 1/sqrt 2), run forward then backward so that it shifts nothing. */
struct Biquad
{
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;

    static Biquad lowPass (double hz, double fs)
    {
        // alpha is sin(w) / (2 Q), which for this Q is sin(w) / sqrt 2. All coefficients are
        // divided by a0, so run needs no division, and a constant signal passes with a gain of 1.
        const auto w = 2.0 * pi * hz / fs, alpha = std::sin (w) / std::sqrt (2.0), c = std::cos (w), a0 = 1.0 + alpha;
        return { (1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - alpha) / a0 };
    }

    template <typename Iterator>
    void run (Iterator first, Iterator last) const
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto it = first; it != last; ++it)
        {
            const double x = *it;
            const auto y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1; x1 = x; y2 = y1; y1 = y;
            *it = (float) y;
        }
    }

    void zeroPhase (std::vector<float>& x) const
    {
        // The backward run cancels the delay of the forward one and doubles its attenuation, so 3
        // dB at the corner becomes 6 dB. A remaining delay would shift the readings against the
        // note times.
        run (x.begin(), x.end());
        run (x.rbegin(), x.rend());
    }
};

// 55 Hz against 110 Hz is -1200. Without a pitch or a target, the huge value lies outside both
// ranges that judge accepts.
double cents (double hz, double reference) { return hz > 0.0 && reference > 0.0 ? 1200.0 * std::log2 (hz / reference) : 1.0e9; }

enum class Verdict { none, onTarget, octaveOff };

// An octave error may lie above or below and be up to 100 cents inexact. For a target of 55 Hz,
// 110 Hz is an octave off, while 165 Hz, 1902 cents up, counts as neither.
Verdict judge (double hz, double target)
{
    const auto c = cents (hz, target);
    if (std::abs (c) <= Measurement::centsTolerance)
        return Verdict::onTarget;
    if (std::abs (std::abs (c) - 1200.0) <= 100.0)
        return Verdict::octaveOff;
    return Verdict::none;
}

/** One 5 ms frame of a note: the pitch read there (0 when none) and the level around it. */
struct Frame
{
    double seconds;
    double hz = 0.0;
    double level = 0.0;
};

/** Adds one note's frames: the share from settleSeconds on, and the arrival (the first frame that
    starts holdSeconds on target, counted from the note's start). */
void countNote (Figures& figures, const std::vector<Frame>& frames, double target, double startSeconds, double endSeconds, double floor,
                bool withNoteLine = false)
{
    // The sums already hold earlier notes, so this copy is what the note line subtracts to show
    // one note's share.
    const auto before = figures;
    const auto onTarget = [&] (const Frame& f) { return f.level >= floor && judge (f.hz, target) == Verdict::onTarget; };
    // A hold of 20 ms at 5 ms per frame makes four frames in a row, so a single matching frame
    // early in a note is not taken for an arrival.
    const auto holdFrames = (size_t) std::lround (Measurement::holdSeconds / Measurement::frameSeconds);

    figures.notes += 1;
    bool arrived = false;
    for (size_t k = 0; k < frames.size() && ! arrived; ++k)
    {
        const auto run = std::min (holdFrames, frames.size() - k);
        if (std::all_of (frames.begin() + (std::ptrdiff_t) k, frames.begin() + (std::ptrdiff_t) (k + run), onTarget))
        {
            // The search also covers the frames before the settling time, so an arrival can be
            // shorter than that time.
            figures.arrivalsMs.push_back (1000.0 * (frames[k].seconds - startSeconds));
            arrived = true;
        }
    }
    if (! arrived)
        figures.missedNotes += 1;

    for (const auto& f : frames)
    {
        // The share leaves out the attack. A note shorter than the settling time adds no frames,
        // yet it still counts as a note and can arrive or be missed.
        if (f.seconds < startSeconds + Measurement::settleSeconds || f.seconds >= endSeconds)
            continue;
        figures.frames += 1;
        // A frame under the floor stays in the total but joins neither group, so a sub that fades
        // out early lowers the share even when its pitch is right.
        if (onTarget (f))
            figures.framesOnTarget += 1;
        else if (f.level >= floor && judge (f.hz, target) == Verdict::octaveOff)
            figures.framesOctaveOff += 1;
    }

    if (withNoteLine)
    {
        const auto counted = figures.frames - before.frames;
        // back() belongs to this note only if it arrived. After a miss it would be an earlier
        // note's arrival, or the list would be empty.
        const auto arrival = figures.missedNotes > before.missedNotes ? juce::String ("missed") : juce::String (figures.arrivalsMs.back(), 0) + " ms";
        juce::String readings;
        // Every second frame is written. 9999 stands for no pitch, and a q after the number marks
        // a frame below the floor.
        for (size_t k = 0; k < frames.size(); k += 2)
            readings << juce::String (frames[k].hz > 0.0 ? cents (frames[k].hz, target) : 9999.0, 0) << (frames[k].level >= floor ? " " : "q ");
        figures.noteLines.push_back (juce::String (startSeconds, 2) + " s, " + juce::String ((int) std::lround (1000.0 * (endSeconds - startSeconds)))
                                     + " ms, target " + juce::String (target, 1) + " Hz: " + juce::String (counted > 0 ? 100.0 * (figures.framesOnTarget - before.framesOnTarget) / counted : 0.0, 0)
                                     + " %, arrival " + arrival + " | cents every 10 ms: " + readings);
    }
}

double sumOfSquares (const std::vector<float>& x, size_t from, size_t to)
{
    // A start at or past the end gives an empty loop and 0, which is what a note shorter than the
    // settling time adds to the level.
    double sum = 0.0;
    for (auto i = from; i < std::min (to, x.size()); ++i)
        sum += (double) x[i] * x[i];
    return sum;
}

//==============================================================================
/** YIN on a signal decimated after a zero-phase low-pass: the classical tracker, reading windows
    centred on the frame. */
class Yin
{
public:
    Yin (const std::vector<float>& x, double fs, int decimationFactor, double lowPassHz)
        : decimation (decimationFactor), rate (fs / decimationFactor)
    {
        // Filters a copy at the full rate before samples are dropped, because anything above half
        // the new rate would fold down into the pitch range. At 44100 Hz and a factor of 16 the
        // new rate is 2756 Hz and folding starts at 1378 Hz, well above the 400 Hz corner used for
        // the sub. Fewer samples also shorten both loops in read.
        auto filtered = x;
        for (int pass = 0; pass < 2; ++pass)
            Biquad::lowPass (lowPassHz, fs).zeroPhase (filtered);
        for (size_t i = 0; i < filtered.size(); i += (size_t) decimation)
            y.push_back (filtered[i]);
    }

    struct Reading
    {
        double hz = 0.0;  // 0 when unvoiced
        double rms = 0.0; // of the window
    };

    /** The pitch between minHz and maxHz of a window of windowSeconds at t. */
    Reading read (double seconds, double minHz, double maxHz, double windowSeconds, double expectedHz) const
    {
        // At 2756 Hz, a target of 55 Hz with limits of 22 and 137.5 Hz gives a window of 127
        // samples and lags from 20 to 125. The smallest lag of 2 leaves a computed neighbour on
        // either side for the interpolation.
        const auto window = std::max (8, (int) std::lround (windowSeconds * rate));
        const auto maxLag = (int) (rate / minHz);
        const auto minLag = std::max (2, (int) (rate / maxHz));
        // The span the tracker compares at the expected lag is centred on t.
        const auto start = (std::ptrdiff_t) (seconds * rate) - (window + (int) std::lround (rate / expectedHz)) / 2;
        // Lags run to maxLag + 1, so the last sample touched is start + window + maxLag. A window
        // that does not fit yields neither pitch nor level.
        if (start < 0 || (size_t) (start + window + maxLag + 1) > y.size())
            return {};

        Reading reading;
        for (int j = 0; j < window; ++j)
            reading.rms += (double) y[(size_t) (start + j)] * y[(size_t) (start + j)];
        reading.rms = std::sqrt (reading.rms / window);

        // Holds one lag more than the search uses, so that a dip at maxLag still has a right
        // neighbour.
        std::vector<double> normalised ((size_t) maxLag + 2, 1.0);
        double running = 0.0;
        for (int lag = 1; lag <= maxLag + 1; ++lag)
        {
            double difference = 0.0;
            for (int j = 0; j < window; ++j)
            {
                const auto d = (double) y[(size_t) (start + j)] - y[(size_t) (start + j + lag)];
                difference += d * d;
            }
            running += difference;
            // Divides each difference by the mean of those up to its lag. Lag 1 comes out at 1 and
            // short lags stay high, although neighbouring samples are always alike, so they are
            // not mistaken for a period. In silence the sum stays 0, each value is 1 and no pitch
            // is reported.
            normalised[(size_t) lag] = running > 0.0 ? difference * (double) lag / running : 1.0;
        }

        auto best = -1;
        for (int lag = minLag; lag <= maxLag; ++lag)
        {
            // The first clear dip wins, not the deepest, because twice the period fits as well as
            // the period itself and would read an octave low. The inner loop then walks down to
            // the bottom of that dip.
            if (normalised[(size_t) lag] < 0.15)
            {
                while (lag + 1 <= maxLag && normalised[(size_t) lag + 1] < normalised[(size_t) lag])
                    ++lag;
                best = lag;
                break;
            }
        }
        if (best < 0)
        {
            // Without a clear dip the deepest one is accepted up to 0.35. Above that the frame has
            // no pitch, but its level is still returned.
            best = minLag;
            for (int lag = minLag; lag <= maxLag; ++lag)
                if (normalised[(size_t) lag] < normalised[(size_t) best])
                    best = lag;
            if (normalised[(size_t) best] > 0.35)
                return reading;
        }

        auto refined = (double) best;
        if (best > 1)
        {
            // Fits a parabola through the dip and its neighbours, as whole lags are too coarse: 50
            // and 51 are 34 cents apart. Values of 0.3, 0.1 and 0.2 around lag 50 move it by 0.17,
            // which at 2756 Hz reads 54.9 Hz. A nearly flat dip is left where it is.
            const auto a = normalised[(size_t) best - 1], b = normalised[(size_t) best], c = normalised[(size_t) best + 1];
            const auto d = a - 2.0 * b + c;
            if (std::abs (d) > 1.0e-12)
                refined += std::clamp (0.5 * (a - c) / d, -1.0, 1.0);
        }
        reading.hz = rate / refined;
        return reading;
    }

private:
    int decimation;
    double rate;
    std::vector<float> y;
};

/** The dry input as the reference tracker reads it: 46 ms windows, 35 Hz to 1 kHz. */
Yin dryTracker (const std::vector<float>& dry, double fs) { return Yin (dry, fs, 4, 2000.0); }
constexpr double dryWindowSeconds = 0.046;

/** Frame readings of the sub around one note: the same tracker on the sub (which holds nothing
    above a few hundred hertz), a window of 46 ms or two target periods, looking from an octave and
    more below the target to an octave and more above it. */
std::vector<Frame> subFrames (const Yin& tracker, double startSeconds, double endSeconds, double target)
{
    std::vector<Frame> frames;
    // Two periods outlast 46 ms below about 43.5 Hz: a target of 20.6 Hz is read with a window of
    // 97 ms.
    const auto window = std::max (dryWindowSeconds, 2.0 / target);
    for (auto t = startSeconds; t < endSeconds; t += Measurement::frameSeconds)
    {
        const auto reading = tracker.read (t, target / 2.5, target * 2.5, window, target);
        frames.push_back ({ t, reading.hz, reading.rms });
    }
    return frames;
}
} // namespace

// Works in two passes, because the floor depends on the frames of all notes: the first reads
// pitches and levels, the second counts. Clicks are counted once over the whole signal, gaps
// between notes included.
Figures measureSub (const std::vector<float>& sub, const std::vector<float>& dry, const std::vector<PlayedNote>& notes,
                    const std::vector<double>& targetsHz, double fs, bool drumHits, bool withNoteLines)
{
    // Levels are taken against each note's own input level, so a soft note may have a soft sub.
    const Yin tracker (sub, fs, 16, 400.0);
    std::vector<std::vector<Frame>> perNote (notes.size());
    std::vector<double> dryLevel (notes.size(), 0.0);
    std::vector<double> relativePeaks;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (targetsHz[i] <= 0.0)
            continue;
        const auto end = measuredEnd (notes, i, drumHits);
        const auto from = (size_t) (notes[i].start * fs), to = (size_t) (end * fs);
        // The lower limit of 1 avoids a division by zero for a span that holds no sample.
        dryLevel[i] = std::sqrt (sumOfSquares (dry, from, to) / (double) std::max<size_t> (1, to - from));
        perNote[i] = subFrames (tracker, notes[i].start, end, targetsHz[i]);
        for (const auto& f : perNote[i])
            if (f.seconds >= notes[i].start + Measurement::settleSeconds && dryLevel[i] > 0.0)
                relativePeaks.push_back (f.level / dryLevel[i]);
    }

    auto relativeFloor = 0.0;
    if (! relativePeaks.empty())
    {
        // Takes the level that about nine tenths of the settled frames stay under, so a few peaks
        // do not set the floor. With 0.8 there and floorDb at -20, the floor is 0.08 of each
        // note's input level: a note with an RMS of 0.1 needs a sub of 0.008.
        const auto loud = relativePeaks.begin() + (std::ptrdiff_t) (relativePeaks.size() * 9 / 10);
        std::nth_element (relativePeaks.begin(), loud, relativePeaks.end());
        relativeFloor = *loud * std::pow (10.0, Measurement::floorDb / 20.0);
    }

    Figures figures;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (targetsHz[i] <= 0.0)
            continue;
        const auto end = measuredEnd (notes, i, drumHits);
        countNote (figures, perNote[i], targetsHz[i], notes[i].start, end, relativeFloor * dryLevel[i], withNoteLines);
        // Starts after the settling time like the counted frames, so the attack affects neither
        // the share nor the level.
        const auto from = (size_t) ((notes[i].start + Measurement::settleSeconds) * fs), to = (size_t) (end * fs);
        figures.subSquares += sumOfSquares (sub, from, to);
        figures.drySquares += sumOfSquares (dry, from, to);
    }
    figures.clicks = countClicks (sub, fs);
    return figures;
}

// Shows what the tracker reaches on the source itself, read against the played pitch. The fixed
// level of 1.0 against a floor of 0.5 lets each frame through, so only the pitch decides. Level
// and clicks are not filled in.
Figures measureDryWithYin (const std::vector<float>& dry, const std::vector<PlayedNote>& notes, const std::vector<double>& targetsHz,
                           double fs, bool drumHits, bool withNoteLines)
{
    const auto yin = dryTracker (dry, fs);
    Figures figures;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        if (targetsHz[i] <= 0.0)
            continue;
        const auto end = measuredEnd (notes, i, drumHits);
        std::vector<Frame> frames;
        for (auto t = notes[i].start; t < end; t += Measurement::frameSeconds)
            frames.push_back ({ t, yin.read (t, 35.0, 1000.0, dryWindowSeconds, targetsHz[i]).hz, 1.0 });
        countNote (figures, frames, targetsHz[i], notes[i].start, end, 0.5, withNoteLines);
    }
    return figures;
}

// Gives each hit the median of its readings from 20 to 150 ms, so a few stray ones do not move it.
// The result serves as the target where the note number says nothing about pitch.
std::vector<double> measuredHitPitches (const std::vector<float>& dry, const std::vector<PlayedNote>& notes, double fs)
{
    const auto yin = dryTracker (dry, fs);
    std::vector<double> pitches;
    for (const auto& note : notes)
    {
        std::vector<double> readings;
        for (auto t = note.start + 0.02; t < note.start + 0.15; t += Measurement::frameSeconds)
            if (const auto hz = yin.read (t, 30.0, 300.0, dryWindowSeconds, 60.0).hz; hz > 0.0)
                readings.push_back (hz);
        // About 26 readings fit at 5 ms each. With fewer than five voiced ones the hit gets 0
        // instead of being dropped, so that the list stays parallel to the notes.
        if (readings.size() < 5)
        {
            pitches.push_back (0.0);
            continue;
        }
        std::nth_element (readings.begin(), readings.begin() + (std::ptrdiff_t) readings.size() / 2, readings.end());
        pitches.push_back (readings[readings.size() / 2]);
    }
    return pitches;
}

// Looks for samples whose second difference stands far above that of their surroundings. A smooth
// low tone has a tiny one, about 0.00006 for a full-scale 55 Hz sine at 44100 Hz, while a step of
// 0.05 shows up as 0.05.
int countClicks (const std::vector<float>& sub, double fs)
{
    const auto window = (size_t) (0.01 * fs);
    const auto gap = (size_t) (0.02 * fs);
    // A shorter signal has no sample with a full window on both sides.
    if (sub.size() < 2 * window + 3)
        return 0;

    std::vector<double> second (sub.size(), 0.0);
    for (size_t i = 2; i < sub.size(); ++i)
        second[i] = (double) sub[i] - 2.0 * sub[i - 1] + sub[i - 2];

    // Running sums of squares, so each sample's surroundings cost nothing.
    std::vector<double> cumulative (second.size() + 1, 0.0);
    for (size_t i = 0; i < second.size(); ++i)
        cumulative[i + 1] = cumulative[i] + second[i] * second[i];

    int clicks = 0;
    size_t lastClick = 0;
    for (auto i = window; i + window < second.size(); ++i)
    {
        const auto magnitude = std::abs (second[i]);
        // The fixed limit ignores tiny steps in near silence, and the gap merges the several large
        // values of one click. The test for clicks > 0 matters at the start, where lastClick is 0
        // without a click and the gap would hide the first 20 ms.
        if (magnitude < 0.01 || (clicks > 0 && i - lastClick < gap))
            continue;
        // Mean square of the 10 ms before and the 10 ms after, with sample i left out so that it
        // does not raise its own limit. A step of 0.05 in a flat signal leaves one neighbour of
        // equal size among 882 samples, an RMS of 0.0017, so the limit is 0.017 and the step
        // counts.
        const auto around = (cumulative[i] - cumulative[i - window] + cumulative[i + window + 1] - cumulative[i + 1]) / (2.0 * (double) window);
        if (magnitude > 10.0 * std::sqrt (around))
        {
            ++clicks;
            lastClick = i;
        }
    }
    return clicks;
}
} // namespace instruments
