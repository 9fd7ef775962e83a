/*
 * Designs two biquads whose doubled cascade has the magnitude of three weighted bands, and filters
 * each channel through them. setDesignInputs only stores values, updateCoefficients turns them
 * into target, and makeTargetCurrent or glideToTarget moves target into current, which process and
 * getMagnitude read. prepare does not redesign, so a new sample rate needs updateCoefficients and
 * one of those two calls after it.
 */
#include "dsp/filters/ThreeBandBlendEq.h"

#include <cmath>
#include <complex>
#include <numbers>

namespace
{
struct NumeratorSection
{
    double c = 0.0; // coefficient of s
    double e = 0.0; // constant term
};

/** The two analogue sections s² + c·s + e whose product P has |P(jω)|² = (ω⁴ + z1)(ω⁴ + z2),
    where z1, z2 are the roots of t·z² − r·z + w = 0 (w = the sub weight). */
std::array<NumeratorSection, 2> numeratorSections (double t, double r, double w) noexcept
{
    const auto delta = r * r - 4.0 * t * w;

    if (delta >= 0.0)
    {
        // The larger root directly, the smaller through the product of the roots, so the
        // subtraction of nearly equal numbers never loses the small root.
        const auto zLarge = (r + std::sqrt (delta)) / (2.0 * t);
        // The test avoids 0/0 when both roots are zero.
        const auto zSmall = zLarge > 0.0 ? w / (t * zLarge) : 0.0;

        const auto section = [] (double z) -> NumeratorSection
        {
            // With q⁴ = z, the section s² + √2·q·s + q² has the squared magnitude ω⁴ + z. For z =
            // 16, q is 2 and (4 - ω²)² + 8ω² = ω⁴ + 16.
            const auto q = std::pow (z, 0.25);
            if (! std::isfinite (q) || q < 0.0)
                return {};
            return { std::numbers::sqrt2 * q, q * q };
        };

        return { section (zSmall), section (zLarge) };
    }

    // Complex pair: |s⁴ + z|² sections come from the fourth roots of −z in the left half-plane.
    const std::complex<double> z (r / (2.0 * t), std::sqrt (-delta) / (2.0 * t));
    const auto minusZ = -z;
    const auto rho = std::pow (std::abs (minusZ), 0.25);
    const auto psi = std::arg (minusZ);

    if (! std::isfinite (rho) || rho < 0.0)
        return {};

    std::array<NumeratorSection, 2> sections {};
    int found = 0;

    for (int k = 0; k < 4 && found < 2; ++k)
    {
        // The four roots lie a quarter turn apart, and those with a negative real part keep the
        // filter minimum-phase. Each is joined with its conjugate, which gives the real section s²
        // + 2|re|·s + ρ².
        const auto re = rho * std::cos (psi / 4.0 + (double) k * std::numbers::pi / 2.0);
        if (re < 0.0)
            sections[(size_t) found++] = { 2.0 * std::abs (re), rho * rho };
    }

    return sections;
}

ThreeBandBlendEq::Biquad bilinear (NumeratorSection n, double g, double omega, double k) noexcept
{
    // Substitutes s = k(1 - z⁻¹)/(1 + z⁻¹) and divides by d so that a0 is 1. With n.c = √2·omega,
    // n.e = omega² and g = 1, numerator and denominator coincide and the section passes its input
    // unchanged.
    const auto k2 = k * k;
    const auto o2 = omega * omega;
    const auto d = k2 + std::numbers::sqrt2 * omega * k + o2;

    return { g * (k2 + n.c * k + n.e) / d,
             2.0 * g * (n.e - k2) / d,
             g * (k2 - n.c * k + n.e) / d,
             2.0 * (o2 - k2) / d,
             (o2 + k2 - std::numbers::sqrt2 * omega * k) / d };
}

std::complex<double> response (const ThreeBandBlendEq::Biquad& c, std::complex<double> zInv) noexcept
{
    const auto zInv2 = zInv * zInv;
    return (c.b0 + c.b1 * zInv + c.b2 * zInv2) / (1.0 + c.a1 * zInv + c.a2 * zInv2);
}
} // namespace

void ThreeBandBlendEq::prepare (double newSampleRate, int numChannels)
{
    sampleRate = newSampleRate;
    states.assign ((size_t) juce::jmax (numChannels, 0), BiquadState {});
}

void ThreeBandBlendEq::reset() noexcept
{
    for (auto& state : states)
        state = BiquadState {};
}

void ThreeBandBlendEq::setDesignInputs (double subWeight, double lowWeight, double highWeight, double f1Hz, double f2Hz) noexcept
{
    wSub = subWeight;
    wLow = lowWeight;
    wHigh = highWeight;
    f1 = f1Hz;
    f2 = f2Hz;
}

