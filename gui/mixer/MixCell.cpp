/*
 * Turns mouse gestures on faders, a mix field and a band strip into parameter edits, and animates
 * meters, band levels and an auto-gain pulse from a timer. Hit testing maps the pointer to one
 * target, which then selects the parameter, cursor, tooltip and drag scaling. A press opens a
 * change gesture that dragging relies on and the release closes. The poller fills the plain values
 * kept for drawing, so handlers scan it before they repaint. Each tick smooths the measured
 * levels, applies a finished auto-gain result and repaints the areas whose rounded display state
 * changed.
 */
#include "gui/mixer/MixCell.h"

#include "gui/mixer/MixCellGeometry.h"
#include "gui/mixer/MixerEdits.h"
#include "gui/toolkit/IconData.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/OpaqueCover.h"
#include "gui/toolkit/RepaintCount.h"
#include "gui/toolkit/Tokens.h"
#include "gui/toolkit/UiClock.h"
#include "dsp/analysis/AutoGainMatcher.h"
#include "dsp/analysis/BandLevelAnalyser.h"
#include "dsp/analysis/LevelSource.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    using namespace mixcell;

    constexpr int pollHz = 30;
    constexpr float bypassIconSize = 8.71145f;
    constexpr float bypassIdleAlpha = 0.85f;
    constexpr int clickTolerancePixels = 3;
    constexpr float fineFactor = 0.1f;
    constexpr float dragTravel = 0.75f;    // of a fader's height spans the whole range
    // The negative sign makes a positive wheel delta lower the value: a delta of 0.5 gives -0.04,
    // or -0.004 with the command key held.
    constexpr float wheelStep = -0.08f;    // normalised per unit of wheel delta
    // At UI scale 1 a drag of this many pixels sweeps a crossover over its whole normalised range,
    // so 3 pixels move it by about 0.2.
    constexpr float crossoverPixelsPerRange = 14.925373f;
    // About three ticks at 30 Hz, so one tick without a new audio block does not yet count as
    // silence.
    constexpr juce::int64 staleMeterMillis = 100;
    constexpr float autoPhaseStep = 0.1308997f; // one pulse in 48 ticks
    const juce::String outputEditName { "Mixer output edit" };
    const juce::String autoGainEditName { "Mixer auto gain" };
    const juce::String autoTooltip { "Click to auto-match the Output level to the Input based on the currently playing material" };
    const juce::String bypassTooltip { "Bypass Vandrelith" };

    juce::String idOf (const ParameterStruct& record)
    {
        return record.id.getParamID();
    }

    /** The records behind the targets 1 to 8, in target order. */
    const ParameterStruct* const targetRecords[] {
        &PluginParameters::Mix::AMOUNT,
        &PluginParameters::Mix::INPUT_GAIN,
        &PluginParameters::Mix::OUTPUT_GAIN,
        &PluginParameters::Saturation::BAND_SUB,
        &PluginParameters::Saturation::BAND_LOW,
        &PluginParameters::Saturation::BAND_HI,
        &PluginParameters::Saturation::SUB_LO_CROSSOVER,
        &PluginParameters::Saturation::LO_HI_CROSSOVER,
    };

    bool isCrossover (MixCell::Drag target) noexcept
    {
        return target == MixCell::SubLowCrossover || target == MixCell::LowHighCrossover;
    }

    // Relies on the order of the enum: the bands and the crossovers follow the mix and gain
    // targets. A new target has to be placed with this and the next test in mind.
    bool isOnStrip (MixCell::Drag target) noexcept
    {
        return target >= MixCell::BandSub;
    }

    bool isFieldOrFader (MixCell::Drag target) noexcept
    {
        return target >= MixCell::DryWet && target <= MixCell::OutputGain;
    }

    float normalisedOr (const juce::RangedAudioParameter* parameter, float fallback)
    {
        return parameter != nullptr ? parameter->getValue() : fallback;
    }
}

//==============================================================================
float meterLevelDb (float peak) noexcept
{
    constexpr float floorDb = -30.0f;
    // Zero has no logarithm, so it goes straight to the floor. A peak of 0.5 gives about -6 dB,
    // while 0.01 would be -40 dB and is held at -30.
    return peak > 0.0f ? std::max (20.0f * std::log10 (peak), floorDb) : floorDb;
}

