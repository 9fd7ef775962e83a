/*
 * Joins one inner slider to a parameter, shows and parses its value, and draws an optional pill
 * that switches between automatic and manual mode. The attachment ties the slider to the
 * parameter; typed text sets the slider, while a reset writes to the parameter directly. The flags
 * autoEnabled and manualActive hold the mode, and syncSliderInteractionState turns them into the
 * slider's look and mouse routing, so it has to run after they change. In automatic mode the
 * dimmed slider lets presses fall through to the outer control, which takes manual mode back and
 * forwards the rest of that gesture to the slider.
 */
#include "gui/toolkit/HorizontalSlider.h"

#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/Tokens.h"
#include "processor/ParameterHelpers.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // Sizes are multiplied by uiScale() when used: at a scale of 0.67 the pill is 26 by 10 pixels.
    // pillExtraWidth is pillWidth plus pillMargin (38.80597 + 4), so the three have to change
    // together.
    constexpr float pillWidth = 26.0f / 0.67f;  // design units
    constexpr float pillHeight = 10.0f / 0.67f;
    constexpr float pillExtraWidth = 42.80597f; // the pill and its margin
    constexpr float pillMargin = 4.0f;
    constexpr float dragSlop = 3.0f;            // pixels a command-click may move and still reset

    const juce::Colour centreMarkColour { juce::Colour::fromRGB (56, 56, 56) };

    void configureFineDrag (juce::Slider& slider)
    {
        slider.setScrollWheelEnabled (false);
        slider.setVelocityBasedMode (false);
        // The false stops JUCE from swapping the drag mode on a key by itself; SnapSlider switches
        // velocity mode in its own mouse handlers instead.
        slider.setVelocityModeParameters (0.65, 1, 0.02, false, juce::ModifierKeys::commandModifier);
    }

    bool labelIsPercent (const juce::RangedAudioParameter& parameter)
    {
        return parameter.getLabel().trim() == "%";
    }

    /** The formatter attachToParameter installs; its type tells it apart from one a creator set. */
    struct ParameterFormatter
    {
        std::function<juce::String (double)> format;
        juce::String operator() (float value) const { return format (value); }
    };
}

//==============================================================================
HorizontalSlider::SnapSlider::SnapSlider()
    : juce::Slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox)
{
}

void HorizontalSlider::SnapSlider::mouseDown (const juce::MouseEvent& e)
{
    // Cleared before the Alt branch, so an Alt-click, which resets on the press, cannot reset a
    // second time on release.
    commandClickPending = false;
    movedSincePress = false;
    pressPosition = e.position;

    if (e.mods.isAltDown())
    {
        if (onResetToDefault != nullptr)
            onResetToDefault();
        return;
    }

    // Remembering the key at the press keeps the whole drag fine, even if command is let go
    // halfway.
    fineAtPress = commandClickPending = e.mods.isCommandDown();
    setVelocityBasedMode (fineAtPress);
    juce::Slider::mouseDown (e);
}

void HorizontalSlider::SnapSlider::mouseDrag (const juce::MouseEvent& e)
{
    // Each axis is tested alone and exactly 3 pixels still counts as a click. Once passed, the
    // press stays a drag, even if the pointer comes back to where it started.
    if (std::abs (e.position.x - pressPosition.x) > dragSlop || std::abs (e.position.y - pressPosition.y) > dragSlop)
    {
        commandClickPending = false;
        movedSincePress = true;
    }

    // Command pressed in the middle of a drag makes it fine only while held, unlike command held
    // at the press.
    setVelocityBasedMode (fineAtPress || e.mods.isCommandDown());
    juce::Slider::mouseDrag (e);
}

void HorizontalSlider::SnapSlider::mouseUp (const juce::MouseEvent& e)
{
    // The base slider finishes its drag first, because the reset that may follow makes a change
    // gesture of its own.
    juce::Slider::mouseUp (e);

    if (commandClickPending && ! movedSincePress && onResetToDefault != nullptr)
        onResetToDefault();

    fineAtPress = commandClickPending = movedSincePress = false;
    setVelocityBasedMode (false);
}

