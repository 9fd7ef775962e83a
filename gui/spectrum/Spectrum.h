#pragma once

#include "gui/spectrum/BandEqCurve.h"
#include "gui/spectrum/BandPassCurve.h"
#include "gui/spectrum/BellBoostCurve.h"
#include "gui/spectrum/FrequencyGrid.h"
#include "gui/spectrum/HpfCurve.h"
#include "gui/spectrum/InputSpectrum.h"
#include "gui/spectrum/PitchLine.h"
#include "gui/spectrum/ResonanceCurve.h"
#include "gui/spectrum/SignalFlowChart.h"
#include "gui/spectrum/SpectrumFreqAxis.h"
#include "gui/toolkit/Animator.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/NavIconButton.h"
#include "gui/toolkit/UiTimer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vandrelith
{
/** The middle panel of the editor: the output and sub-layer spectra live over a frequency grid,
    the modules' response curves, the detected pitch, a zoom to 40 Hz to 340 Hz, the pointer
    read-out and the signal-flow chart. It owns this editor's frequency axis (every drawing here maps
    through it) and narrows its plot while a calibration page is open. The main view drives it
    directly: curve activation, narrowing, its top inset and the polyphony warning hooks. */
class Spectrum : public Component,
                 private UiTimer
{
public:
    /** Plot width while a calibration page is open, in design units. */
    static constexpr float narrowPlotWidth = 616.1359f;
    static constexpr double plotWidthAnimationMs = 250.0;
    static constexpr float designHeight = 264.04184f;

    /** "activeSettingsSource" of the output stage's calibration page. */
    static constexpr int outputSourceId = 7;

    explicit Spectrum (Context&);
    ~Spectrum() override;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;
    void freqDisplayChanged (bool) override;
    void uiStateChanged (const juce::Identifier&) override;

    void applySpectrumPalette();
    void updateZoomButton();

    /** Sets the plot width (negative: the panel width, narrowed while a page is open) and gives
        every drawing the plot's bounds, then redraws them. */
    void applyPlotBounds (float width);

    /** Centres the zoom button above the grid's last label. */
    void layoutZoomButton();

    void handlePolyphonyWarningMouseDown (juce::Point<float>);
    void updatePolyphonyButtonHover (juce::Point<float>);

    /** The axis's onChange: coalesced into one posted refresh of every drawing. */
    void onFreqAxisChanged();

    /** A calibration page opens: the plot narrows to min(width, 616.1359 x UI scale) in 250 ms. */
    void beginOverlayOpenAnimation();

    /** The page closes: the plot widens to the panel width in 250 ms. */
    void beginOverlayCloseAnimation();

    /** Both spectra drop their resize pictures and rebuild, the high-pass curve and every shown
        curve rebuild, the pitch line moves to the detected pitch; all repaint. */
    void refreshDrawings();

    /** Stops and drops a running plot-width animation (the width stays where it is). */
    void stopPlotWidthAnimation();
    bool isPlotWidthAnimating() const noexcept { return overlayAnimator.has_value(); }

    /** The read-out box in panel pixels for the stored values; empty when none is drawn. */
    juce::Rectangle<float> readoutBounds() const;

    /** Follows the pointer over the panel and everything in it: plot hover, read-out, polyphony badge. */
    class HoverListener : public juce::MouseListener
    {
    public:
        explicit HoverListener (Spectrum& panel) : owner (panel) {}

        void mouseMove (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;

        Spectrum& owner;
    };

    SpectrumFreqAxis freqAxis;
    FrequencyGrid grid;
    InputSpectrum outputView;
    InputSpectrum subView;
    HpfCurve hpfCurve;
    BandEqCurve bandEqCurve;
    BellBoostCurve bellBoostCurve;
    ResonanceCurve resonanceCurve;
    BandPassCurve bandPassCurve;
    PitchLine pitchLine;
    SignalFlowChart signalFlowChart;

    float readoutFreqHz = 0.0f;
    float readoutDb = 0.0f;
    juce::Point<float> readoutPos;
    bool readoutPinned = false;
    float readoutTopInset = 0.0f;
    bool readoutValid = false;

    std::unique_ptr<HoverListener> hoverListener;
    NavIconButton zoomButton;

    std::function<void (bool)> onPlotHoverChanged;
    std::function<void()> onPolyphonyWarningShown;
    std::function<void()> onPolyphonyWarningHidden;

    std::atomic<bool> axisChangePending { false };
    bool pageOpen = false;
    int activeSource = 0; // written by the main view
    bool pointerOverPlot = false;
    bool mixBandPreview = false;
    bool mixHpfPreview = false;
    bool polyphonyWarningShown = false;
    bool polyphonyButtonHovered = false;
    juce::Rectangle<float> polyphonyButtonBounds;
    float topInset = 0.0f; // written by the main view
    float plotWidth = -1.0f;

    AnimatorUpdater overlayUpdater;
    std::optional<Animator> overlayAnimator;

private:
    friend class HoverListener;

    void timerCallback() override;
    void pointerMoved (juce::Point<float>);
    void pointerLeftPlot();
    void paintReadout (juce::Graphics&);
    float narrowWidth() const;
    void animatePlotWidth (float target, bool closing);
    void finishPlotWidth (float target, bool closing);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Spectrum)
};
} // namespace vandrelith