// One step of exponential smoothing with separate rates for rising and falling. With up = 0.35, a
// value going from 0 to 1 reads 0.35 and then 0.5775. The rates count per call, so a different
// poll rate changes the speed of every animation built on this.
float approach (float current, float target, float up, float down) noexcept
{
    return current + (target - current) * (target > current ? up : down);
}

// A two-threshold switch with a hold time. After each change the level is ignored until holdLength
// calls have passed: with a length of 3, two calls return early and the third may switch again. A
// level that passes neither threshold leaves the state alone, which keeps the gate from
// chattering.
void MixCell::BandGate::step (float activityDb) noexcept
{
    if (holdTicks < holdLength)
        ++holdTicks;
    if (holdTicks < holdLength)
        return;

    if (open && activityDb < closeBelowDb)
    {
        open = false;
        holdTicks = 0;
    }
    else if (! open && activityDb > openAboveDb)
    {
        open = true;
        holdTicks = 0;
    }
}

//==============================================================================
MixCell::MixCell (Context& c)
    : MixerCell (c, "Output", SourceId::Output),
      hpfSlider (c.lookAndFeel, "HPF"),
      monoSlider (c.lookAndFeel, "MONO"),
      bypassButton (c.lookAndFeel, bypassIconSize, bypassIdleAlpha),
      inputLevel (&c.inputLevel),
      outputLevel (&c.outputLevel),
      bandLevels (&c.bandLevels),
      autoGain (&c.autoGain)
{
    // The order has to match targetRecords, because index i ties together the member pointer, the
    // parameter id and the slot in drawnTargets.
    juce::RangedAudioParameter** const targets[] { &mixParam,     &inputGainParam,   &outputGainParam,  &bandSubParam,
                                                   &bandLowParam, &bandHighParam,    &subLowXoverParam, &lowHighXoverParam };
    for (size_t i = 0; i < std::size (targets); ++i)
    {
        *targets[i] = parameters.getParameter (idOf (*targetRecords[i]));
        // The poller is given the slot's address and writes the plain value there when it scans.
        poller.watch (parameters.getRawParameterValue (idOf (*targetRecords[i])), &drawnTargets[i]);
    }
    poller.scan(); // the first paint shows the current values

    // The meters' first paint shows the level now; their ticks follow it smoothly from there.
    const auto now = static_cast<juce::int64> (UiClock::nowMs());
    inputDb = readMeterDb (*inputLevel, inputWatch, now);
    outputDb = readMeterDb (*outputLevel, outputWatch, now);

    bindSlider (hpfSlider, PluginParameters::Mix::GLOBAL_HPF);
    bindSlider (monoSlider, PluginParameters::Mix::MONO_FREQUENCY);

    setupBypassButtonIcon();
    addAndMakeVisible (bypassButton);
    setChildTooltip (bypassButton, bypassTooltip);
    bypassButton.onClick = [this]
    {
        auto* bypass = parameters.getParameter (idOf (PluginParameters::Mix::BYPASS));
        if (bypass == nullptr)
            return;

        // A change gesture of its own, but never part of the previous edit's undo step.
        beginMixerTransaction (context, {});
        // A value above 0.5 counts as on, so each click writes the opposite end of the range.
        writeNormalisedInGesture (*bypass, bypass->getValue() > 0.5f ? 0.0f : 1.0f);
    };

    setInterceptsMouseClicks (true, true);
}

MixCell::~MixCell()
{
    // No tick may run once the members that timerCallback reads are being destroyed.
    stopTimer();
}

// The callbacks set here capture the cell. Both sliders passed in are its members, so the
// callbacks go away together with it.
void MixCell::bindSlider (HorizontalSlider& slider, const ParameterStruct& record)
{
    slider.columnStyle = true;
    slider.getSlider().setColour (LookAndFeel::insetColourId, juce::Colours::white);
    slider.resized();
    slider.repaint();
    slider.rowLabelStyle = true;
    slider.repaint();
    slider.getSlider().setColour (LookAndFeel::shortThumbColourId, juce::Colours::white);
    slider.repaint();
    slider.wheelEnabled = true;
    slider.getSlider().setScrollWheelEnabled (true);
    slider.attachToParameter (parameters, idOf (record));
    slider.onValueChange = [this] (float) { repaint(); };
    slider.updateColours (lookAndFeel.getColours());
    addAndMakeVisible (slider);

    // Drags and wheel turns of the slider are edits of this cell like any other.
    slider.slider.onDragStart = [this] { beginMixerTransaction (context, outputEditName); };
    slider.slider.onDragEnd = [this] { settleMixerEdit (context); };

    if (record.description != nullptr)
        setChildTooltip (slider, record.description);
}

