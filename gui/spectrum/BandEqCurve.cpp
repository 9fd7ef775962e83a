/*
 * Turns the three band gains and two crossovers into a response curve. Parameter values pass
 * through two copies: smoothed approaches the targets step by step, and drawn takes it over only
 * once the difference would show, which triggers a redraw. Building the path creates a Response
 * from drawn, which designs its filters once and is then asked for the level at each point. The
 * crossover lines are painted from the same drawn values, so they stay in step with the curve.
 */
#include "gui/spectrum/BandEqCurve.h"

#include "gui/toolkit/LookAndFeel.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>

namespace vandrelith
{
namespace
{
    constexpr float defaultSubLowCrossover = 70.0f;
    constexpr float defaultLowHighCrossover = 300.0f;

    // At -100 dB or below the band is fully silent rather than very quiet; 6 dB gives a factor of
    // about 2.
    float linearGain (float db) noexcept { return db <= -100.0f ? 0.0f : juce::Decibels::decibelsToGain (db, -1000.0f); }

    // The squared magnitude of a second-order section equals the magnitude of two in series, which
    // is the fourth-order shape. At the cutoff it is 0.5, or about -6 dB.
    float power (const juce::dsp::IIR::Coefficients<double>& c, float f, double sampleRate)
    {
        const auto m = c.getMagnitudeForFrequency (f, sampleRate);
        return (float) (m * m);
    }
}

BandEqCurve::BandEqCurve (Context& c)
    : ResponseCurve (c, FillEdge::middle),
      gains { ParameterValue (c.parameters, "sat_band_sub", 0.0f), ParameterValue (c.parameters, "sat_band_low", 0.0f),
              ParameterValue (c.parameters, "sat_band_high", 0.0f) },
      crossovers { ParameterValue (c.parameters, "sat_sub_lo_xover", defaultSubLowCrossover),
                   ParameterValue (c.parameters, "sat_lo_hi_xover", defaultLowHighCrossover) }
{
}

BandEqCurve::Values BandEqCurve::targets() const
{
    Values v;
    for (size_t i = 0; i < 3; ++i)
        v.gainsDb[i] = gains[i].get();
    for (size_t i = 0; i < 2; ++i)
        v.crossoversHz[i] = crossovers[i].get();
    return v;
}

void BandEqCurve::jumpToTargets()
{
    smoothed = drawn = targets();
}

void BandEqCurve::followTargets (float e)
{
    const auto target = targets();
    for (size_t i = 0; i < 3; ++i)
        smoothed.gainsDb[i] = CurveMath::smoothTowards (smoothed.gainsDb[i], target.gainsDb[i], e);
    // Crossovers are not smoothed; they take their new value at once.
    smoothed.crossoversHz = target.crossoversHz;

    // Comparing with the drawn values, not the previous step, lets many tiny steps add up until
    // they pass the limit, so a slow change is not lost.
    auto moved = false;
    for (size_t i = 0; i < 3; ++i)
        moved = moved || std::abs (smoothed.gainsDb[i] - drawn.gainsDb[i]) > 0.01f;
    for (size_t i = 0; i < 2; ++i)
        moved = moved || std::abs (smoothed.crossoversHz[i] - drawn.crossoversHz[i]) > 0.01f;

    if (! moved)
        return;

    drawn = smoothed;
    redraw();
}

struct BandEqCurve::Response::Filters
{
    juce::dsp::IIR::Coefficients<double> lowPass1, highPass1, lowPass2, highPass2;
    std::array<float, 3> linearGains {};
    double sampleRate = 44100.0;
};

BandEqCurve::Response::Response (const Values& values, double rate) : filters (std::make_unique<Filters>())
{
    using Design = juce::dsp::IIR::ArrayCoefficients<double>;
    const auto fc1 = values.crossoversHz[0] > 0.0f ? values.crossoversHz[0] : defaultSubLowCrossover;
    const auto fc2 = values.crossoversHz[1] > 0.0f ? values.crossoversHz[1] : defaultLowHighCrossover;

    // Second-order sections at the default quality: squared, they are the engine's fourth-order
    // Linkwitz-Riley band shapes.
    filters->lowPass1 = Design::makeLowPass (rate, fc1);
    filters->highPass1 = Design::makeHighPass (rate, fc1);
    filters->lowPass2 = Design::makeLowPass (rate, fc2);
    filters->highPass2 = Design::makeHighPass (rate, fc2);
    filters->sampleRate = rate;

    for (size_t i = 0; i < 3; ++i)
        filters->linearGains[i] = linearGain (values.gainsDb[i]);
}

// Defined here because the unique_ptr can delete Filters only where that type is complete.
BandEqCurve::Response::~Response() = default;

float BandEqCurve::Response::levelDb (float f) const
{
    const auto& x = *filters;
    const auto a = power (x.lowPass1, f, x.sampleRate);
    const auto b = power (x.highPass1, f, x.sampleRate);
    const auto c = power (x.lowPass2, f, x.sampleRate);
    const auto d = power (x.highPass2, f, x.sampleRate);

    // The low and high bands share the first high-pass, and the second crossover splits them. With
    // all gains at 1, the 70 Hz crossover gives 0.5 + 0.5 * (c + d), and as c + d is 1 the sum is
    // 1, or 0 dB.
    const auto r = x.linearGains[0] * a + x.linearGains[1] * b * c + x.linearGains[2] * b * d;
    // The floor of 1e-6 keeps the logarithm finite when the bands are silent; it reads as -120 dB.
    return 20.0f * std::log10 (juce::jmax (1.0e-6f, r));
}

void BandEqCurve::buildCurve (juce::Path& p, float, float h)
{
    // With all three gains at about 0 dB nothing is added to the path.
    const auto flat = std::all_of (drawn.gainsDb.begin(), drawn.gainsDb.end(), [] (float db) { return std::abs (db) <= 0.01f; });
    if (flat)
        return;

    const Response response (drawn, sampleRate());
    const auto lo = rangeLo(), top = rangeHi (true);
    constexpr int numPoints = 200;

    PolyLine line { p };
    for (int i = 0; i < numPoints; ++i)
    {
        const auto f = CurveMath::logSpaced (lo, top, i, numPoints);
        // Half the height stands for 24 dB: at a height of 200, +12 dB lands at 100 - 50 = 50.
        line.to (xFor (f), h * 0.5f - response.levelDb (f) * (h * 0.5f) / 24.0f);
    }

    extendToRangeEnd (p);
}

juce::Colour BandEqCurve::curveColour() const
{
    return lookAndFeel.getColours().zoomIconActive;
}

void BandEqCurve::paintBackdrop (juce::Graphics& g, juce::Colour colour)
{
    const auto thickness = 0.9f * lookAndFeel.getUiScale();
    g.setColour (colour.withMultipliedAlpha (0.35f * alpha));

    for (const auto hz : drawn.crossoversHz)
        if (hz > 0.0f)
            g.fillRect (juce::Rectangle<float> (xFor (hz) - thickness * 0.5f, 0.0f, thickness, (float) getHeight()));
}
} // namespace vandrelith
