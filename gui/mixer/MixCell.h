#pragma once

#include "gui/mixer/MixerCell.h"
#include "gui/mixer/ParamPoller.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/PolledView.h"
#include "gui/toolkit/UiTimer.h"

#include <array>

struct ParameterStruct;

namespace vandrelith
{
class AutoGainMatcher;
class BandLevelAnalyser;
class LevelSource;

/** The output cell: a three-band output equaliser strip over the live band levels (the bands' gains
    and the two crossovers are dragged on it), the HPF and MONO sliders, the bypass button, the
    dry/wet field drawn as crossing curves, the input and output gain faders with their meters, and
    AUTO, which asks the loudness matcher for the output gain that matches the input and applies it as
    one undo step. Every edit of the cell opens "Mixer output edit"; the 30 Hz timer runs while the
    cell is visible. */
class MixCell : public MixerCell, public PolledView, private UiTimer
{
public:
    /** The drag and hover targets; target t (1 to 8) edits the t-th parameter of `targetParameter`. */
    enum Drag : int
    {
        None = 0,
        DryWet,
        InputGain,
        OutputGain,
        BandSub,
        BandLow,
        BandHigh,
        SubLowCrossover,
        LowHighCrossover
    };

    explicit MixCell (Context& context);
    ~MixCell() override;

    /** The target under a point (cell pixels): the faders, the dry/wet field, then the crossovers and
        bands of the equaliser strip. */
    Drag dragTargetAt (juce::Point<float>) const;

    /** Whether the point (cell pixels) is on the AUTO button. */
    bool isOnAutoButton (juce::Point<float>) const;

    /** The parameter a target edits; null for None and for a parameter the tree does not hold. */
    juce::RangedAudioParameter* targetParameter (Drag) const;

    /** Writes "mixBandPreview": true while the strip is dragged, or hovered with "spectrumPanelPreview" on. */
    void updateBandEqPreview();

    /** The bypass button's colours and icon for the theme, lit while the bypass popup is open. */
    void setupBypassButtonIcon();

    /** A gain fader: its 18 meter ticks lit up to the level (-30 to +12 dB) and the gain line, with the
        value dragger while the fader is hovered or dragged. */
    void paintGainFader (juce::Graphics&, juce::Rectangle<float> area, juce::RangedAudioParameter* parameter, float levelDb,
                         Drag drag) const;

    /** The crossovers' positions on the strip, in strip units from its left end. */
    std::array<float, 2> crossoverUnits() const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void uiStateChanged (const juce::Identifier&) override;
    void visibilityChanged() override;
    void timerCallback() override;
    void pollNow() override { timerCallback(); }

    juce::RangedAudioParameter* mixParam = nullptr;
    juce::RangedAudioParameter* inputGainParam = nullptr;
    juce::RangedAudioParameter* outputGainParam = nullptr;
    juce::RangedAudioParameter* bandSubParam = nullptr;
    juce::RangedAudioParameter* bandLowParam = nullptr;
    juce::RangedAudioParameter* bandHighParam = nullptr;
    juce::RangedAudioParameter* subLowXoverParam = nullptr;
    juce::RangedAudioParameter* lowHighXoverParam = nullptr;
    HorizontalSlider hpfSlider;
    HorizontalSlider monoSlider;
    NavIconButton bypassButton;
    LevelSource* inputLevel = nullptr;
    LevelSource* outputLevel = nullptr;
    BandLevelAnalyser* bandLevels = nullptr;
    AutoGainMatcher* autoGain = nullptr;

    std::array<float, 3> bandDisplay {};
    float inputDb = -12.0f, outputDb = -12.0f;
    float activityDb = -90.0f;

    /** Shows or hides the band display by the loudest band's smoothed level, changing at most once
        per eight ticks: it closes below -82 dB and opens above -75 dB. */
    struct BandGate
    {
        static constexpr int holdLength = 8;
        static constexpr float closeBelowDb = -82.0f;
        static constexpr float openAboveDb = -75.0f;

        bool open = true;
        int holdTicks = 0; // ticks since the gate last changed, up to holdLength

        void step (float activityDb) noexcept;
    };
    BandGate gate;
    float presence = 1.0f;
    std::array<float, 3> bandEmphasis {};
    Drag dragTarget = None;
    Drag hoverTarget = None;
    bool autoHovered = false;
    bool dryWetHovered = false;
    bool dryWetRightSide = false;
    float dragStartValue = 0.0f;
    int dragStartPos = 0;
    bool cmdClickPending = false, dragMoved = false, gestureActive = false;
    bool autoRunningSeen = false;
    float autoPulse = 0.0f;
    float autoPhase = 0.0f;
    int tooltipKey = 0;