void MixCell::setupBypassButtonIcon()
{
    const auto light = lookAndFeel.getTheme() == 1;
    bypassButton.normalColour = light ? Tokens::Mixer::cellHeadlineColourLight : Tokens::Mixer::cellHeadlineColour;
    bypassButton.hoverColour = light ? Tokens::Mixer::cellHeadlineHoverColourLight : Tokens::Mixer::cellHeadlineHoverColour;
    bypassButton.refreshIcon();

    bypassButton.iconFactory = [] (juce::Colour colour)
    { return Icons::load (IconData::power_bypass_svg, IconData::power_bypass_svgSize, colour); };
    // The first time round, the factory is set only just above, so the icon has to be made again
    // after it.
    bypassButton.refreshIcon();

    // Read from the UI state rather than assumed off, because this also runs on a theme change
    // while the modal may be open.
    bypassButton.active = static_cast<bool> (uiState.get (UIState::BYPASS_MODAL_OPEN));
    bypassButton.updateVisualState();
}

//==============================================================================
juce::RangedAudioParameter* MixCell::targetParameter (Drag target) const
{
    switch (target)
    {
        case DryWet: return mixParam;
        case InputGain: return inputGainParam;
        case OutputGain: return outputGainParam;
        case BandSub: return bandSubParam;
        case BandLow: return bandLowParam;
        case BandHigh: return bandHighParam;
        case SubLowCrossover: return subLowXoverParam;
        case LowHighCrossover: return lowHighXoverParam;
        case None: break;
    }
    return nullptr;
}

// The scan comes first so that the paint shows the value just written instead of the one from the
// last tick.
void MixCell::repaintWithCurrentValues()
{
    poller.scan();
    repaint();
}

float MixCell::drawnPlain (Drag target) const noexcept
{
    // None is 0 and has no slot, so target t is kept at t - 1: OutputGain, the third target, reads
    // slot 2.
    return target == None ? 0.0f : drawnTargets[static_cast<size_t> (target) - 1];
}

float MixCell::drawnNormalised (Drag target, float fallback) const
{
    // The result follows the last scan, not the live parameter. The fallback is used only when the
    // parameter does not exist.
    const auto* parameter = targetParameter (target);
    return parameter != nullptr ? parameter->convertTo0to1 (drawnPlain (target)) : fallback;
}

// Positions along the strip in strip units, counted from its start. They come from the live
// parameters, so hit testing follows a change without waiting for a scan; a missing parameter
// counts as the middle of its range.
std::array<float, 2> MixCell::crossoverUnits() const
{
    return { mixcell::crossoverUnits (normalisedOr (subLowXoverParam, 0.5f), subLowCentre),
             mixcell::crossoverUnits (normalisedOr (lowHighXoverParam, 0.5f), lowHighCentre) };
}

bool MixCell::isOnAutoButton (juce::Point<float> p) const
{
    return autoButton.contains (p / lookAndFeel.getUiScale());
}

// The order of the tests decides overlaps. The faders come first, with a grab margin around them,
// and so win over the mix field where the two meet. On the strip the crossover handles are tested
// before the bands whose border they cover. With c1 = 30, c2 = 60 and a half width of 2, x = 29
// hits the lower crossover and x = 40 the low band.
MixCell::Drag MixCell::dragTargetAt (juce::Point<float> p) const
{
    const auto d = p / lookAndFeel.getUiScale();
    const auto grown = [] (const DesignRect& r) { return DesignRect { r.x - faderGrabX, r.y - faderGrabY, r.w + 2.0f * faderGrabX, r.h + 2.0f * faderGrabY }; };

    if (grown (inputFader).contains (d))
        return InputGain;
    if (grown (outputFader).contains (d))
        return OutputGain;
    if (dryWetField.contains (d))
        return DryWet;

    if (d.y >= stripTop && d.y < stripTop + stripHeight)
    {
        const auto x = d.x / stripUnit - stripStart; // strip units from the strip's start
        const auto [c1, c2] = crossoverUnits();
        // The upper end is excluded, so a point on the border of two bands belongs to the right
        // one alone.
        const auto within = [x] (float from, float width) { return x >= from && x < from + width; };

        if (within (c1 - crossoverHalfWidth, 2.0f * crossoverHalfWidth))
            return SubLowCrossover;
        if (within (c2 - crossoverHalfWidth, 2.0f * crossoverHalfWidth))
            return LowHighCrossover;
        if (within (0.0f, c1))
            return BandSub;
        if (within (c1, c2 - c1))
            return BandLow;
        if (within (c2, stripLength - c2))
            return BandHigh;
    }
    return None;
}

