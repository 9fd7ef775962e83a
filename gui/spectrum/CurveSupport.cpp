/*
 * Turns the UI state's smoothing settings into the share of the remaining distance a value keeps
 * per step, so a factor of 0 arrives at once.
 */
#include "gui/spectrum/CurveSupport.h"

#include "processor/AudioDataBridge.h"
#include "processor/UIState.h"

namespace vandrelith::CurveMath
{
float smoothingFactorForSpeed (int speed) noexcept
{
    static constexpr float exponents[] { -2.2222223f, -1.1111112f, -0.5555556f };
    return std::exp (exponents[juce::jlimit (0, 2, speed)]);
}

float smoothingFactor (const UIState& uiState)
{
    if (! static_cast<bool> (uiState.get (UIState::SPECTRUM_CURVE_SMOOTHING)))
        return 0.0f;

    return smoothingFactorForSpeed (static_cast<int> (uiState.get (UIState::SPECTRUM_CURVE_SMOOTHING_SPEED)));
}

float smoothFrequency (float current, float target, float e) noexcept
{
    if (target <= 0.0f)
        return current;
    if (current <= 0.0f || e <= 0.0f)
        return target;

    // Works in log2 so that equal ratios take equal steps: from 100 to 400 Hz with e = 0.5 the
    // result is 200 Hz, not 250. Both inputs are positive here, as the logarithm needs.
    const auto logTarget = std::log2 (target);
    return std::exp2 (logTarget + (std::log2 (current) - logTarget) * e);
}

double sampleRateOf (const AudioDataBridge& bridge) noexcept
{
    const auto rate = bridge.sampleRate.load (std::memory_order_relaxed);
    return rate > 0.0 ? rate : 44100.0;
}
} // namespace vandrelith::CurveMath