    /** What the cell last saw of a meter: its sample count and when that count last moved (UiClock
        milliseconds). A meter whose count stood still for 100 ms reads as silence, and its held
        peaks are cleared, so that audio resuming after a pause shows its own level, not the peak
        held from before the pause. */
    struct MeterWatch
    {
        juce::int64 lastSeenSamples = -1;
        juce::int64 lastChangeMillis = 0;
    };
    MeterWatch inputWatch, outputWatch;

    /** The raw values of the eight target parameters and the copies the cell draws: a change made
        elsewhere (a host's automation) repaints the cell on the next tick. The copies change only
        together with a request to repaint the whole cell, and painting reads nothing else of the
        targets, so what a tick compares with is what is on screen or about to be: a change arriving
        after the tick, while the paint waits or runs, is never lost. */
    ParamPoller poller;
    std::array<float, 8> drawnTargets {};
    std::array<float, 12> lastDisplayState {};
    juce::RectangleList<int> pendingRepaint; // changed since the last repaint, held back under a cover
    double lastRepaintMs = -1.0e9;

private:
    /** Takes the targets' current values and repaints the whole cell: for the cell's own edits. */
    void repaintWithCurrentValues();
    /** A target's plain value as the cell draws it: what the poller last took. */
    float drawnPlain (Drag target) const noexcept;
    /** The same, normalised by the target's parameter; the fallback without the parameter. */
    float drawnNormalised (Drag target, float fallback) const;

    void bindSlider (HorizontalSlider&, const ParameterStruct& record);
    float readMeterDb (LevelSource&, MeterWatch&, juce::int64 now);
    void stepBandDisplay();
    void stepMatcher();
    std::array<float, 12> displayState() const;
    /** Where an entry of the display state shows, in pixels of the cell. */
    juce::Rectangle<int> displayStateArea (size_t entry) const;
    bool anyDragRunning() const;
    void publishTooltipKey (int key);
    void setHover (Drag target, bool onAuto, bool dryWet, bool rightSide);
    bool isOnDryRightHalf (juce::Point<float>) const;

    void paintStripLabels (juce::Graphics&, const std::array<float, 2>& crossovers) const;
    void paintBandDisplay (juce::Graphics&, const std::array<float, 2>& crossovers) const;
    void paintBandMarkers (juce::Graphics&, const std::array<float, 2>& crossovers) const;
    void paintCaptions (juce::Graphics&) const;
    void paintDryWetField (juce::Graphics&) const;
    void drawDryWetField (juce::Graphics&, float mix) const;
    void paintReadoutsAndAuto (juce::Graphics&) const;
    juce::Colour labelColour() const;

    /** The dry/wet field as last drawn, kept while nothing it shows changes (the cell draws every
        tick, the field rarely changes). */
    struct FieldCache
    {
        juce::Image image;
        juce::Rectangle<int> area; // cell pixels the image covers
        float scale = 0.0f, physicalScale = 0.0f, mix = -1.0f;
        juce::uint32 stroke = 0;
        int theme = -1;
        bool hovered = false, rightSide = false;
    };
    mutable FieldCache fieldCache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixCell)
};

/** A parameter's current text split into value and unit: (text, label) when it has a label; for a
    text ending in " Hz" (any case), the number and "Hz"; else (text, ""). */
std::pair<juce::String, juce::String> splitParamReadout (const juce::RangedAudioParameter*);

/** A value and its unit drawn as one cluster centred in the area, the unit smaller on the same
    baseline one design unit after the value; without a unit just the value, centred. */
void paintValueUnitCluster (juce::Graphics&, const LookAndFeel&, juce::Rectangle<float> area, juce::Colour colour,
                            const juce::String& value, const juce::String& unit, juce::Justification);

/** The width of the bounding box of the text laid out as one line. */
float measureTextWidth (const juce::Font&, const juce::String&);

/** The dry and the effect shares of a mix (0 to 1) as the cell shows them: "25%" and "75%" for 0.75. */
std::pair<juce::String, juce::String> mixShareTexts (float mix);

/** The level a meter shows for a peak (linear): 20 log10 of it, at least -30 dB; -30 for silence. */
float meterLevelDb (float peak) noexcept;

/** One step of a display value toward a target: the fraction `up` of the difference when rising,
    `down` when falling. */
float approach (float current, float target, float up, float down) noexcept;
} // namespace vandrelith
