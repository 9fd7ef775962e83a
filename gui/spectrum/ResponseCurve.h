#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/UiTimer.h"

namespace vandrelith
{
class SpectrumFreqAxis;

/** What the four switchable response curves of the spectrum panel share: a full-panel layer that
    draws the response of a module's parameters, shown at once by setActive (true) and faded out
    linearly over 0.8 s after setActive (false), smoothing its values towards the parameters at 30 Hz
    while it is active or fading. Subclasses say what they draw. Message thread only. */
class ResponseCurve : public Component,
                      private UiTimer
{
public:
    static constexpr double fadeSeconds = 0.8;
    static constexpr int tickHz = 30;

    ~ResponseCurve() override;

    /** On: a fully faded curve first jumps to its parameters; it shows at full strength at once.
        Off: starts the fade-out. The same value again changes nothing. */
    void setActive (bool on);

    /** Recomputes the curve (and its fill) at the current size and axis range. */
    void rebuildPath();

    /** Maps through this panel axis instead of the process-wide one. */
    void setFrequencyAxis (const SpectrumFreqAxis* panelAxis) noexcept { frequencyAxis = panelAxis; }

    bool isActive() const noexcept { return active; }
    float getAlpha() const noexcept { return alpha; }

    /** Active or not yet faded out: the panel redraws such curves when the plot changes. */
    bool isShown() const noexcept { return active || alpha >= 0.01f; }

    const juce::Path& getPath() const noexcept { return path; }

    void paint (juce::Graphics&) override;
    void resized() override;

protected:
    /** Where the fill under (or over) the curve ends. */
    enum class FillEdge { middle, bottom };

    ResponseCurve (Context&, FillEdge);

    /** Smoothed and drawn values become the parameters' current targets. */
    virtual void jumpToTargets() = 0;

    /** One tick: move the smoothed values with factor e (0: to the targets) and, when they moved far
        enough from the drawn ones, take them as drawn and call redraw(). */
    virtual void followTargets (float e) = 0;

    /** Builds the curve for the drawn values into the (cleared) path; the size is positive. */
    virtual void buildCurve (juce::Path&, float width, float height) = 0;

    /** Whether the drawn values make a visible curve (a flat response draws none). */
    virtual bool hasVisibleCurve() const { return true; }

    virtual juce::Colour curveColour() const = 0;

    /** Drawn under the curve while the curve is visible at all (the equaliser's crossover lines). */
    virtual void paintBackdrop (juce::Graphics&, juce::Colour) {}

    void redraw();

    /** The axis this curve maps through: its panel's, else the process-wide one. */
    const SpectrumFreqAxis* axisInUse() const noexcept;

    /** x of a frequency over this view's width. */
    float xFor (float hz) const noexcept;

    /** The range of frequencies to draw in log10 Hz; `capAtNyquist` limits the top to what a filter
        at the processor's sample rate can be evaluated at. */
    float rangeLo() const noexcept;
    float rangeHi (bool capAtNyquist) const noexcept;

    /** Builds a curve point by point: the first point starts it, the others draw lines. */
    struct PolyLine
    {
        void to (float x, float y)
        {
            if (started)
                path.lineTo (x, y);
            else
                path.startNewSubPath (x, y);
            started = true;
        }

        juce::Path& path;
        bool started = false;
    };

    /** Continues the curve flat to the x of the range's upper end when that lies further right. */
    void extendToRangeEnd (juce::Path&) const;

    double sampleRate() const noexcept;

    static double nowSeconds();

    bool active = false;
    float alpha = 0.0f;
    double fadeStartSec = -1.0; // negative: no fade running
    juce::Path path;

private:
    void timerCallback() override;
    void buildFill();

    FillEdge fillEdge;
    juce::Path fillPath;
    const SpectrumFreqAxis* frequencyAxis = nullptr;
};
} // namespace vandrelith