// JUCE calls this for drags but not from setValue, so typed values are not pulled to a snap point.
double HorizontalSlider::SnapSlider::snapValue (double attemptedValue, DragMode)
{
    if (snapPoints.empty())
        return attemptedValue;

    // Starting from the whole range means that a point further away than that is not taken. With a
    // range of 0 to 10 and the default threshold, the reach is 0.3: near a point at 5, 5.2 becomes
    // 5 and 5.4 stays.
    const auto range = getMaximum() - getMinimum();
    auto best = range;
    auto candidate = attemptedValue;

    for (const auto point : snapPoints)
    {
        const auto distance = std::abs (attemptedValue - point);
        if (distance < best)
        {
            best = distance;
            candidate = point;
        }
    }

    return best < snapThreshold * range ? candidate : attemptedValue;
}

//==============================================================================
HorizontalSlider::HorizontalSlider (LookAndFeel& lnf, const juce::String& name)
    : HorizontalSliderBase (lnf, name)
{
    configureFineDrag (slider);
    slider.setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (slider);

    slider.onResetToDefault = [this] { resetToDefault(); };
    slider.onValueChange = [this]
    {
        if (onValueChange != nullptr)
            onValueChange ((float) slider.getValue());
        // The value text may be painted by this control rather than by the slider, so it has to
        // repaint too.
        repaint();
    };

    updateColours (lookAndFeel.getColours());
    syncSliderInteractionState();
}

HorizontalSlider::~HorizontalSlider()
{
    // The binding goes before the slider is changed any further. The slider then drops its
    // look-and-feel, since JUCE asserts if one is deleted while a component still uses it.
    attachment.reset();
    slider.setLookAndFeel (nullptr);
}

void HorizontalSlider::attachToParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id)
{
    setComponentID (id);
    slider.setComponentID (id);

    // The old binding ends before the new one is made, so two never drive the slider together. An
    // unknown id leaves parameter null: the slider is then unbound, typed text is read as a plain
    // number and resets do nothing.
    attachment.reset();
    parameter = tree.getParameter (id);
    undoManager = tree.undoManager;

    if (parameter != nullptr)
        attachment = std::make_unique<FrameSliderAttachment> (tree, id, slider);

    // A formatter made for the previous parameter would go on formatting this one's values with the
    // old parameter's texts.
    if (valueToText == nullptr || valueToText.target<ParameterFormatter>() != nullptr)
        valueToText = ParameterFormatter { ParameterHelpers::makeTextFromValue (tree, id) };

    repaint();
}

void HorizontalSlider::setSnapPoints (const std::vector<float>& points)
{
    // Replaces all earlier points; an empty list turns snapping off. The order is kept, as it
    // decides ties.
    slider.snapPoints.assign (points.begin(), points.end());
}

// The two mappings must stay exact inverses, or the thumb would not sit where it was dragged. With
// 0 to 100 and a skew of 0.5, the value 25 maps to 0.25^0.5 = 0.5, the middle, and 0.5 maps back
// through 0.5^2 to 25. The skew has to be above zero.
juce::NormalisableRange<double> HorizontalSlider::makeUiSkewRange (double start, double end, double interval, double skew,
                                                                   bool symmetric)
{
    auto fromProportion = [skew, symmetric] (double a, double b, double p)
    {
        p = juce::jlimit (0.0, 1.0, p);

        if (symmetric)
        {
            // d is the signed distance from the middle, -1 to 1. The power is applied to its size
            // and the sign put back, because std::pow of a negative number with a fractional
            // exponent is not a number. With a skew of 0.5, p = 0.75 gives d = 0.5, then 0.25, and
            // so p = 0.625.
            auto d = 2.0 * p - 1.0;
            if (d != 0.0)
                d = (d > 0.0 ? 1.0 : -1.0) * std::pow (std::abs (d), 1.0 / skew);
            p = (d + 1.0) / 2.0;
        }
        else if (p != 0.0)
        {
            p = std::pow (p, 1.0 / skew);
        }

        return a + (b - a) * p;
    };

    auto toProportion = [skew, symmetric] (double a, double b, double v)
    {
        // An empty range would divide by zero below.
        if (a >= b)
            return 0.0;

        const auto p = juce::jlimit (0.0, 1.0, (v - a) / (b - a));
        if (! symmetric)
            return std::pow (p, skew);

        const auto d = 2.0 * p - 1.0;
        if (d == 0.0)
            return p;
        // Undoes the symmetric case above: 0.625 gives d = 0.25, then 0.5, and so 0.75 again.
        return ((d > 0.0 ? 1.0 : -1.0) * std::pow (std::abs (d), skew) + 1.0) / 2.0;
    };

    auto legalValue = [interval] (double a, double b, double v)
    {
        v = juce::jlimit (a, b, v);
        if (interval <= 0.0)
            return v;
        // Steps count from the start of the range, not from zero. The second limit catches
        // rounding past the end: from 0 to 10 in steps of 4, 10 rounds to 12 and is brought back
        // to 10, so the end stays reachable.
        return juce::jlimit (a, b, a + std::round ((v - a) / interval) * interval);
    };

    juce::NormalisableRange<double> range { start, end, std::move (fromProportion), std::move (toProportion), std::move (legalValue) };
    // The constructor taking functions does not set the interval. The slider reports it from here,
    // and setUiSkewFactor reads it back on a later call.
    range.interval = interval;
    return range;
}