void ThreeBandBlendEq::updateCoefficients() noexcept
{
    const auto fs = juce::jmax (sampleRate, 1.0);
    const auto k = 2.0 * fs;
    // Pre-warping makes the bilinear transform land each crossover on its own frequency. The
    // limits keep tan below its pole at fs/2 and keep omega above 0, since its fourth power is a
    // divisor below.
    const auto warp = [&] (double f) { return k * std::tan (std::numbers::pi * juce::jlimit (1.0e-3, 0.49 * fs, f) / fs); };
    const auto omega1 = warp (f1);
    const auto omega2 = warp (f2);
    const auto p1 = std::pow (omega1, 4.0);
    const auto p2 = std::pow (omega2, 4.0);

    // With all weights at 1 the roots are p1 and p2, so each numerator equals one of the
    // denominators.
    const auto t = wHigh / (p1 * p2);
    const auto r = wSub / p2 + wLow / p1;
    const auto sections = numeratorSections (t, r, wSub);

    // The section with the smaller constant term goes with f1, so that for f1 below f2 equal
    // weights cancel section by section.
    const auto smaller = sections[0].e <= sections[1].e ? 0 : 1;
    // The signal passes four sections, so each carries the fourth root: a wHigh of 16 gives g = 2,
    // and 2⁴ restores 16.
    const auto g = std::pow (wHigh, 0.25);

    target[0] = bilinear (sections[(size_t) smaller], g, omega1, k);
    target[1] = bilinear (sections[(size_t) (1 - smaller)], g, omega2, k);
}

void ThreeBandBlendEq::makeTargetCurrent() noexcept
{
    current = target;
    increment = {};
    countdown = 0;
}

void ThreeBandBlendEq::glideToTarget (int numSamples) noexcept
{
    if (numSamples <= 0)
    {
        makeTargetCurrent();
        return;
    }

    for (size_t i = 0; i < 2; ++i)
    {
        current[i].a1 = target[i].a1;
        current[i].a2 = target[i].a2;
        // The step starts from the value reached so far, so a call during a glide continues
        // without a jump. Going from 1 to 2 over 4 samples adds 0.25 each time.
        increment[i].b0 = (target[i].b0 - current[i].b0) / numSamples;
        increment[i].b1 = (target[i].b1 - current[i].b1) / numSamples;
        increment[i].b2 = (target[i].b2 - current[i].b2) / numSamples;
    }

    countdown = numSamples;
}

namespace
{
inline double runCascade (const std::array<ThreeBandBlendEq::Biquad, 2>& c, std::array<double, 8>& s, double u) noexcept
{
    for (size_t stage = 0; stage < 4; ++stage)
    {
        // Stages 0 to 3 use sections A, B, A, B, but each keeps its own two states.
        const auto& q = c[stage & 1];
        auto& s1 = s[2 * stage];
        auto& s2 = s[2 * stage + 1];
        const auto y = q.b0 * u + s1;
        s1 = q.b1 * u - q.a1 * y + s2;
        s2 = q.b2 * u - q.a2 * y;
        u = y;
    }

    return u;
}
} // namespace

void ThreeBandBlendEq::process (float* const* channels, int numChannels, int numSamples) noexcept
{
    const auto channelsToFilter = juce::jmin (numChannels, (int) states.size());
    int i = 0;

    // While the numerators glide every sample needs its own coefficients.
    for (; i < numSamples && countdown > 0; ++i)
    {
        for (size_t s = 0; s < 2; ++s)
        {
            current[s].b0 += increment[s].b0;
            current[s].b1 += increment[s].b1;
            current[s].b2 += increment[s].b2;
        }

        // Ending on the target itself removes the rounding error gathered by the repeated
        // additions.
        if (--countdown == 0)
            current = target;

        for (int c = 0; c < channelsToFilter; ++c)
            channels[c][i] = (float) runCascade (current, states[(size_t) c].s, (double) channels[c][i]);
    }

    // At rest the coefficients are fixed, so each channel runs on its own.
    for (int c = 0; c < channelsToFilter; ++c)
    {
        auto& s = states[(size_t) c].s;
        auto* samples = channels[c];

        for (int j = i; j < numSamples; ++j)
            samples[j] = (float) runCascade (current, s, (double) samples[j]);
    }
}

double ThreeBandBlendEq::getMagnitude (double frequencyHz) const noexcept
{
    const auto w = 2.0 * std::numbers::pi * frequencyHz / juce::jmax (sampleRate, 1.0);
    const auto zInv = std::polar (1.0, -w);
    const auto ab = response (current[0], zInv) * response (current[1], zInv);
    // std::norm returns the squared magnitude, which accounts for A·B running twice: a single pass
    // of 0.5 gives 0.25.
    return std::norm (ab);
}
