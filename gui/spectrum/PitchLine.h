#pragma once

#include "gui/spectrum/CurveSupport.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/UiTimer.h"

namespace vandrelith
{
class SpectrumFreqAxis;

/** A dashed vertical line at the detected pitch. It follows a trusted detection (pitch-tracked
    mode, confidence at least the threshold), holds 120 ms after detection stops, then fades by
    0.8309504 per 30 Hz tick; it vanishes at once when no module follows the pitch. Only the columns
    it leaves and enters are repainted, and none while an opaque cover hides it. */
class PitchLine : public Component,
                  private UiTimer
{
public:
    static constexpr float holdMilliseconds = 120.0f;
    static constexpr float tickMilliseconds = 33.333336f;
    static constexpr float fadeFactor = 0.8309504f;

    explicit PitchLine (Context&);
    ~PitchLine() override;

    void setFrequencyAxis (const SpectrumFreqAxis* panelAxis) noexcept { frequencyAxis = panelAxis; }

    /** Puts the line at the detected pitch at once (after the plot changed); nothing before the
        first detection or while no pitch is detected. */
    void updatePosition();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One 30 Hz tick (the timer's). */
    void tick();

    float lineX = -1.0f;
    bool detected = false;
    float holdMs = 0.0f;
    float alpha = 0.0f;

private:
    void timerCallback() override { tick(); }
    bool hasValidDetection() const;
    float xForPitch (float hz) const;
    void repaintStrip (float x1, float x2);

    ParameterValue confidenceThreshold, processingMode;
    ParameterValue subAuto, resonanceAuto, rootAuto;
    const SpectrumFreqAxis* frequencyAxis = nullptr;
    juce::Rectangle<int> pendingStrip; // columns left or entered under a cover, drawn when it goes
};
} // namespace vandrelith
