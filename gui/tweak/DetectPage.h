#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/RangeSlider.h"
#include "gui/toolkit/ScaleSelector.h"
#include "gui/tweak/ScaleDropdownPopup.h"

#include <array>

namespace vandrelith
{
/** The auto pitch calibration page: what the pitch detection shared by every pitch-following
    module listens to (range, confidence, noise gate, transient pre-processing), how it snaps to a
    scale and falls back, and how it smooths. Taller than the overlay's page area, it sits in a
    scroll view. The scale's key and type are picked in a small drop-down under the selector, which
    a click anywhere else on the page closes. */
class DetectPage : public Component
{
public:
    /** Takes every click on the page outside the open drop-down and reports it. */
    class Scrim : public juce::Component
    {
    public:
        Scrim();
        ~Scrim() override;
        void mouseDown (const juce::MouseEvent&) override;

        std::function<void()> onClick;
    };

    explicit DetectPage (Context& context);
    ~DetectPage() override;

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;

    /** The tops of the page's rows in page units, by row index (the fallback row, 6, lies below the
        scale row, 7); the last entry is the end of the content less 12. */
    static const std::array<float, 14>& buildDetectRowYs();

    /** The height of the page's content in page units. */
    static float contentHeight();

    /** Opens the drop-down when it is closed, closes it when it is open. */
    void toggleDropdown();
    void closeDropdown();
    bool isDropdownOpen() const { return scaleDropdown.isVisible(); }

    RangeSlider rangeSlider;
    HorizontalSlider confidenceSlider;
    HorizontalSlider noiseGateSlider;
    HorizontalSlider transientSlider;
    HorizontalSlider lpfSlider;
    ModelGrid fallbackGrid;
    ScaleSelector scaleSelector;
    HorizontalSlider movingAvgSlider;
    HorizontalSlider pitchCountSlider;
    HorizontalSlider freqSmoothSlider;
    ModelGrid octaveGuardGrid;
    ModelGrid viterbiGrid;
    Scrim scrim;
    ScaleDropdownPopup scaleDropdown;
    juce::OwnedArray<EditableSliderValueLabel> valueLabels;

private:
    void parametersChanged() override;
    void applyColours();
    void setDropdownFlag (bool open);
    void writeScaleParameter (const juce::String& id, int plainValue);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DetectPage)
};
} // namespace vandrelith
