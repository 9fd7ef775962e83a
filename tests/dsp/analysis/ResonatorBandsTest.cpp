#include "dsp/analysis/ResonatorBank.h"
#include "dsp/analysis/ResonatorBands.h"

#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace ts = test_signals;
using Bank = ResonatorBank<float>;
using Frame = std::array<float, ResonatorBands::numBands>;

namespace
{
/** The analyser as a plain scalar loop: every band updated sample by sample, a frame of mean
    powers every 16 samples, then the phasors renormalised. The vector units must match it bit
    for bit. */
struct ScalarReference
{
    static constexpr int numBands = ResonatorBands::numBands;

    explicit ScalarReference (float rate)
    {
        const auto period = 1.0f / rate;
        std::fill (std::begin (phasorRe), std::end (phasorRe), 1.0f);

        for (int i = 0; i < numBands; ++i)
        {
            const auto f = (float) (440.0 * std::pow (2.0, (double) (i - Bank::referenceBand) / 12.0));
            const auto omega = 6.2831855f * f;
            if (f >= 0.5f * rate)
            {
                alpha[i] = 0.0f;
                oneMinusAlpha[i] = 1.0f;
                rotationRe[i] = 1.0f;
                rotationIm[i] = 0.0f;
            }
            else
            {
                const auto e = std::exp (-period * f / std::log10 (f + 1.0f));
                alpha[i] = 1.0f - e;
                oneMinusAlpha[i] = e;
                rotationRe[i] = std::cos (-omega * period);
                rotationIm[i] = std::sin (-omega * period);
            }
        }
    }

    /** True when x completed a frame, which is then in `frame`. */
    bool push (float x, Frame& frame)
    {
        for (int i = 0; i < numBands; ++i)
        {
            const auto pr = phasorRe[i] * rotationRe[i] - phasorIm[i] * rotationIm[i];
            const auto pi = phasorRe[i] * rotationIm[i] + phasorIm[i] * rotationRe[i];
            phasorRe[i] = pr;
            phasorIm[i] = pi;

            const auto ax = alpha[i] * x;
            stage1Re[i] = ax * pr + oneMinusAlpha[i] * stage1Re[i];
            stage1Im[i] = ax * pi + oneMinusAlpha[i] * stage1Im[i];
            stage2Re[i] = alpha[i] * stage1Re[i] + oneMinusAlpha[i] * stage2Re[i];
            stage2Im[i] = alpha[i] * stage1Im[i] + oneMinusAlpha[i] * stage2Im[i];
            accumulator[i] += stage2Re[i] * stage2Re[i] + stage2Im[i] * stage2Im[i];
        }

        if (++counter < Bank::samplesPerFrame)
            return false;

        counter = 0;
        for (int i = 0; i < numBands; ++i)
        {
            frame[(size_t) i] = accumulator[i] * 0.0625f;
            accumulator[i] = 0.0f;

            const auto magnitude = std::sqrt (phasorRe[i] * phasorRe[i] + phasorIm[i] * phasorIm[i]);
            if (magnitude > 0.0f)
            {
                phasorRe[i] /= magnitude;
                phasorIm[i] /= magnitude;
            }
        }
        return true;
    }

    float alpha[numBands], oneMinusAlpha[numBands], rotationRe[numBands], rotationIm[numBands];
    float phasorRe[numBands] {}, phasorIm[numBands] {};
    float stage1Re[numBands] {}, stage1Im[numBands] {}, stage2Re[numBands] {}, stage2Im[numBands] {};
    float accumulator[numBands] {};
    int counter = 0;
};

std::vector<float> step (int numSamples, int at, float level)
{
    std::vector<float> signal ((size_t) numSamples, 0.0f);
    std::fill (signal.begin() + at, signal.end(), level);
    return signal;
}

/** A faint burst, silence long enough for every band to die out to exactly zero (the high bands
    long before the low ones), then a tone. */
std::vector<float> burstSilenceTone (double rate)
{
    auto signal = ts::noise (300, 1.0e-34f, 5);
    signal.resize (9300, 0.0f);
    const auto tone = ts::sine (220.0, rate, 2000, 0.5f);
    signal.insert (signal.end(), tone.begin(), tone.end());
    return signal;
}

/** Every frame the scalar loop writes for a signal. */
std::vector<Frame> referenceFrames (const std::vector<float>& signal, double rate)
{
    juce::ScopedNoDenormals noDenormals; // as on the analyser thread
    ScalarReference reference ((float) rate);
    std::vector<Frame> frames;
    Frame frame {};
    for (const auto x : signal)
        if (reference.push (x, frame))
            frames.push_back (frame);
    return frames;
}

/** The first band whose power differs from the reference in any bit, or -1. */
int firstDifferentBand (const Frame& expected, const Frame& actual)
{
    for (size_t i = 0; i < expected.size(); ++i)
        if (std::bit_cast<std::uint32_t> (expected[i]) != std::bit_cast<std::uint32_t> (actual[i]))
            return (int) i;
    return -1;
}

struct SignalCase
{
    const char* name;
    double rate;
    std::function<std::vector<float> (double rate)> make;
    int blockSize;
};

// Long enough for many frames (and so many renormalisations); the noise runs past the end of the
// sample ring; the step's blocks are longer than one process() call takes; at 22050 Hz the top
// bands are silent; silence from the start, and silence after a signal has died out, let the
// bands skip their smoothers until the input returns.
const std::vector<SignalCase>& signalCases()
{
    static const std::vector<SignalCase> cases {
        { "sine 440 Hz", 44100.0, [] (double rate) { return ts::sine (440.0, rate, 4096, 0.5f); }, 512 },
        { "noise", 48000.0, [] (double) { return ts::noise (34000, 0.8f, 7); }, 37 },
        { "silence", 44100.0, [] (double) { return std::vector<float> (2048, 0.0f); }, 256 },
        { "step", 22050.0, [] (double) { return step (12000, 1000, 0.7f); }, 5000 },
        { "sine 55 Hz", 96000.0, [] (double rate) { return ts::sine (55.0, rate, 6000, 1.0f); }, 64 },
        { "burst, silence, tone", 44100.0, burstSilenceTone, 441 },
    };
    return cases;
}
} // namespace

