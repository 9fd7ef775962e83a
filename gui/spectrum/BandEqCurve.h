#pragma once

#include "gui/spectrum/CurveSupport.h"
#include "gui/spectrum/ResponseCurve.h"

#include <array>
#include <memory>

namespace vandrelith
{
/** The response of the three-band output equaliser (sub, low and high gains split at two
    crossovers with fourth-order Linkwitz-Riley shapes, as the engine splits them), 0 dB on the
    middle line and +-24 dB at the edges, with the crossovers as thin vertical lines. */
class BandEqCurve : public ResponseCurve
{
public:
    explicit BandEqCurve (Context&);

    struct Values
    {
        std::array<float, 3> gainsDb { 0.0f, 0.0f, 0.0f }; // sub, low, high
        std::array<float, 2> crossoversHz { -1.0f, -1.0f }; // sub-low, low-high; -1: none yet
    };

    /** The equaliser's response for a set of values at a sample rate (a crossover that is not
        positive counts as its default, 70 or 300 Hz). */
    class Response
    {
    public:
        Response (const Values& values, double sampleRate);
        ~Response();

        /** Level in dB at f (at most half the sample rate). */
        float levelDb (float f) const;

    private:
        struct Filters;
        std::unique_ptr<Filters> filters;
    };

    const Values& getDrawnValues() const noexcept { return drawn; }

private:
    Values targets() const;
    void jumpToTargets() override;
    void followTargets (float e) override;
    void buildCurve (juce::Path&, float width, float height) override;
    juce::Colour curveColour() const override;
    void paintBackdrop (juce::Graphics&, juce::Colour) override;

    std::array<ParameterValue, 3> gains;
    std::array<ParameterValue, 2> crossovers;
    Values drawn, smoothed;
};
} // namespace vandrelith