void HorizontalSlider::setUiSkewFactor (double skew, bool symmetric)
{
    const auto minimum = slider.getMinimum(), maximum = slider.getMaximum();
    // Written as a negation so that a NaN limit is refused as well.
    if (! (minimum < maximum))
        return;

    slider.setNormalisableRange (makeUiSkewRange (minimum, maximum, slider.getInterval(), skew, symmetric));
}

void HorizontalSlider::syncSliderInteractionState()
{
    if (isEnabled() && manualActive)
    {
        slider.setAlpha (1.0f);
        slider.setEnabled (true);
        slider.setInterceptsMouseClicks (true, true);
        slider.setMouseCursor (juce::MouseCursor::LeftRightResizeCursor);
        return;
    }

    slider.setAlpha (0.3f);
    slider.setEnabled (false);
    slider.setMouseCursor (juce::MouseCursor::NormalCursor);

    // In automatic mode a press on the dimmed slider goes to this control, which takes it back.
    const auto letPressesThrough = isEnabled() && hasAutoToggle && autoEnabled;
    // Without all three conditions the slider stays the target of presses, even while dimmed.
    slider.setInterceptsMouseClicks (! letPressesThrough, ! letPressesThrough);
}

juce::String HorizontalSlider::formatValue (float value) const
{
    return valueToText != nullptr ? valueToText (value) : juce::String (value, 1);
}

juce::String HorizontalSlider::getValueDisplayText() const
{
    // Automatic mode counts as on, so the slider's current value is still shown while the slider
    // is dimmed.
    if (! isEnabled() || ! (manualActive || autoEnabled))
        return "Off";

    return formatValue ((float) slider.getValue());
}

juce::String HorizontalSlider::getDisplayText() const
{
    // With the pill the control paints its value itself, except in column style.
    if (hasAutoToggle && ! columnStyle)
        return {};

    return getValueDisplayText();
}

void HorizontalSlider::setShowCentreMark (bool show)
{
    showCentreMark = show;
    applyCentreMarkColour();
    slider.repaint();
}

void HorizontalSlider::applyCentreMarkColour()
{
    slider.setColour (LookAndFeel::bipolarColourId, showCentreMark ? centreMarkColour : juce::Colours::transparentBlack);
}

void HorizontalSlider::updateColours (const ThemeColours& colours)
{
    HorizontalSliderBase::updateColours (colours);
    // The mark's grey is fixed rather than themed, and is set last so that it holds whatever the
    // base class sets.
    applyCentreMarkColour();
}

float HorizontalSlider::getExtraRightWidth() const
{
    return hasAutoToggle ? pillExtraWidth * uiScale() : 0.0f;
}

