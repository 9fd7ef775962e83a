#pragma once

#include "gui/toolkit/Animator.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace vandrelith
{
/** The logarithmic frequency axis of one spectrum panel: the visible range (log10 Hz), the plot
    width, and the 250 ms zoom between 20 Hz to 20 kHz and 40 Hz to 340 Hz. Every drawing of the
    panel maps frequency to x through it. A plain member of the panel, message thread only. */
class SpectrumFreqAxis
{
public:
    static constexpr float fullLogLo = 1.30103f; // 20 Hz
    static constexpr float fullLogHi = 4.30103f; // 20 kHz
    static constexpr float zoomLoHz = 40.0f;
    static constexpr float zoomHiHz = 340.0f;
    static constexpr double zoomMilliseconds = 250.0;

    /** The zoom animation ticks with the refresh of this component's display. */
    explicit SpectrumFreqAxis (juce::Component& refreshSource);
    ~SpectrumFreqAxis();

    /** Stores the zoom target and moves the range there, at once or in 250 ms (ease-out in, ease-in
        out) from wherever it is; a running animation is replaced. Calls onChange at every change. */
    void setZoomTarget (bool shouldZoom, bool animate);

    /** Stores max(1, rounded width) as the width and the mapping width; onChange when it changed. */
    void setPlotWidth (float newWidth);

    bool isZoomAnimating() const noexcept { return zoomAnimator.has_value(); }

    //==============================================================================
    // The one mapping rule; a null axis means the full range with normalised positions.

    /** x of a frequency over a width in pixels, clamped to [0, width]; a width that is not positive
        uses the axis's plotWidth (0 when that is below 1); no axis and no width: 0..1. */
    static float xForFrequency (const SpectrumFreqAxis* axis, float hz, float width) noexcept;

    /** The frequency at x of the plot width (20 Hz while the width is below 1); no axis: x is 0..1. */
    static float frequencyForX (const SpectrumFreqAxis* axis, float x) noexcept;

    static float rangeLogLo (const SpectrumFreqAxis* axis) noexcept { return axis != nullptr ? axis->logLo : fullLogLo; }
    static float rangeLogHi (const SpectrumFreqAxis* axis) noexcept { return axis != nullptr ? axis->logHi : fullLogHi; }

    /** log10 of both ends of the zoomed range. */
    static float zoomLogLo() noexcept;
    static float zoomLogHi() noexcept;

    //==============================================================================
    AnimatorUpdater animatorUpdater;
    std::optional<Animator> zoomAnimator;
    std::function<void()> onChange;

    float width = 1.0f;
    float plotWidth = 1.0f;
    float logLo = fullLogLo, logHi = fullLogHi;
    bool zoomed = false;
    float startLo = fullLogLo, startHi = fullLogHi;
    float targetLo = fullLogLo, targetHi = fullLogHi;

private:
    void changed() const;

    JUCE_DECLARE_NON_COPYABLE (SpectrumFreqAxis)
};
} // namespace vandrelith
