#pragma once

#include "gui/mixer/CurvePagerCell.h"
#include "gui/mixer/CurvePainters.h"

#include <array>
#include <atomic>

namespace vandrelith
{
/** The saturation module's cell: the engine's static transfer curve for the current model, drive,
    bias, odd and even amounts over a faint crosshair and the dashed identity, with the shaded band
    between them; the pager steps the model, the slider sets the mix. */
class SaturationCell : public CurvePagerCell
{
public:
    static constexpr int curvePoints = TransferCurve::points;

    explicit SaturationCell (Context& context);
    ~SaturationCell() override;

    /** The model's choice index as drawn: the cached value rounded (halves away from zero) and held
        to the five choices. */
    static int modelIndex (float model) noexcept;

    /** The drawn transfer curve at x = -1 .. 1 in 97 steps: the engine's curve less its value at 0,
        shaped by the odd (as the power k = (1 + 2 odd)^4) and even amounts; `peak` is at least 1. */
    struct Transfer
    {
        std::array<float, curvePoints> out {};
        float peak = 1.0f;
    };
    static Transfer sampleTransfer (float model, float drive, float bias, float odd, float even) noexcept;

    /** The screen curve of a transfer in a plot of the given centre and half height: exaggerated
        1.5 times away from the identity, then averaged over five neighbours (fewer at the ends). */
    static std::array<float, curvePoints> screenCurve (const Transfer& transfer, float centreY, float halfHeight) noexcept;

    void paintCurve (juce::Graphics&) const override;
    int pagerCount() const override;
    int pagerActiveIdx() const override;
    juce::String pagerLabelText() const override;
    juce::String readoutText() const override;
    void themeChanged (Theme) override;

    std::atomic<float>* modelRaw = nullptr;
    std::atomic<float>* mixRaw = nullptr;
    std::atomic<float>* driveRaw = nullptr;
    std::atomic<float>* biasRaw = nullptr;
    std::atomic<float>* oddRaw = nullptr;
    std::atomic<float>* evenRaw = nullptr;
    float model = 0.0f, mix = 0.0f, drive = 0.0f, bias = 0.0f, odd = 0.0f, even = 0.0f;

    /** The drawn curve in cell pixels (97 points, with the identity under them) and its ribbon,
        rebuilt only when the size, the scale or a value changes. */
    struct Drawing : TransferCurve
    {
        int width = -1, height = -1;
        float scale = 0.0f, model = -1.0f, drive = -1.0f, bias = -1.0f, odd = -1.0f, even = -1.0f;
    };
    const Drawing& sampled() const;

private:
    mutable Drawing cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SaturationCell)
};
} // namespace vandrelith