// Looks at x alone, so callers first make sure that the point is on the mix field. A field at x =
// 10 with width 40 at scale 2 has its middle at pixel 60.
bool MixCell::isOnDryRightHalf (juce::Point<float> p) const
{
    const auto s = lookAndFeel.getUiScale();
    return p.x > dryWetField.x * s + dryWetField.w * s * 0.5f;
}

//==============================================================================
void MixCell::setHover (Drag target, bool onAuto, bool dryWet, bool rightSide)
{
    // Mouse moves arrive in quick succession; without this each of them would repaint the whole
    // cell.
    if (target == hoverTarget && onAuto == autoHovered && dryWet == dryWetHovered && rightSide == dryWetRightSide)
        return;

    hoverTarget = target;
    autoHovered = onAuto;
    dryWetHovered = dryWet;
    dryWetRightSide = rightSide;
    repaint();
}

void MixCell::publishTooltipKey (int key)
{
    // Moving within one target keeps the key, so its text is not published again with every mouse
    // move.
    if (key == tooltipKey)
        return;

    tooltipKey = key;
    if (key == 0)
    {
        deferTooltipClear();
        return;
    }
    if (key == 4)
    {
        publishTooltipText (autoTooltip);
        return;
    }

    // Keys 1 to 3 stand for the targets 1 to 3, keys 5 to 9 for the targets 4 to 8.
    const auto* record = targetRecords[key <= 3 ? key - 1 : key - 2];
    if (record->description != nullptr && juce::String (record->description).isNotEmpty())
        publishTooltipText (record->description);
}

void MixCell::mouseMove (const juce::MouseEvent& e)
{
    // A running drag keeps the cursor, hover and tooltip it started with, even when the pointer
    // crosses other targets.
    if (dragTarget != None)
        return;

    const auto p = e.position;
    if (isOnAutoButton (p))
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        setHover (None, true, false, false);
        publishTooltipKey (4);
        updateBandEqPreview();
        return;
    }

    const auto target = dragTargetAt (p);
    // The crossovers have to be tested first, since they would also pass the comparison with
    // InputGain below.
    if (isCrossover (target))
        setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
    else if (target >= InputGain)
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else if (target == DryWet)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);

    const auto onField = target == DryWet;
    setHover (target, false, onField, onField && isOnDryRightHalf (p));
    // Key 4 belongs to the AUTO button, so targets from 4 on move up by one: BandSub, target 4,
    // becomes key 5, and LowHighCrossover, target 8, becomes key 9. publishTooltipKey undoes this
    // shift.
    publishTooltipKey (target == None ? 0 : (target <= OutputGain ? static_cast<int> (target) : static_cast<int> (target) + 1));
    updateBandEqPreview();
}

void MixCell::mouseExit (const juce::MouseEvent& e)
{
    MixerCell::mouseExit (e);
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverTarget != None || autoHovered || dryWetHovered)
    {
        hoverTarget = None;
        // dryWetRightSide is left alone, because a drag on the mix field takes its direction from
        // it.
        autoHovered = dryWetHovered = false;
        repaint();
    }

    publishTooltipKey (0);
    updateBandEqPreview();
}

