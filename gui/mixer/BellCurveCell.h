#pragma once

#include "gui/mixer/PlotCell.h"
#include "gui/mixer/SignatureGradientFill.h"

#include <array>

namespace vandrelith
{
/** The root boost's cell: the bell filter at the detected root as a filled, tapered ribbon over a
    family of faint bells for every gain step, a dashed 0 dB line and a dB axis. Dragging sets the
    gain (vertically) and the Q (horizontally); the wheel sets the Q. */
class BellCurveCell : public PlotCell
{
public:
    explicit BellCurveCell (Context& context);
    ~BellCurveCell() override;

    /** The 81 points of a bell of the given gain: x from 4 to plotWidth - 4 units, y = cy -
        sin(pi f)^p x gain x hh / 18, the ends on the centre line. */
    struct Bell
    {
        std::array<float, 81> xs {}, ys {}, weights {};
    };
    static Bell makeBell (float gainDb, float exponent, float plotWidth, float centreY, float halfHeight, float scale);

    /** The bell's exponent p for the normalised Q: 1.25 at the widest, 4.4 at the narrowest. */
    static float exponentForQ (float normalisedQ) noexcept { return 1.25f + 3.15f * normalisedQ; }

    void paintPlot (juce::Graphics&) override;
    void mouseDownOnPlot (const juce::MouseEvent&) override;
    void mouseDragOnPlot (const juce::MouseEvent&) override;
    void mouseUpOnPlot (const juce::MouseEvent&) override;
    void mouseDoubleClickOnPlot (const juce::MouseEvent&) override;
    bool mouseWheelOnPlot (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    const ParameterStruct* plotTooltipParam() const override;

    std::atomic<float>* gainRaw = nullptr;
    juce::RangedAudioParameter* gainParam = nullptr;
    std::atomic<float>* qRaw = nullptr;
    juce::RangedAudioParameter* qParam = nullptr;
    float gain = 0.0f; // polled raw gain, dB
    float q = 1.0f;    // polled raw Q
    float dragStartGain = 0.0f;
    float dragStartQ = 0.0f;
    int dragStartY = 0;

private:
    float normalisedQ() const;
    void refreshBells (float plotWidth, float top, float bottom);

    /** What the paint draws, kept while size, scale, Q and gain stay the same. */
    struct Drawing
    {
        int width = -1, height = -1;
        float scale = 0.0f, exponent = -1.0f, gain = -100.0f;
        std::array<juce::Path, 15> family; // stroke outlines
        EdgeTaperedFill fill;
        juce::Path ribbon;
        bool familyValid = false;
    };
    Drawing drawing;
    bool gesturesOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BellCurveCell)
};
} // namespace vandrelith
