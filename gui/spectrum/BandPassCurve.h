#pragma once

#include "gui/spectrum/PitchFollowing.h"
#include "gui/spectrum/ResponseCurve.h"

namespace vandrelith
{
/** The sub layer's capture band around the tracked (or fallback) centre: a band-pass shape whose
    peak sits on the sub layer's gain (placed as the gain slider places it), filled to the bottom. */
class BandPassCurve : public ResponseCurve
{
public:
    static constexpr int numPoints = 200;

    explicit BandPassCurve (Context&);

    struct Values
    {
        float gainDb = 0.0f;
        float widthLowHz = 15.0f;
        float widthHighHz = 15.0f;
        int slopeOrder = 1;
        float centreHz = 40.0f;
    };

    struct Edges
    {
        float lo, hi;
    };

    /** The band edges: lo = max(10, centre - max(2, low width)), hi = max(centre + max(2, high width), lo + 1). */
    static Edges edges (const Values&) noexcept;

    /** The level in dB at f, relative to the gain line (0 dB at the centre unless the band is too
        narrow to reach it: the lift is at most 12 times). */
    static float relativeLevelDb (const Values&, float f) noexcept;

    const Values& getDrawnValues() const noexcept { return drawn; }

private:
    Values targets() const;
    void jumpToTargets() override;
    void followTargets (float e) override;
    void buildCurve (juce::Path&, float width, float height) override;
    juce::Colour curveColour() const override;

    ParameterValue gain, widthLow, widthHigh, slope;
    TrackedFrequency frequency;
    Values drawn;
    Values smoothed { 0.0f, 15.0f, 15.0f, 1, -1.0f };
};
} // namespace vandrelith