void MixCell::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before any early return, so a press on the AUTO button or on an empty spot leaves no
    // flags that mouseDrag or mouseUp would act on.
    cmdClickPending = dragMoved = gestureActive = false;

    if (isOnAutoButton (e.position))
    {
        if (autoGain != nullptr)
        {
            const auto* weighting = parameters.getRawParameterValue (idOf (PluginParameters::Mix::AUTO_GAIN_WEIGHTING));
            // Without the parameter, the matcher gets the weighting it already holds.
            autoGain->requestStart (weighting != nullptr ? weighting->load() : static_cast<float> (autoGain->weighting.load()));
        }
        repaint();
        return;
    }

    dragTarget = dragTargetAt (e.position);
    auto* parameter = targetParameter (dragTarget);
    if (parameter == nullptr)
    {
        dragTarget = None;
        updateBandEqPreview();
        return;
    }

    // An alt-click resets the parameter at once in a gesture of its own. Clearing the target and
    // leaving gestureActive false makes the following drag and release events do nothing to the
    // value.
    if (e.mods.isAltDown())
    {
        beginMixerTransaction (context, outputEditName);
        writeDefaultInGesture (*parameter);
        dragTarget = None;
    }
    else
    {
        // The command key has two uses: a click that stays in place resets the value on release,
        // and a real drag moves at the fine rate.
        cmdClickPending = e.mods.isCommandDown();
        dragStartValue = parameter->getValue();
        // Crossovers move sideways and the other targets vertically, so only the coordinate along
        // that axis is kept. mouseDrag has to subtract the same one.
        dragStartPos = isCrossover (dragTarget) ? e.x : e.y;
        beginMixerTransaction (context, outputEditName);
        if (dragTarget == DryWet)
        {
            dryWetHovered = true;
            // The side is taken at the press and mouseDrag does not work it out again, so crossing
            // the middle of the field does not reverse the drag.
            dryWetRightSide = isOnDryRightHalf (e.position);
        }
        parameter->beginChangeGesture();
        gestureActive = true;
    }

    updateBandEqPreview();
    repaintWithCurrentValues();
}

void MixCell::mouseDrag (const juce::MouseEvent& e)
{
    auto* parameter = targetParameter (dragTarget);
    if (parameter == nullptr || ! gestureActive)
        return;

    // Either axis counts, and the flags are not set back when the pointer returns to its start.
    // Movement up to the tolerance still changes the value but keeps the pending reset alive.
    if (std::abs (e.getDistanceFromDragStartX()) > clickTolerancePixels || std::abs (e.getDistanceFromDragStartY()) > clickTolerancePixels)
    {
        cmdClickPending = false;
        dragMoved = true;
    }

    const auto s = lookAndFeel.getUiScale();
    const auto f = e.mods.isCommandDown() ? fineFactor : 1.0f;
    float delta = 0.0f;

    if (isCrossover (dragTarget))
    {
        // The distance grows with the UI scale: at scale 2 the full range takes about 30 pixels
        // instead of 15.
        delta = static_cast<float> (e.x - dragStartPos) * f / (crossoverPixelsPerRange * s);
    }
    else
    {
        // The two gain faders use the height of the mix field as their travel, while the bands use
        // that of their own box.
        const auto height = (isFieldOrFader (dragTarget) ? dryWetField.h : bandBox.h) * s;
        if (height <= 0.0f)
            return;
        // Screen y grows downwards, so start minus current is positive when dragging up. With a
        // height of 100 pixels, 20 pixels up give 0.15, or 0.015 at the fine rate.
        delta = static_cast<float> (dragStartPos - e.y) * dragTravel * f / height;
        if (dragTarget == DryWet && ! dryWetRightSide)
            delta = -delta; // on the dry half, dragging up makes the mix drier
    }

    // The sum starts from the value at the press rather than the last one written, so the limit
    // loses nothing: from 0.9, a delta of 0.3 gives 1.0, and moving back to the start gives 0.9
    // again.
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, dragStartValue + delta));
    repaintWithCurrentValues();
}

void MixCell::mouseUp (const juce::MouseEvent&)
{
    if (auto* parameter = targetParameter (dragTarget); parameter != nullptr && gestureActive)
    {
        // The reset is written while the gesture is still open, so it belongs to the same edit as
        // the press. The gesture ends before the edit is settled.
        if (cmdClickPending && ! dragMoved)
            parameter->setValueNotifyingHost (parameter->getDefaultValue());
        parameter->endChangeGesture();
        settleMixerEdit (context);
    }

    cmdClickPending = dragMoved = gestureActive = false;
    // Cleared before the preview is updated, which then goes by the hovered target again.
    dragTarget = None;
    updateBandEqPreview();
    repaintWithCurrentValues();
}

