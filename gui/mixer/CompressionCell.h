#pragma once

#include "gui/mixer/CurvePagerCell.h"
#include "gui/mixer/CurvePainters.h"

#include <array>
#include <atomic>

namespace vandrelith
{
/** The compression module's cell: the static gain curve of the current threshold, ratio and style
    knee from -60 to 0 dB over the dashed identity, with a faint marker at the threshold; the pager
    steps the style, the slider sets the threshold. */
class CompressionCell : public CurvePagerCell
{
public:
    static constexpr int curvePoints = TransferCurve::points;
    static constexpr float customKneeDb = 6.0f;

    explicit CompressionCell (Context& context);
    ~CompressionCell() override;

    /** The knee of a style (the cached choice value, rounded halves away from zero): the ready-made
        styles' own knees, 6 dB for Custom and for any index that names no style, never below 1e-4. */
    static float kneeForStyle (float style) noexcept;

    /** The output level of the static curve for an input level (dB), with a soft knee of width
        `knee` centred on the threshold; ratios below 1 count as 1. */
    static float staticCurveDb (float inputDb, float threshold, float ratio, float knee) noexcept;

    /** The threshold marker's position between the plot box's left (0) and right (1) edges. */
    static float thresholdPosition (float threshold) noexcept;

    void paintCurve (juce::Graphics&) const override;
    int pagerCount() const override;
    int pagerActiveIdx() const override;
    juce::String pagerLabelText() const override;
    juce::String readoutText() const override;
    bool shouldRepaintOnTimer() const override;
    void themeChanged (Theme) override;

    std::atomic<float>* thresholdRaw = nullptr;
    std::atomic<float>* ratioRaw = nullptr;
    std::atomic<float>* styleRaw = nullptr;
    float threshold = 0.0f, ratio = 1.0f, style = 0.0f;

    /** The plot box (cell pixels) and its centre, at the current size and scale. */
    struct Box
    {
        float left, right, top, bottom;
        juce::Point<float> centre;
    };
    Box box() const;

    /** The drawn curve in cell pixels (97 points, with the identity under them) and its ribbon,
        rebuilt only when the size, the scale or a value changes. */
    struct Drawing : TransferCurve
    {
        int width = -1, height = -1;
        float scale = 0.0f, threshold = 1.0f, ratio = -1.0f, knee = -1.0f;
    };
    const Drawing& sampled() const;

private:
    mutable Drawing cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressionCell)
};
} // namespace vandrelith
