#include "dsp/analysis/KWeightingChain.h"

#include <cmath>

namespace vandrelith
{
namespace
{
// The analogue prototype of BS.1770's pre-filter, bilinear-transformed per sample rate, so that
// 48 kHz lands on the published coefficients and every other rate has the same curve.
constexpr double shelfPiTimesCorner = 5284.078578647624; // pi x 1681.97 Hz
constexpr double shelfQ = 0.7071752369554196;
constexpr double shelfHighGain = 1.5848647011302448;     // +4.0 dB
constexpr double shelfBandGain = 1.2587209302323195;
constexpr double highPassPiTimesCorner = 119.80611514566837; // pi x 38.14 Hz
constexpr double highPassQ = 0.5003270373253953;
} // namespace

KWeightingChain::Biquad KWeightingChain::designShelf (double sampleRate) noexcept
{
    const auto k = std::tan (shelfPiTimesCorner / sampleRate);
    const auto kq = k / shelfQ;
    const auto a0 = 1.0 + kq + k * k;

    Biquad b;
    b.b0 = (shelfHighGain + shelfBandGain * kq + k * k) / a0;
    b.b1 = 2.0 * (k * k - shelfHighGain) / a0;
    b.b2 = (shelfHighGain - shelfBandGain * kq + k * k) / a0;
    b.a1 = 2.0 * (k * k - 1.0) / a0;
    b.a2 = (1.0 - kq + k * k) / a0;
    return b;
}

KWeightingChain::Biquad KWeightingChain::designHighPass (double sampleRate) noexcept
{
    const auto k = std::tan (highPassPiTimesCorner / sampleRate);
    const auto kq = k / highPassQ;
    const auto a0 = 1.0 + kq + k * k;

    Biquad b;
    b.b0 = 1.0;
    b.b1 = -2.0;
    b.b2 = 1.0;
    b.a1 = 2.0 * (k * k - 1.0) / a0;
    b.a2 = (1.0 - kq + k * k) / a0;
    return b;
}

void KWeightingChain::prepare (double sampleRate) noexcept
{
    shelf = designShelf (sampleRate);
    highPass = designHighPass (sampleRate);
}

void KWeightingChain::reset() noexcept
{
    shelf.s1 = shelf.s2 = 0.0;
    highPass.s1 = highPass.s2 = 0.0;
}
} // namespace vandrelith