// JUCE sends this after the second mouseUp, so the gesture of that press is already closed and the
// reset opens its own without nesting.
void MixCell::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (isOnAutoButton (e.position))
        return;

    if (auto* parameter = targetParameter (dragTargetAt (e.position)))
    {
        beginMixerTransaction (context, outputEditName);
        writeDefaultInGesture (*parameter);
    }
}

void MixCell::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto target = dragTargetAt (e.position);
    auto* parameter = targetParameter (target);
    // Crossovers ignore the wheel; they change by dragging or by a reset.
    if (parameter == nullptr || isCrossover (target))
        return;

    const auto delta = wheel.deltaY * wheelStep * (e.mods.isCommandDown() ? fineFactor : 1.0f);
    // A purely horizontal wheel movement has no deltaY and must not begin an edit that changes
    // nothing.
    if (std::abs (delta) < 1.0e-6f)
        return;

    beginMixerTransaction (context, outputEditName);
    writeNormalisedInGesture (*parameter, parameter->getValue() + delta);
    if (target == DryWet)
    {
        dryWetHovered = true;
        dryWetRightSide = isOnDryRightHalf (e.position);
    }
    updateBandEqPreview();
    repaintWithCurrentValues();
}

// A running drag decides alone: on the strip it turns the preview on whatever the panel setting,
// and on a fader it turns it off. Without a drag, hovering over the strip counts only while the
// panel preview is enabled.
void MixCell::updateBandEqPreview()
{
    bool preview = false;
    if (dragTarget != None)
        preview = isOnStrip (dragTarget);
    else
        preview = isOnStrip (hoverTarget) && static_cast<bool> (uiState.get (UIState::SPECTRUM_PANEL_PREVIEW));

    uiState.set (UIState::MIX_BAND_PREVIEW, preview);
}

//==============================================================================
void MixCell::resized()
{
    MixerCell::resized();
    const auto s = lookAndFeel.getUiScale();
    const auto place = [s] (juce::Component& child, const DesignRect& r) { child.setBounds (Layout::toPixels (r.x, r.y, r.w, r.h, s)); };
    place (hpfSlider, mixcell::hpfSlider);
    place (monoSlider, mixcell::monoSlider);
    place (bypassButton, mixcell::bypassButton);
}

void MixCell::themeChanged (Theme)
{
    setupGearIcon();
    repaint();
    // The sliders received their colours when they were bound, so a new theme has to be handed to
    // them.
    hpfSlider.updateColours (lookAndFeel.getColours());
    monoSlider.updateColours (lookAndFeel.getColours());
    setupBypassButtonIcon();
}

void MixCell::uiStateChanged (const juce::Identifier& property)
{
    MixerCell::uiStateChanged (property);

    if (property == UIState::BYPASS_MODAL_OPEN.key)
    {
        const auto open = static_cast<bool> (uiState.get (UIState::BYPASS_MODAL_OPEN));
        if (open != bypassButton.active)
        {
            bypassButton.active = open;
            bypassButton.refreshIcon();
        }
    }
}

// The timer drives the meters, the animations and the pick-up of auto-gain results, so its ticks
// for all of these pause while the cell is hidden.
void MixCell::visibilityChanged()
{
    if (isVisible())
        startTimerHz (pollHz);
    else
        stopTimer();
}

//==============================================================================
float MixCell::readMeterDb (LevelSource& meter, MeterWatch& watch, juce::int64 now)
{
    // The sample count shows whether audio still arrives, which a level alone cannot tell. If the
    // count last changed at 1000 ms, the peaks are still read at 1099 ms, and from 1100 ms on they
    // are cleared and the floor is returned.
    const auto count = meter.getMeasuredSamples();
    if (count != watch.lastSeenSamples)
    {
        watch.lastSeenSamples = count;
        watch.lastChangeMillis = now;
    }
    else if (now - watch.lastChangeMillis >= staleMeterMillis)
    {
        // No blocks arrive (a host that stops calling while its transport stands): the held peaks
        // are stale. Left in the meter they would come back for their hold time when audio resumes.
        meter.clearHeldLevels();
        return meterLevelDb (0.0f);
    }

    // The meter shows the loudest channel; a source without channels reads as silence.
    float peak = 0.0f;
    for (int channel = 0; channel < meter.getNumChannels(); ++channel)
        peak = std::max (peak, meter.getPeak (channel));
    return meterLevelDb (peak);
}

