/*
 * Holds the level detection and the static curve behind the compressor's gain. A sample first
 * passes the high-pass, then reductionFor measures its level by RMS, peak or both and sends it
 * through kneeReduction. The RMS state and the filter persist between samples, so samples must
 * arrive in order and prepare must have set the rate.
 */
#include "dsp/dynamics/Detector.h"

#include <cmath>

namespace vandrelith::dsp::compression
{
namespace
{
// Silence is measured as -80 dB, so the logarithm stays finite.
constexpr float minimumLevel = 1.0e-4f;
} // namespace

Detector::Detector()
{
    sideChainFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    sideChainFilter.setCutoffFrequency (sideChainCutoffHz);
    sideChainFilter.setResonance (0.707f);
}

void Detector::prepare (double newSampleRate)
{
    sampleRate = (float) newSampleRate;
    sideChainFilter.prepare ({ newSampleRate, 1, 1 });
    sideChainFilter.setType (juce::dsp::StateVariableTPTFilterType::highpass);
    sideChainFilter.setCutoffFrequency (sideChainCutoffHz);
    sideChainFilter.setResonance (0.707f);
    reset();
}

void Detector::reset() noexcept
{
    sideChainFilter.reset();
    rmsState = 0.0f;
}

void Detector::setMode (Mode newMode) noexcept
{
    mode = newMode;
    rmsState = 0.0f;
}

float Detector::filterSideChain (float mono) noexcept
{
    return sideChainFilter.processSample (0, mono);
}

float Detector::decibels (float v) noexcept
{
    return v > 0.0f ? juce::jmax (20.0f * std::log10 (v), floorDb) : floorDb;
}

float Detector::kneeReduction (float excessDb, float slope) noexcept
{
    // The quadratic meets both straight parts at the knee's edges: 3 dB over gives 36 / 12 = 3
    // times the slope, as the line does. Right at the threshold it gives 0.75 times the slope.
    const auto halfKnee = kneeWidthDb * 0.5f;
    float reduction = 0.0f;

    if (excessDb >= halfKnee)
        reduction = excessDb * slope;
    else if (excessDb > -halfKnee)
        reduction = (excessDb + halfKnee) * (excessDb + halfKnee) * slope / (2.0f * kneeWidthDb);

    return juce::jmin (reduction, maxReductionDb);
}

float Detector::staticCurveOutputDb (float inputDb, float thresholdDb, float ratio) noexcept
{
    // An input of -8 dB with threshold -20 dB and ratio 4 is 12 dB over, loses 9 dB and comes out
    // at -17 dB.
    const auto slope = 1.0f - 1.0f / juce::jmax (ratio, 1.0f);
    return inputDb - kneeReduction (inputDb - thresholdDb, slope);
}

float Detector::reductionFor (float sideChain, float thresholdDb, float slope) noexcept
{
    const auto level = juce::jmax (std::abs (sideChain), minimumLevel);
    const auto peakReduction = [&] { return kneeReduction (decibels (level) - thresholdDb, slope); };

    if (mode == Mode::peak)
        return peakReduction();

    // Louder side chains get a faster RMS: 35 ms at or below -20 dBFS down to about 6.5 ms at +10 dBFS.
    const auto boosted = juce::jlimit (0.0f, 30.0f, decibels (level) + 20.0f);
    const auto tau = 0.03f * std::exp (-3.0f * boosted / 30.0f) + 0.005f;
    const auto k = std::exp (-1.0f / (juce::jmax (tau, 1.0e-4f) * sampleRate));
    // The state is a mean square, hence the root below. Peak mode returns earlier and leaves it
    // unchanged.
    rmsState = k * rmsState + (1.0f - k) * sideChain * sideChain;

    const auto rmsReduction = kneeReduction (decibels (juce::jmax (std::sqrt (rmsState), minimumLevel)) - thresholdDb, slope);

    return mode == Mode::combo ? juce::jmax (rmsReduction, peakReduction()) : rmsReduction;
}
} // namespace vandrelith::dsp::compression