TEST (ResonatorBands, EveryVectorUnitMatchesTheScalarLoopBitForBit)
{
    std::vector<ResonatorBands::VectorUnit> units { ResonatorBands::VectorUnit::sse2 };
    if (ResonatorBands::widestAvailable() == ResonatorBands::VectorUnit::avx2)
        units.push_back (ResonatorBands::VectorUnit::avx2);

    // Runs of uneven length, cut at frame boundaries as the analyser cuts them.
    constexpr int runLengths[] = { 1, 5, 16, 10, 3, 13, 7 };

    for (const auto& c : signalCases())
    {
        const auto signal = c.make (c.rate);
        const auto expected = referenceFrames (signal, c.rate);
        const ScalarReference coefficients ((float) c.rate);

        for (const auto unit : units)
        {
            SCOPED_TRACE (::testing::Message() << c.name << " at " << c.rate << " Hz, unit " << (int) unit);
            juce::ScopedNoDenormals noDenormals;

            ResonatorBands bands (unit);
            ASSERT_EQ (bands.getVectorUnit(), unit);
            for (int i = 0; i < ResonatorBands::numBands; ++i)
                bands.setBand (i, coefficients.alpha[i], coefficients.oneMinusAlpha[i], coefficients.rotationRe[i], coefficients.rotationIm[i]);

            Frame actual {};
            size_t frames = 0, runIndex = 0;
            int inFrame = 0;

            for (size_t start = 0; start < signal.size();)
            {
                const auto length = std::min ({ runLengths[runIndex++ % std::size (runLengths)],
                                                Bank::samplesPerFrame - inFrame, (int) (signal.size() - start) });
                bands.advance (signal.data() + start, length);
                start += (size_t) length;
                inFrame += length;

                if (inFrame == Bank::samplesPerFrame)
                {
                    inFrame = 0;
                    bands.completeFrame (actual.data());
                    ASSERT_LT (frames, expected.size());
                    ASSERT_EQ (firstDifferentBand (expected[frames], actual), -1) << "frame " << frames;
                    ++frames;
                }
            }

            EXPECT_EQ (frames, expected.size());
        }
    }
}

TEST (ResonatorBands, AnalyserFramesMatchTheScalarLoopBitForBit)
{
    for (const auto& c : signalCases())
    {
        SCOPED_TRACE (::testing::Message() << c.name << " at " << c.rate << " Hz");
        const auto signal = c.make (c.rate);
        const auto expected = referenceFrames (signal, c.rate);

        Bank bank (9); // its thread never starts: the test runs process() itself
        bank.prepareToPlayInternal ((float) c.rate, c.blockSize);
        bank.resetState();

        Frame actual {};
        size_t frames = 0;
        auto frameIndex = bank.getFrameWriteIndex();

        for (size_t start = 0; start < signal.size(); start += (size_t) c.blockSize)
        {
            const auto length = std::min (c.blockSize, (int) (signal.size() - start));
            bank.pushSamples (signal.data() + start, length);

            int consumed = 0;
            while (bank.getNumPendingSamples() > 0)
                consumed += bank.process();
            EXPECT_EQ (consumed, length);

            for (; frameIndex != bank.getFrameWriteIndex(); frameIndex = (frameIndex + 1) % Bank::numFrames, ++frames)
            {
                ASSERT_LT (frames, expected.size());
                bank.copyFrame (frameIndex, actual.data());
                ASSERT_EQ (firstDifferentBand (expected[frames], actual), -1) << "frame " << frames;
            }
            ASSERT_EQ (frames, (start + (size_t) length) / Bank::samplesPerFrame);
        }
    }
}
