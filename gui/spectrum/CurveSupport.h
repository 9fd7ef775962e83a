#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>

namespace vandrelith
{
struct AudioDataBridge;
class UIState;

/** A parameter's plain value as the audio side publishes it (an atomic), or a default when the tree
    has no parameter of that id. */
class ParameterValue
{
public:
    ParameterValue() = default;
    ParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float fallbackValue)
        : value (tree.getRawParameterValue (id)), fallback (fallbackValue)
    {
    }

    float get() const noexcept { return value != nullptr ? value->load (std::memory_order_relaxed) : fallback; }
    bool exists() const noexcept { return value != nullptr; }
    const std::atomic<float>* raw() const noexcept { return value; }

private:
    const std::atomic<float>* value = nullptr;
    float fallback = 0.0f;
};

namespace CurveMath
{
    /** The per-tick factor of the curve smoothing for "spectrumCurveSmoothingSpeed" (clamped to 0..2):
        e^-2.2222223, e^-1.1111112 or e^-0.5555556. */
    float smoothingFactorForSpeed (int speed) noexcept;

    /** The factor the UI state asks for: 0 (values jump to their targets) with smoothing off. */
    float smoothingFactor (const UIState&);

    /** s moves towards the target: target + (s - target) x e. */
    inline float smoothTowards (float s, float target, float e) noexcept { return target + (s - target) * e; }

    /** A frequency moves in octaves; an unset (negative) one jumps to the target, a target that is
        not positive leaves it where it is. */
    float smoothFrequency (float current, float target, float e) noexcept;

    /** The bridge's sample rate, 44100 while it is not known. */
    double sampleRateOf (const AudioDataBridge&) noexcept;

    /** The highest frequency a curve evaluates or a filter is designed at: below Nyquist, at most 20 kHz. */
    inline float highestFrequency (double sampleRate) noexcept { return juce::jmin ((float) (sampleRate * 0.5) - 1.0f, 20000.0f); }

    /** n frequencies spaced evenly in log10 from lo to hi (both log10 Hz), ends included. */
    inline float logSpaced (float lo, float hi, int i, int n) noexcept
    {
        return std::pow (10.0f, lo + (n > 1 ? (float) i / (float) (n - 1) : 0.0f) * (hi - lo));
    }
}
} // namespace vandrelith
