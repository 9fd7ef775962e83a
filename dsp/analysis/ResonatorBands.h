#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The 112 heterodyne detectors of a ResonatorBank, laid out band by band, and the two steps its
    analyser repeats: advance every band by a run of samples, then close a frame. Both run on the
    vector unit chosen at construction; every unit does the same operations in the same order for
    each band (and never a fused multiply-add), so all of them give the same bits. In silence,
    bands whose smoothers have died out only turn their phasors, which gives the same bits too. */
class alignas (64) ResonatorBands
{
public:
    static constexpr int numBands = 112;
    static constexpr float frameScale = 0.0625f; // mean over a 16-sample frame

    enum class VectorUnit
    {
        sse2, // every x86-64 processor
        avx2
    };

    /** The widest unit this processor runs (sse2 when it has no avx2). */
    static VectorUnit widestAvailable() noexcept;

    explicit ResonatorBands (VectorUnit unit = widestAvailable()) noexcept;

    VectorUnit getVectorUnit() const noexcept { return vectorUnit; }

    /** Sets a band's smoothing (alpha and 1 - alpha, given apart so a silent band holds exactly 0
        and 1) and its rotation per sample; its phasor starts again at 1. */
    void setBand (int band, float alpha, float oneMinusAlpha, float rotationRe, float rotationIm) noexcept;

    /** Phasors to 1, both smoothing stages to 0; the power accumulators are kept. */
    void resetState() noexcept;

    /** Runs every band over numSamples input samples. */
    void advance (const float* samples, int numSamples) noexcept;

    /** Writes each band's mean power since the last frame, clears the accumulators and puts every
        phasor back on the unit circle (rounding would let it drift). */
    void completeFrame (float* meanPowers) noexcept;

    struct State
    {
        alignas (64) std::array<float, numBands> alpha {}, oneMinusAlpha {};
        alignas (64) std::array<float, numBands> rotationRe {}, rotationIm {};
        alignas (64) std::array<float, numBands> phasorRe {}, phasorIm {};
        alignas (64) std::array<float, numBands> stage1Re {}, stage1Im {}, stage2Re {}, stage2Im {};
        alignas (64) std::array<float, numBands> accumulator {};
    };

private:
    static_assert (numBands % 16 == 0, "whole vectors on every unit, no remainder loop");

    State state;
    VectorUnit vectorUnit;
    void (*advanceBands) (State&, const float*, int) noexcept;
    void (*completeBands) (State&, float*) noexcept;

    JUCE_DECLARE_NON_COPYABLE (ResonatorBands)
};
