/*
 * Lowers a signal by one or two octaves by flipping its sign at counted rising zero crossings of a
 * low-passed copy. A level follower drives the gate, and each opening restarts the count with the
 * sign upright. All state carries over between blocks, and prepare derives the coefficients from
 * the sample rate.
 */
#include "dsp/sublayer/OctaveDivider.h"

#include <cmath>

namespace vandrelith::dsp::sublayer
{
namespace
{
float coefficientFor (double hz, double sampleRate) noexcept
{
    return (float) (1.0 - std::exp (-2.0 * 3.141592653589793 * hz / sampleRate));
}
} // namespace

void OctaveDivider::prepare (double sampleRate) noexcept
{
    lowPassCoefficient = coefficientFor (100.0, sampleRate);
    attackCoefficient = coefficientFor (1000.0, sampleRate);
    releaseCoefficient = coefficientFor (10.0, sampleRate);
    reset();
}

void OctaveDivider::reset() noexcept
{
    level = 0.0f;
    gateOpen = false;
    lowPassed = previousLowPassed = 0.0f;
    crossings = 0;
    inverted = false;
}

void OctaveDivider::process (const float* in, float* out, int numSamples, bool twoOctaves) noexcept
{
    const auto period = twoOctaves ? 4 : 2;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto x = in[i];
        const auto magnitude = std::abs (x);
        level += (magnitude - level) * (magnitude > level ? attackCoefficient : releaseCoefficient);

        if (level > gateLevel)
        {
            if (! gateOpen)
            {
                crossings = 0;
                inverted = false;
                lowPassed = previousLowPassed = 0.0f;
            }
            gateOpen = true;
        }
        else
        {
            gateOpen = false;
        }

        lowPassed += (x - lowPassed) * lowPassCoefficient;

        // Zero counts as below, so after a restart the first positive low-passed value already is
        // a crossing.
        if (previousLowPassed <= 0.0f && lowPassed > 0.0f)
        {
            crossings = (crossings + 1) % period;
            // One octave: counts run 1, 0, 1, 0 and every other cycle is inverted. Two octaves: 1,
            // 2, 3, 0 gives two upright cycles, then two inverted ones.
            inverted = twoOctaves ? (crossings == 0 || crossings == 3) : crossings == 0;
        }

        previousLowPassed = lowPassed;
        out[i] = inverted ? -x : x;
    }
}
} // namespace vandrelith::dsp::sublayer
