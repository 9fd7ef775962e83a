#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/RangeSlider.h"

namespace vandrelith
{
/** The saturation calibration page: drive, bias, quality, odd and even harmonics, curve shape, the
    frequency range the saturation acts on and the signal it is applied to. Every control is always
    live and shows its parameter through its attachment. Message thread only. */
class TunePage : public Component
{
public:
    explicit TunePage (Context& context);
    ~TunePage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;

    /** The tops of the eight rows in page units. */
    static constexpr std::array<float, 8> rowYs { 23.49525f, 45.49525f, 67.495255f, 87.495255f,
                                                  109.495255f, 131.49525f, 153.49525f, 178.49525f };

    /** The height of the page's content in page units. */
    static constexpr float contentHeight = 198.49525f;

    HorizontalSlider driveSlider;
    HorizontalSlider biasSlider;
    ModelGrid qualityGrid;
    HorizontalSlider oddSlider;
    HorizontalSlider evenSlider;
    HorizontalSlider shapeSlider;
    RangeSlider narrowSlider;
    ModelGrid targetGrid;
    juce::OwnedArray<EditableSliderValueLabel> valueLabels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunePage)
};
} // namespace vandrelith
