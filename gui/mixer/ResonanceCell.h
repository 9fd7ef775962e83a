#pragma once

#include "gui/mixer/MaskedPathFill.h"
#include "gui/mixer/PlotCell.h"

#include <array>
#include <vector>

namespace vandrelith
{
/** The resonance module's cell: the live magnitude response of a four-pole ladder low-pass whose
    feedback follows "reso_amount", over a fan of eight responses for the amounts 0, 1/7, ..., 1, with
    the lift above the resting response filled. Dragging the plot vertically sets the amount. */
class ResonanceCell : public PlotCell
{
public:
    explicit ResonanceCell (Context& context);
    ~ResonanceCell() override;

    struct PlotGeom
    {
        float top = 0.0f;        // y of +14 dB
        float bottom = 0.0f;     // y of -32 dB
        float curveX = 0.0f;     // where the response's frequency axis starts
        float curveWidth = 0.0f; // length of that axis
        float left = 0.0f;       // x of the first sample
    };

    struct FanPose
    {
        float shiftX = 0.0f, shiftY = 0.0f; // pixels added to the response's position
        float feedback = 0.0f;              // the ladder's feedback k
    };

    struct SampledCurve
    {
        std::vector<float> xs, ys;
        juce::Path path;
        float minY = 0.0f;
        float peakX = 0.0f, peakY = 0.0f; // the handle position
    };

    struct LivePlotSamples
    {
        PlotGeom geom;
        float rightX = 0.0f;
        SampledCurve live, rest;
        juce::Path lift;
        bool hasLive = false;
    };

    PlotGeom plotGeom() const;

    /** The response for a pose, sampled at 241 points from geom.left to rightX. */
    SampledCurve sampleMoog (const PlotGeom& geom, const FanPose& pose, float rightX) const;

    /** The pose of fan curve r (0..7); the live curve at amount a uses r = 7 a. */
    FanPose fanPose (float r) const;

    /** Live and resting curves and the lift between them, for an amount above 0. */
    LivePlotSamples sampleLive (float amount) const;

    /** The outline of the region where the live curve lies on or above the resting one (the longest
        such run of samples, closed along the resting curve); empty without one. */
    static juce::Path liftRegion (const SampledCurve& live, const SampledCurve& rest);

    void paintPlot (juce::Graphics&) override;
    void mouseDownOnPlot (const juce::MouseEvent&) override;
    void mouseDragOnPlot (const juce::MouseEvent&) override;
    void mouseUpOnPlot (const juce::MouseEvent&) override;
    void mouseDoubleClickOnPlot (const juce::MouseEvent&) override;
    const ParameterStruct* plotTooltipParam() const override;

    std::atomic<float>* amountRaw = nullptr;
    juce::RangedAudioParameter* amountParam = nullptr;
    float cachedAmount = -1.0f;
    float dragStartAmount = 0.0f;
    int dragStartY = 0;

private:
    void refreshFan (const PlotGeom&);
    void refreshLive (const PlotGeom&, float amount);
    juce::Image makeLiftMask (const LivePlotSamples&, juce::Rectangle<float> bounds, juce::Point<float> origin) const;
    void paintLift (juce::Graphics&) const;

    /** What the paint draws, kept while size, scale and amount stay the same. */
    struct Drawing
    {
        int width = -1, height = -1;
        float scale = 0.0f, amount = -1.0f;
        std::array<juce::Path, 8> fan; // stroke outlines
        LivePlotSamples samples;
        juce::Path liveOutline;         // the stroke or the lens ribbon
        MaskedPathFill lift; // faded by a mask on the pixel grid
        juce::Rectangle<float> liftBounds;
        juce::Point<float> handle;
        int fanWidth = -1, fanHeight = -1;
        float fanScale = 0.0f;
    };
    Drawing drawing;
    bool gestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResonanceCell)
};
} // namespace vandrelith