void MixCell::stepBandDisplay()
{
    // Without an analyser the level stays at this floor, and the smoothing below still runs
    // towards it.
    auto loudestDb = BandLevelAnalyser::floorDb;
    if (bandLevels != nullptr)
    {
        std::array<float, 3> linear {};
        float loudest = 0.0f;
        for (size_t k = 0; k < linear.size(); ++k)
        {
            const auto db = bandLevels->getLevelDb (static_cast<BandLevelAnalyser::Band> (k));
            // Levels at or below -100 dB become exactly zero, so faint noise does not count as a
            // band's share; -20 dB becomes 0.1.
            linear[k] = db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
            loudest = std::max (loudest, linear[k]);
            loudestDb = std::max (loudestDb, db);
        }

        // Fades the whole display in between -90 and -78 dB: a loudest band at -84 dB gives 0.5.
        // Without it, near silence would show full bars, because the bands are scaled to the
        // loudest one.
        const auto activity = loudestDb < -90.0f ? 0.0f : (loudestDb > -78.0f ? 1.0f : (loudestDb + 90.0f) / 12.0f);
        for (size_t k = 0; k < linear.size(); ++k)
        {
            // Each band is shown relative to the loudest, and the exponent lifts the quieter ones:
            // a tenth of the loudest level shows as about 0.26 at full activity. Testing loudest
            // avoids dividing by zero in silence.
            const auto target = loudest > 0.0f ? activity * std::pow (juce::jlimit (0.0f, 1.0f, linear[k] / loudest), 0.58f) : 0.0f;
            bandDisplay[k] = approach (bandDisplay[k], target, 0.35f, 0.12f);
        }
    }

    activityDb = approach (activityDb, loudestDb, 0.35f, 0.05f);
    // The gate sees the smoothed level, so a single loud tick counts for about a third of its
    // rise. Presence then turns the on/off result into a fade.
    gate.step (activityDb);
    presence = approach (presence, gate.open ? 1.0f : 0.0f, 0.55f, 0.12f);
}

bool MixCell::anyDragRunning() const
{
    // Applying a result opens an undo step of its own, which would split a drag running anywhere
    // in the editor (this cell's own, a slider's, another cell's) in two.
    return gestureActive || juce::Desktop::getInstance().getNumDraggingMouseSources() > 0;
}

void MixCell::stepMatcher()
{
    if (autoGain == nullptr)
        return;

    const auto running = autoGain->running.load();
    // The phase restarts whenever a run begins or ends, so each run starts its pulse near full
    // brightness: the first tick gives about 0.996.
    if (running != autoRunningSeen)
    {
        autoRunningSeen = running;
        autoPhase = 0.0f;
    }

    if (running)
    {
        autoPhase += autoPhaseStep;
        // Wrapping keeps the phase small during a long run. One pulse takes 48 ticks, or 1.6
        // seconds at 30 Hz.
        if (autoPhase >= juce::MathConstants<float>::twoPi)
            autoPhase -= juce::MathConstants<float>::twoPi;
        autoPulse = 0.5f + 0.5f * std::cos (autoPhase);
    }
    else
    {
        autoPulse = 0.0f;
    }

    if (anyDragRunning())
        return; // the result waits in the matcher until the drag ends

    const auto result = autoGain->takeResult();
    if (! result.has_value() || ! result->valid || outputGainParam == nullptr)
        return;

    auto& gain = *outputGainParam;
    // The offset is in decibels, so it is added to the plain gain and not to the normalised value:
    // -3 dB with an offset of 5 becomes 2 dB, which is then converted back.
    const auto target = gain.convertTo0to1 (gain.convertFrom0to1 (gain.getValue()) + result->gainOffsetDb);
    beginMixerTransaction (context, autoGainEditName);
    writeNormalisedInGesture (gain, target);
}

