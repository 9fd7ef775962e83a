#pragma once

#include "dsp/stm/RamperLinear.h"

#include <juce_dsp/juce_dsp.h>

namespace stm
{
/** Odd/even harmonic shaper: an exponent bends the curve symmetrically (odd harmonics), a squared
    term blended in makes it lopsided (even harmonics). Both move by fixed steps per sample, so a
    large change of the odd amount takes hundreds of samples to arrive. */
class SaturatorCrispy : private juce::dsp::ProcessorBase
{
public:
    ~SaturatorCrispy() override = default;

    void prepare (const juce::dsp::ProcessSpec&) override {}
    void process (const juce::dsp::ProcessContextReplacing<float>& context) override;
    void reset() override;

    /** Targets for the exponent (1 = no odd shaping) and the even amount (0..1). */
    void setTargets (float newExponent, float newEvenAmount) noexcept;

    float getCurrentExponent() const noexcept { return exponentRamper.getCurrent(); }
    float getCurrentEvenAmount() const noexcept { return evenRamper.getCurrent(); }

private:
    RamperLinear exponentRamper { 0.1f, 1.0f };
    RamperLinear evenRamper { 0.01f, 0.0f };
    float exponent = 1.0f;
    float evenAmount = 0.0f;
};
} // namespace stm
