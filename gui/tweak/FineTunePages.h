#pragma once

#include "gui/toolkit/FrameParameterAttachment.h"
#include "gui/toolkit/SliderPage.h"
#include "gui/toolkit/UiTimer.h"

#include <memory>

namespace vandrelith
{
/** The sub layer's fine-tune rows: the capture band, the gate and its timing, percussive material.
    The band row reads "Width Low" or "Width High" while one of its handles is dragged. */
class SubLayerFineTune : public SliderPage
{
public:
    explicit SubLayerFineTune (Context& context);
    ~SubLayerFineTune() override;

    std::vector<SliderDef> getSliderDefs() const override;

    /** Gives the band row its own tooltip (the other rows carry their parameters' descriptions). */
    void setBandTooltip();
};

/** The resonance's fine-tune rows (drive, mix) under its slope grid. */
class ResonanceFineTune : public SliderPage
{
public:
    explicit ResonanceFineTune (Context& context);
    ~ResonanceFineTune() override;

    std::vector<SliderDef> getSliderDefs() const override;
    std::optional<GridDef> getGridDef() const override;
};

/** The root boost's fine-tune row (its width). */
class RootBoostFineTune : public SliderPage
{
public:
    explicit RootBoostFineTune (Context& context);
    ~RootBoostFineTune() override;

    std::vector<SliderDef> getSliderDefs() const override;
};

/** The compressor's rows and its detection grid. The make-up row's AUTO pill follows "comp_auto_makeup"
    from every source (automation, presets, the style link) once bindAutoMakeup has run. */
class CompressionFineTune : public SliderPage
{
public:
    explicit CompressionFineTune (Context& context);
    ~CompressionFineTune() override;

    std::vector<SliderDef> getSliderDefs() const override;
    std::optional<GridDef> getGridDef() const override;

    /** Mirrors "comp_auto_makeup" into the make-up row's pill and lets the pill write it, each toggle
        an undo step of its own. Does nothing without the row or the parameter. */
    void bindAutoMakeup();

    std::unique_ptr<FrameParameterAttachment> autoMakeupAttachment;
};

/** The output stage's rows: high-pass slope, the limiter and the auto-gain measurement. The limiter's
    controls are disabled while it is off, its lookahead also while the host plays. */
class MixFineTune : public SliderPage,
                    private UiTimer
{
public:
    explicit MixFineTune (Context& context);
    ~MixFineTune() override;

    void paint (juce::Graphics&) override;
    std::vector<SliderDef> getSliderDefs() const override;

    /** Applies the limiter rule now and whenever the "Enabled" row changes; polls the host's
        transport (20 times a second while the page is shown). */
    void bindLimiterControls();

    /** Enables threshold, release and hold iff the limiter is on, the lookahead iff it is on and the
        host is not playing; repaints when anything changed. */
    void updateLimiterControlEnablement();

    /** Which limiter controls are live: threshold, release and hold, and the lookahead. A raw value of
        either sign of zero counts as off. */
    struct LimiterEnablement
    {
        bool controls;
        bool lookahead;
    };
    static LimiterEnablement limiterEnablement (float limiterRaw, bool hostPlaying) noexcept;

    static constexpr int pollRateHz = 20;

private:
    void timerCallback() override;
    void visibilityChanged() override;
    void setLimiterControlsEnabled (bool on);
    void applyLimiterRule (float limiterRaw);
    bool bound = false;
};
} // namespace vandrelith
