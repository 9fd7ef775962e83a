#pragma once

#include "gui/mixer/PlotCell.h"
#include "gui/mixer/SignatureGradientFill.h"

#include <array>
#include <map>
#include <memory>

namespace vandrelith
{
/** The sub layer's cell: its capture band as a bell whose height follows the gain and whose width
    follows the slope, over fainter reference bells and a gain axis. Dragging the plot sets the gain
    (vertically) and the slope (by horizontal position); the labels on the left edge pick the slope,
    the wheel steps it, and the button in the corner toggles solo (blinking while on). */
class SubLayerCell : public PlotCell
{
public:
    explicit SubLayerCell (Context& context);
    ~SubLayerCell() override;

    /** The cell's plot geometry in plot coordinates (pixels). */
    struct Geometry
    {
        float scale = 1.0f, plotWidth = 0.0f, top = 0.0f, bottom = 0.0f;
        juce::Rectangle<float> solo;

        juce::Point<float> slopeLabelCentre (int index, float cellHeight) const;
        juce::Rectangle<float> slopeHitBox (int index, float cellHeight) const;
    };

    Geometry geometry() const;

    /** The slope label whose hit box holds the point (plot coordinates), or -1. */
    int slopeIndexAt (juce::Point<float> p) const;

    /** An open 81-point bell between x = 4 and width - 4 units: gaussian of the given sigma about the
        centre, rising from `bottom` by (gainDb + 100) / 112 of the band; 12 dB reaches `top`. */
    juce::Path buildBellPath (float scale, float gainDb, float width, float top, float bottom, float sigma) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void paintPlot (juce::Graphics&) override;
    void mouseDownOnPlot (const juce::MouseEvent&) override;
    void mouseDragOnPlot (const juce::MouseEvent&) override;
    void mouseUpOnPlot (const juce::MouseEvent&) override;
    void mouseDoubleClickOnPlot (const juce::MouseEvent&) override;
    bool mouseWheelOnPlot (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void onTimerTick() override;
    const ParameterStruct* plotTooltipParam() const override;
    const ParameterStruct* auxiliaryTooltipParamAt (juce::Point<float>) const override;
    float plotContentOffsetX() const override;
    bool plotConsumesHover (juce::Point<float>) const override;
    void themeChanged (Theme) override;

    std::atomic<float>* gainRaw = nullptr;
    std::atomic<float>* slopeRaw = nullptr;
    juce::RangedAudioParameter* gainParam = nullptr;
    juce::RangedAudioParameter* slopeParam = nullptr;
    juce::RangedAudioParameter* soloParam = nullptr;
    std::atomic<float>* soloRaw = nullptr;
    float cachedSolo = -1.0f;
    bool soloHovered = false;
    float soloPulsePhase = 0.0f;
    int hoveredSlope = -1;
    float cachedGain = -1.0f;
    float cachedSlope = -1.0f;
    float wheelAccumulator = 0.0f;
    float dragStartGain = 0.0f;
    int dragStartY = 0;
    bool dragGesturesOpen = false;

private:
    int currentSlopeIndex() const;
    float normalisedGain() const;
    bool soloOn() const;
    bool soloBright() const;
    juce::Colour soloColour() const;
    void refreshBells (const Geometry&);
    void paintSoloButton (juce::Graphics&, const Geometry&);
    void paintSlopeLabels (juce::Graphics&);

    /** The bells drawn for one size, slope and gain; rebuilt only when one of them changes. */
    struct Bells
    {
        int width = -1, height = -1, slope = -1;
        float scale = 0.0f, level = -1.0f;
        std::array<juce::Path, 6> grid; // stroke outlines
        EdgeTaperedFill fill;
        juce::Path ribbon;
    };
    Bells bells;
    std::map<juce::uint32, std::unique_ptr<juce::Drawable>> soloIcons; // by colour, for this theme

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SubLayerCell)
};
} // namespace vandrelith