bool HorizontalSlider::applyTextEntry (const juce::String& text)
{
    const auto t = text.trim();
    if (t.isEmpty())
        return false;

    double value = 0.0;
    if (parameter == nullptr)
    {
        // JUCE reads the leading number and gives 0 when there is none.
        value = t.getDoubleValue();
    }
    else
    {
        const auto& range = parameter->getNormalisableRange();
        const auto a = (double) range.start, b = (double) range.end;

        // The first match wins. Any text containing "off" gives the start of the range. For a
        // percent label, "35" becomes 0.35 if the range lies within 0 to 1, and stays 35
        // otherwise. "250 ms" becomes 0.25 when the range ends at 1 or below. Everything else goes
        // through the parameter's own parser, whose result is normalised and has to be converted
        // back.
        if (t.containsIgnoreCase ("off"))
            value = a;
        else if (labelIsPercent (*parameter))
            value = juce::jlimit (a, b, t.getDoubleValue() * (a >= 0.0 && b <= 1.0 ? 0.01 : 1.0));
        else if (t.containsIgnoreCase ("ms") && b <= 1.0)
            value = t.getDoubleValue() * 0.001;
        else
            value = parameter->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValueForText (t)));

        // The milliseconds case is not limited above: "2000 ms" on a range ending at 1 becomes 1
        // here.
        value = juce::jlimit (a, b, value);
    }

    // A typed value is an edit of its own: it must not join the previous edit's undo step.
    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // The slider's range is applied as well as the parameter's. Synchronous notification runs
    // onValueChange before this returns.
    slider.setValue (juce::jlimit (slider.getMinimum(), slider.getMaximum(), value), juce::sendNotificationSync);
    return true;
}

juce::String HorizontalSlider::getTextEntryString() const
{
    if (parameter == nullptr)
        return juce::String (slider.getValue(), 2);

    const auto& range = parameter->getNormalisableRange();
    // The same range test as in applyTextEntry, so that the text offered for editing reads back as
    // the same scale.
    if (labelIsPercent (*parameter) && range.start >= 0.0f && range.end <= 1.0f)
    {
        const auto x = 100.0 * (double) parameter->convertFrom0to1 (parameter->getValue());
        const auto rounded = std::round (x);
        // Values within 0.05 of a whole percent lose their decimals, which hides float error:
        // 49.97 gives "50", while 12.34 gives "12.3".
        return std::abs (x - rounded) < 0.05 ? juce::String ((juce::int64) rounded) : juce::String (x, 1);
    }

    auto text = parameter->getText (parameter->getValue(), 256).trim();
    const auto unit = parameter->getLabel().trim();
    // The unit is added only if the parameter's text lacks it: with "Hz", "440" becomes "440 Hz",
    // but "440 hz" stays as it is.
    if (unit.isNotEmpty() && ! text.containsIgnoreCase (unit))
        text << " " << unit;
    return text;
}

void HorizontalSlider::resetToDefault()
{
    if (parameter == nullptr)
        return;

    if (undoManager != nullptr)
        undoManager->beginNewTransaction();

    // The gesture lets the host record the reset as one edit. Writing the normalised default to
    // the parameter, not the slider, avoids rounding to the slider's interval.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->getDefaultValue());
    parameter->endChangeGesture();
}

juce::Rectangle<float> HorizontalSlider::getPillBounds() const
{
    const auto s = uiScale();
    const auto w = pillWidth * s, h = pillHeight * s;
    // Painting and hit testing both use this rectangle, so the pill is clickable exactly where it
    // is drawn. At scale 1, a width of 300 and a value width of 50 put its right edge at 300 - 50
    // - 4 = 246; in column style it would be 296.
    const auto right = (columnStyle ? (float) getWidth() : (float) getWidth() - getValueWidth() * s) - pillMargin * s;
    return { right - w, ((float) getHeight() - h) * 0.5f, w, h };
}

