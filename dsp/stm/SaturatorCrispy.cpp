/*
 * Shapes a block in place with a two-part curve whose exponent and even amount glide towards the
 * values from setTargets, while reset jumps straight to them.
 */
#include "dsp/stm/SaturatorCrispy.h"

#include <cmath>

namespace stm
{
void SaturatorCrispy::setTargets (float newExponent, float newEvenAmount) noexcept
{
    exponent = newExponent;
    evenAmount = newEvenAmount;
    exponentRamper.setTarget (exponent);
    evenRamper.setTarget (evenAmount);
}

void SaturatorCrispy::reset()
{
    exponentRamper.current = exponentRamper.target;
    evenRamper.current = evenRamper.target;
}

void SaturatorCrispy::process (const juce::dsp::ProcessContextReplacing<float>& context)
{
    auto& block = context.getOutputBlock();
    const auto numChannels = block.getNumChannels();

    for (size_t i = 0; i < block.getNumSamples(); ++i)
    {
        // Both ramps step once per sample frame, outside the channel loop, so all channels get the
        // same curve.
        const auto p = exponentRamper.getNext();
        const auto e = evenRamper.getNext();

        // At rest the curve is the identity; skip the power (and its rounding) entirely.
        if (p == 1.0f && e == 0.0f)
            continue;

        const auto clampInput = p > 1.001f || e > 0.001f;

        for (size_t c = 0; c < numChannels; ++c)
        {
            auto& x = block.getChannelPointer (c)[i];
            const auto a = clampInput ? juce::jlimit (-1.0f, 1.0f, x) : x;
            const auto b = e * a * a + (1.0f - e) * a;
            // With e 0.5 and p 2, an input of 0.5 gives b 0.375 and output 0.609, but -0.5 gives b
            // -0.125 and output -0.234.
            x = b > 0.0f ? 1.0f - std::pow (1.0f - b, p) : std::pow (1.0f + b, p) - 1.0f;
        }
    }
}
} // namespace stm
