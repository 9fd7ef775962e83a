#pragma once

#include "dsp/filters/StateVariableTptFilter.h"

#include <juce_dsp/juce_dsp.h>

namespace vandrelith::dsp::compression
{
/** The compressor's level detector: turns one side-chain sample into the gain reduction (dB, ≥ 0)
    the static curve asks for, by RMS with a level-dependent time constant, by peak, or the larger
    of both. The curve functions are pure so that a drawing can use the same law. */
class Detector
{
public:
    enum class Mode
    {
        peak = 0,
        rms = 1,
        combo = 2
    };

    static constexpr float floorDb = -100.0f;
    static constexpr float kneeWidthDb = 6.0f;
    static constexpr float maxReductionDb = 60.0f;
    static constexpr float sideChainCutoffHz = 100.0f;

    Detector();

    void prepare (double sampleRate);
    void reset() noexcept;

    /** The RMS state starts over whenever the mode changes. */
    void setMode (Mode newMode) noexcept;
    Mode getMode() const noexcept { return mode; }

    /** High-passes one mono side-chain sample (the mean of the channels) at 100 Hz. */
    float filterSideChain (float mono) noexcept;

    /** Reduction in dB for one side-chain sample at a threshold and a curve slope 1 - 1/ratio. */
    float reductionFor (float sideChain, float thresholdDb, float slope) noexcept;

    /** 20·log10(v), at least -100; -100 for v ≤ 0. */
    static float decibels (float v) noexcept;

    /** The static curve: reduction in dB for a level excessDb above the threshold, with a fixed 6 dB
        knee, capped at 60 dB. */
    static float kneeReduction (float excessDb, float slope) noexcept;

    /** The curve's output level for an input level, threshold and ratio (no make-up). */
    static float staticCurveOutputDb (float inputDb, float thresholdDb, float ratio) noexcept;

private:
    filters::StateVariableTptFilter sideChainFilter;
    Mode mode = Mode::rms;
    float rmsState = 0.0f;
    float sampleRate = 48000.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Detector)
};
} // namespace vandrelith::dsp::compression
