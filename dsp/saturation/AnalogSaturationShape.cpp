/*
 * Computes one output sample of the saturation curve from an input, a drive, a bias and a model.
 * makeAnalogShapeSetting turns drive and bias into a gain and an offset, including the costly
 * power, and shapeSample applies them, picks the curve and scales the result down as the gain
 * rises. The functions keep no state and leave in the value at rest, which bias and some curves
 * make non-zero, so a caller that wants no offset subtracts it.
 */
#include "dsp/saturation/AnalogSaturationShape.h"

#include <cmath>

namespace vandrelith::dsp::saturation
{
namespace
{
float clampTo (float v, float lo, float hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
float withSignOf (float magnitude, float sign) noexcept { return sign < 0.0f ? -magnitude : magnitude; }

// The Chebyshev terms add fixed amounts of second, third and fifth harmonic on top of each knee.
float shapeModel0 (float u) noexcept
{
    u = clampTo (u, -1.5f, 1.5f);
    const auto a = std::abs (u);
    const auto s = a > 0.45f ? withSignOf (0.45f + 0.55f * std::tanh ((a - 0.45f) * 3.0f), u)
                             : u - 0.15f * u * u * u;
    const auto w = u / 1.5f;
    return s * (1.0f - 0.2f * std::abs (s)) + 0.01f * (4.0f * w * w - 3.0f) * w;
}

float shapeModel1 (float u) noexcept
{
    // The curve works on the magnitude and gets its sign back at the end, so f(-u) = -f(u).
    u = clampTo (u, -3.0f, 3.0f);
    const auto a = std::abs (u);
    if (a < 0.3f)
        return u;

    const auto t = std::tanh ((a - 0.3f) * 2.0f);
    const auto w = a / 3.0f;
    const auto m = 0.3f + 0.7f * t + 0.05f * (2.0f * w * w - 1.0f) + 0.02f * (4.0f * w * w - 3.0f) * w;
    return u < 0.0f ? -m : m;
}

float shapeModel2 (float u) noexcept
{
    u = clampTo (u, -2.0f, 2.0f);
    const auto h = u / 2.0f;
    const auto h2 = h * h;
    // At u = 0 the second-order term leaves 0.8 * -0.08 = -0.064, one reason for callers to
    // subtract the value at rest.
    const auto c = std::tanh (1.2f * u) + 0.08f * (2.0f * h2 - 1.0f) + 0.04f * (4.0f * h2 - 3.0f) * h
                   + 0.02f * (16.0f * h2 * h2 - 20.0f * h2 + 5.0f) * h;
    return 0.8f * c * (1.0f - 0.1f * std::abs (u));
}

float shapeModel3 (float u) noexcept
{
    u = clampTo (u, -1.8f, 1.8f);
    const auto u2 = u * u;
    // The even powers make the halves differ: u = 1 gives 0.76 but u = -1 gives -0.58.
    const auto p = u - 0.33f * u2 * u + 0.06f * u2 + 0.03f * u2 * u2;
    if (std::abs (p) > 0.9f)
    {
        const auto y = 0.9f + 0.1f * std::tanh ((std::abs (p) - 0.9f) * 5.0f);
        return p < 0.0f ? -y : y;
    }
    return p;
}

float shapeModel4 (float u) noexcept
{
    // Different knees up (0.3) and down (-0.36) make the curve asymmetric: even harmonics.
    u = clampTo (u, -2.0f, 2.0f);
    float v = u;
    if (u > 0.3f)
        v = 0.3f + 0.5f * std::tanh ((u - 0.3f) * 3.0f);
    else if (u < -0.36f)
        v = -0.36f + 0.6f * std::tanh ((u + 0.36f) * 2.0f);
    return clampTo (v + 0.02f * v * v, -1.0f, 1.0f);
}

float shapeModel5 (float u) noexcept
{
    constexpr auto threePi = 9.424778f;
    constexpr auto fivePi = 15.707964f;
    constexpr auto sevenPi = 21.99115f;

    u = clampTo (u, -2.2f, 2.2f);
    // atanh is infinite at 1 and -1, so its argument stops at 0.95, reached at |u| of about 1.36.
    const auto d = clampTo (0.7f * u, -0.95f, 0.95f);
    const auto a = 1.2f * std::atanh (d) + 0.1f * std::sin (threePi * u) + 0.05f * std::sin (fivePi * u);
    return clampTo ((a + 0.025f * std::sin (sevenPi * u)) * (1.0f + 0.2f * std::abs (u)), -1.0f, 1.0f);
}
} // namespace

AnalogShapeSetting makeAnalogShapeSetting (float drive, float bias, AnalogSaturationProcessor::Model model) noexcept
{
    const auto driveDb = 20.0f * drive;
    // A drive of 0.5 means 10 dB, a gain of about 3.16; a full drive of 1 means 20 dB, a gain of
    // 10.
    const auto gain = driveDb > -100.0f ? std::pow (10.0f, driveDb * 0.05f) : 0.0f;

    auto scaledBias = (int) model < 2 ? bias * 0.6f : bias;
    scaledBias *= 0.3f;
    // The offset grows with drive: for bias 1 and drive 0.5 it is 1.5 * 0.3 = 0.45, or 0.27 for
    // models 0 and 1.
    return { drive, gain, (1.0f + drive) * scaledBias };
}

float shapeSample (float x, const AnalogShapeSetting& setting, AnalogSaturationProcessor::Model model) noexcept
{
    const auto u = x * setting.gain + setting.offset;

    float y;
    switch ((int) model)
    {
        case 0: y = shapeModel0 (u); break;
        case 1: y = shapeModel1 (u); break;
        case 2: y = shapeModel2 (u); break;
        case 3: y = shapeModel3 (u); break;
        case 4: y = shapeModel4 (u); break;
        case 5: y = shapeModel5 (u); break;
        default: y = u; break;
    }

    // Keep loudness roughly level as drive rises.
    const auto k = (std::abs (setting.offset) + 1.0f) * setting.gain;
    // With drive 1 and no bias k is 10, so y is divided by sqrt (9 * 0.5 + 1), about 2.35; drive 0
    // divides by 1.
    if (k > 1.0f)
        y /= std::sqrt ((k - 1.0f) * setting.drive * 0.5f + 1.0f);

    return y;
}

float evaluateAnalogShapeSample (float x, float drive, float bias, AnalogSaturationProcessor::Model model) noexcept
{
    return shapeSample (x, makeAnalogShapeSetting (drive, bias, model), model);
}
} // namespace vandrelith::dsp::saturation
