#pragma once

#include "gui/spectrum/PitchFollowing.h"
#include "gui/spectrum/ResponseCurve.h"

#include <vector>

namespace vandrelith
{
/** The root boost's bell at the tracked (or fallback) frequency, 0 dB on the middle line and
    +-24 dB at the edges (not clamped); hidden while its gain is 0 dB. The peak is always a vertex. */
class BellBoostCurve : public ResponseCurve
{
public:
    explicit BellBoostCurve (Context&);

    struct Values
    {
        float gainDb = 0.0f;
        float q = 1.0f;
        float frequencyHz = 40.0f;
    };

    /** The frequencies the curve is evaluated at for a width and a range (log10 Hz), with the peak
        frequency inserted at its place when it lies inside and is not already listed. */
    static std::vector<float> evaluationFrequencies (float width, float lo, float top, float peakHz);

    /** The level of the bell in dB at f, designed below Nyquist at any sample rate. */
    static float levelDb (const Values& values, float f, double sampleRate);

    const Values& getDrawnValues() const noexcept { return drawn; }
    const std::vector<float>& getEvaluatedFrequencies() const noexcept { return frequencies; }

private:
    Values targets();
    void jumpToTargets() override;
    void followTargets (float e) override;
    void buildCurve (juce::Path&, float width, float height) override;
    bool hasVisibleCurve() const override;
    juce::Colour curveColour() const override;

    ParameterValue gain, quality, trackingOffset;
    TrackedFrequency frequency;
    OffsetPreview preview;
    Values drawn;
    Values smoothed { 0.0f, 1.0f, -1.0f };
    std::vector<float> frequencies;
};
} // namespace vandrelith
