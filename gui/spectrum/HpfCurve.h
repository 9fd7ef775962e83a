#pragma once

#include "gui/spectrum/CurveSupport.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/UiTimer.h"

namespace vandrelith
{
class SpectrumFreqAxis;

/** The output high-pass filter's response, 0 dB at the top and -72 dB at the bottom, filled to the
    top edge. It eases in and out by itself (20 % of the way per 30 Hz tick) as `active` (written
    by the panel and the main view) and the cutoff (visible from 5 Hz) ask. */
class HpfCurve : public Component,
                 private UiTimer
{
public:
    static constexpr int numPoints = 200;

    explicit HpfCurve (Context&);
    ~HpfCurve() override;

    void rebuildPath();
    void setFrequencyAxis (const SpectrumFreqAxis* panelAxis) noexcept { frequencyAxis = panelAxis; }

    void paint (juce::Graphics&) override;
    void resized() override;

    const juce::Path& getPath() const noexcept { return path; }
    float getAlpha() const noexcept { return alpha; }
    float getSmoothedCutoff() const noexcept { return smoothedCutoff; }

    /** The curve is requested: "mixHpfPreview" on or the output's calibration page open. */
    bool active = false;

private:
    void timerCallback() override;

    ParameterValue cutoff, slope;
    float smoothedCutoff;
    int slopeIndex;
    float alpha = 0.0f;
    juce::Path path, fillPath;
    const SpectrumFreqAxis* frequencyAxis = nullptr;
};
} // namespace vandrelith
