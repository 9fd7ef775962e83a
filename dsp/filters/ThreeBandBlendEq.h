#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

/** The output equaliser: one minimum-phase filter (biquads A·B run twice) whose magnitude is the
    three Linkwitz-Riley bands at f1 and f2 weighted by their gains, so equal gains are an exact
    unity. Double precision; numerators glide per sample to a new design, denominators jump. */
class ThreeBandBlendEq
{
public:
    struct Biquad
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    };

    /** Two state values for each of the four cascaded sections A, B, A, B. */
    struct BiquadState
    {
        std::array<double, 8> s {};
    };

    ThreeBandBlendEq() = default;

    /** Sizes one state per channel; the only call that allocates. */
    void prepare (double sampleRate, int numChannels);

    /** Clears the filter states. */
    void reset() noexcept;

    void setDesignInputs (double subWeight, double lowWeight, double highWeight, double f1Hz, double f2Hz) noexcept;

    /** Designs the target coefficients from the current weights and crossover frequencies. */
    void updateCoefficients() noexcept;

    /** Jumps to the target coefficients. */
    void makeTargetCurrent() noexcept;

    /** Denominators jump to the target now; numerators glide there over the next numSamples samples. */
    void glideToTarget (int numSamples) noexcept;

    /** Filters the first numSamples samples of each channel in place (channels beyond the prepared
        states are left untouched). */
    void process (float* const* channels, int numChannels, int numSamples) noexcept;

    /** Magnitude of the current coefficients at a frequency, as realised by the whole cascade. */
    double getMagnitude (double frequencyHz) const noexcept;

    const Biquad& getSectionA() const noexcept { return current[0]; }
    const Biquad& getSectionB() const noexcept { return current[1]; }
    int getNumPreparedChannels() const noexcept { return (int) states.size(); }

private:
    double sampleRate = 44100.0;
    double wSub = 1.0, wLow = 1.0, wHigh = 1.0;
    double f1 = 70.0, f2 = 300.0;
    std::array<Biquad, 2> current {}, target {}, increment {};
    int countdown = 0;
    std::vector<BiquadState> states;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ThreeBandBlendEq)
};