void MixCell::timerCallback()
{
    // The pacer compares with the exact ends of frames: a time cut to whole milliseconds could read
    // as earlier than a frame that has just ended.
    const auto now = UiClock::nowMs();
    const auto nowWholeMs = static_cast<juce::int64> (now);
    if (inputLevel != nullptr)
        inputDb = approach (inputDb, readMeterDb (*inputLevel, inputWatch, nowWholeMs), 0.85f, 0.22f);
    if (outputLevel != nullptr)
        outputDb = approach (outputDb, readMeterDb (*outputLevel, outputWatch, nowWholeMs), 0.85f, 0.22f);

    const auto overHpf = hpfSlider.getSlider().isMouseOverOrDragging();
    uiState.set (UIState::MIX_HPF_PREVIEW, overHpf && static_cast<bool> (uiState.get (UIState::SPECTRUM_PANEL_PREVIEW)));

    stepBandDisplay();

    // The dragged target outranks the hovered one, so a band stays emphasised while the pointer
    // leaves it during a drag.
    const auto reference = dragTarget != None ? dragTarget : hoverTarget;
    for (size_t k = 0; k < bandEmphasis.size(); ++k)
        bandEmphasis[k] = approach (bandEmphasis[k], reference == BandSub + static_cast<int> (k) ? 1.0f : 0.0f, 0.45f, 0.25f);

    // Runs before the scan, so a gain written here is noticed and painted within the same tick.
    stepMatcher();

    // Repaints what moved: all of the cell for a parameter, else only where a meter, the band
    // display, the markers or the AUTO pulse show. A cell at rest over silence stops repainting.
    const auto parametersMoved = poller.scan();
    const auto shown = displayState();
    // The full repaint covers any area still waiting, so the list is emptied, and storing the
    // state keeps the next tick from reporting the same changes again.
    if (parametersMoved)
    {
        lastDisplayState = shown;
        pendingRepaint.clear();
        repaint();
        return;
    }

    for (size_t entry = 0; entry < shown.size(); ++entry)
        if (shown[entry] != lastDisplayState[entry])
            pendingRepaint.add (displayStateArea (entry)); // merged: a long cover holds each area once
    // Stored even when the repaint is put off below; from here on pendingRepaint alone remembers
    // what still has to be drawn.
    lastDisplayState = shown;

    // The changed areas wait while a cover hides the cell, and while the frame pacer drops frames.
    if (pendingRepaint.isEmpty())
        return;
    if (isUnderOpaqueCover (*this) || ! FramePacer::shared().isDue (lastRepaintMs, now))
    {
        RepaintCount::noteChange (*this);
        return;
    }

    for (const auto& area : pendingRepaint)
        repaint (area);
    pendingRepaint.clear();
    lastRepaintMs = now;
}

// Maps an index of displayState to the part of the cell that shows it, so the two must change
// together. The margin is in design units and two pixels are added after scaling: a margin of 2 at
// scale 1.5 grows the area by 5 pixels on each side.
juce::Rectangle<int> MixCell::displayStateArea (size_t entry) const
{
    const auto s = lookAndFeel.getUiScale();
    const auto around = [s] (const DesignRect& r, float margin)
    { return r.scaled (s).expanded (margin * s + 2.0f).getSmallestIntegerContainer(); };

    switch (entry)
    {
        case 0:  return around (inputFader, 2.0f);  // the meter's ticks thicken as they light
        case 1:  return around (outputFader, 2.0f);
        case 9:  return around (autoButton, 1.0f);
        case 10: return around (hpfCaption, 1.0f);
        case 11: return around (monoCaption, 1.0f);
        default: // the band display with its fade, and the band markers over it
            // Entries 2 to 8 share this area. It spans the full width, from 8 units above the
            // strip to 4 units below the baseline, with two spare pixels at either end.
            return juce::Rectangle<float> (0.0f, (stripTop - 8.0f) * s - 2.0f, static_cast<float> (getWidth()),
                                           (baselineY - stripTop + 12.0f) * s + 4.0f)
                .getSmallestIntegerContainer();
    }
}

std::array<float, 12> MixCell::displayState() const
{
    // Quantised finely enough that a change below one step cannot show. The order of the entries is
    // the one displayStateArea knows.
    const auto q = [] (float v, float step) { return std::round (v / step) * step; };
    return { q (inputDb, 0.01f),         q (outputDb, 0.01f),        q (bandDisplay[0], 1.0e-3f), q (bandDisplay[1], 1.0e-3f),
             q (bandDisplay[2], 1.0e-3f), q (presence, 1.0e-3f),      q (bandEmphasis[0], 1.0e-3f), q (bandEmphasis[1], 1.0e-3f),
             q (bandEmphasis[2], 1.0e-3f), q (autoPulse, 1.0e-3f),    static_cast<float> (hpfSlider.slider.isMouseOverOrDragging()),
             static_cast<float> (monoSlider.slider.isMouseOverOrDragging()) };
}
} // namespace vandrelith