void HorizontalSlider::paint (juce::Graphics& g)
{
    const auto live = isEnabled() && manualActive;
    paintBase (g);

    if (! hasAutoToggle)
        return;

    const auto s = uiScale();
    const auto& colours = lookAndFeel.getColours();

    if (! columnStyle)
    {
        const auto valueWidth = getValueWidth() * s;
        g.setFont (lookAndFeel.cachedFontForSpec (Tokens::Typography::kSectionLabel));
        g.setColour (live ? valueColour : valueColour.withMultipliedAlpha (0.4f));
        g.drawText (getValueDisplayText(), juce::Rectangle<float> ((float) getWidth() - valueWidth, 0.0f, valueWidth, (float) getHeight()),
                    juce::Justification::centredRight, true);
    }

    const auto accent = colours.controlAccent;
    const auto dim = accent.withMultipliedAlpha (0.4f);
    auto line = autoEnabled ? accent : dim;
    if (autoPillHovered)
        line = line.brighter (0.12f);

    auto fill = autoPillHovered ? accent.withAlpha (autoEnabled ? 0.22f : 0.15f) : juce::Colours::transparentBlack;
    const auto enabledAlpha = isEnabled() ? 1.0f : 0.35f;
    // This multiplies the dimming already applied: a disabled pill with automatic mode off is
    // drawn at 0.4 * 0.35 = 0.14 of the accent's alpha.
    line = line.withMultipliedAlpha (enabledAlpha);
    fill = fill.withMultipliedAlpha (enabledAlpha);

    const auto pill = getPillBounds();
    SegmentedPairPainter::paintFlipFlopSegment (g, pill, pill.getHeight() * 0.5f, 0.6f * s / 0.67f, true, true,
                                                { line, line, fill }, autoLabel.toUpperCase(),
                                                lookAndFeel.cachedFontForSpec (Tokens::Tweak::RowLabel::kLabel));
}

void HorizontalSlider::enablementChanged()
{
    HorizontalSliderBase::enablementChanged();
    syncSliderInteractionState();
    repaint();
}

void HorizontalSlider::mouseMove (const juce::MouseEvent& e)
{
    auto overPill = false;
    auto pointer = juce::MouseCursor::NormalCursor;

    if (hasAutoToggle)
    {
        // The resize cursor over the dimmed slider shows that a press there starts a drag, as
        // mouseDown does under the same conditions.
        overPill = getPillBounds().contains (e.position);
        if (overPill)
            pointer = juce::MouseCursor::PointingHandCursor;
        else if (autoEnabled && ! manualActive && getSliderZone().toFloat().contains (e.position))
            pointer = juce::MouseCursor::LeftRightResizeCursor;
    }

    setMouseCursor (pointer);

    if (overPill != autoPillHovered)
    {
        autoPillHovered = overPill;
        repaint();
    }
}

void HorizontalSlider::mouseExit (const juce::MouseEvent& e)
{
    HorizontalSliderBase::mouseExit (e);

    if (! forwardingPress)
        setMouseCursor (juce::MouseCursor::NormalCursor);

    if (autoPillHovered)
    {
        autoPillHovered = false;
        repaint();
    }
}

void HorizontalSlider::mouseDown (const juce::MouseEvent& e)
{
    if (! hasAutoToggle)
        return;

    if (getPillBounds().contains (e.position))
    {
        // Both flags change before the callback, so it sees the new mode. The sync comes after it
        // and so also takes in any flag the callback changes.
        autoEnabled = ! autoEnabled;
        manualActive = ! autoEnabled;
        if (onAutoToggled != nullptr)
            onAutoToggled (autoEnabled);
        syncSliderInteractionState();
        repaint();
        return;
    }

    if (autoEnabled && ! manualActive && getSliderZone().toFloat().contains (e.position))
    {
        autoEnabled = false;
        manualActive = true;
        // This has to come before the press is forwarded, because a JUCE slider ignores presses
        // while disabled.
        syncSliderInteractionState();
        if (onAutoToggled != nullptr)
            onAutoToggled (false);
        repaint();

        // The press that took the slider back starts a drag at once.
        forwardingPress = true;
        // JUCE keeps sending this gesture to the component that was pressed, so the drag and
        // release are passed on by hand, in the slider's coordinates. Alt and command act as in a
        // direct press.
        slider.mouseDown (e.getEventRelativeTo (&slider));
    }
}

void HorizontalSlider::mouseDrag (const juce::MouseEvent& e)
{
    if (forwardingPress)
        slider.mouseDrag (e.getEventRelativeTo (&slider));
}

void HorizontalSlider::mouseUp (const juce::MouseEvent& e)
{
    if (! forwardingPress)
        return;

    // The slider needs the release to end its drag and clear its press state; presses on the pill
    // never get this far.
    slider.mouseUp (e.getEventRelativeTo (&slider));
    forwardingPress = false;
}
} // namespace vandrelith
