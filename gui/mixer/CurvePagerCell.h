#pragma once

#include "gui/mixer/MixSlider.h"
#include "gui/mixer/MixerCell.h"
#include "gui/mixer/MixerPager.h"
#include "gui/mixer/ParamPoller.h"
#include "gui/toolkit/PolledView.h"
#include "gui/toolkit/UiTimer.h"

struct ParameterStruct;

namespace vandrelith
{
/** The base of the curve cells (saturation, compression): a curve area in the left 70 % that the
    subclass paints, a pager under it that steps the module's choice parameter (triangles, dots, or a
    vertical drag on the curve area), and the amount slider with its read-out in the right 30 %.
    Edits open "Mixer pager edit" or "Mixer slider edit". The 30 Hz poll runs while the cell is
    visible. */
class CurvePagerCell : public MixerCell, public PolledView, private UiTimer
{
public:
    CurvePagerCell (Context& context, juce::String title, juce::RangedAudioParameter* amount, juce::RangedAudioParameter* choice,
                    SourceId id);
    ~CurvePagerCell() override;

    virtual void paintCurve (juce::Graphics&) const = 0;
    virtual int pagerCount() const = 0;
    virtual int pagerActiveIdx() const = 0;
    virtual juce::String pagerLabelText() const = 0;
    virtual juce::String readoutText() const = 0;
    virtual bool shouldRepaintOnTimer() const;
    void timerCallback() override;
    void pollNow() override { timerCallback(); }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void visibilityChanged() override;
    void themeChanged (Theme) override;

    /** Gives the amount slider the theme's fill gradient (bottom and top colours) and switches it on. */
    void applySliderGradient();

    /** The curve area (cell pixels): L = 0.7 x the width wide, between the headline and the pager. */
    juce::Rectangle<float> curveArea() const;

    int tooltipZone = 0; // 0 none, 1 curve area, 2 pager, 3 amount slider
    const ParameterStruct* choiceInfo = nullptr;
    const ParameterStruct* amountInfo = nullptr;
    MixSlider slider;
    ParamPoller poller;
    MixerPager pager;
    juce::RangedAudioParameter* choiceParam = nullptr;
    int dragPixelsPerStep = 28;
    int dragStartIndex = 0;
    int dragStartY = -1;
    bool cmdClickPending = false;
    bool dragMoved = false;
    bool gestureActive = false;

private:
    struct SliderColumn
    {
        float width, centre;
    };
    SliderColumn sliderColumn() const;
    int curveLeftWidth() const;
    void refreshGeometry();
    int activeIndex (int count) const;
    void selectIndex (int index, int current);
    void publishZone (int zone, const ParameterStruct* record);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CurvePagerCell)
};
} // namespace vandrelith
