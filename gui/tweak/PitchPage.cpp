/*
 * Builds the pitch rows shared by three modules: an offset, a frequency, and a row with the
 * automatic switch and the Hz/KEY choice. The constructor receives the module's parameters, and
 * two conditions, zero latency and the automatic switch, decide which controls show, which are
 * enabled and how the rows are labelled. onParameterChanged() only records what changed;
 * parametersChanged() then either applies those conditions again or just repaints. The row labels
 * are painted by the page itself, so a change to them needs a repaint of the page.
 */
#include "gui/tweak/PitchPage.h"

#include "dsp/Scale.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/Painting.h"
#include "gui/toolkit/SliderPage.h"
#include "gui/toolkit/Tokens.h"
#include "gui/tweak/TweakPageSupport.h"
#include "processor/ParameterRanges.h"
#include "processor/PluginParameters.h"
#include "processor/Strings.h"
#include "processor/UIState.h"

#include <cmath>
#include <utility>

namespace vandrelith
{
namespace
{
    // The tops lie 22 units apart and a row is 20 high, which leaves a gap of 2 units.
    constexpr float rowY[] { 23.49525f, 45.49525f, 67.495255f };
    constexpr float pitchRowHeight = 20.0f, gridHeight = 18.0f, pitchGridWidth = 81.61194f;
    constexpr float pitchLabelIndent = 6.0f;

    juce::String processingModeId() { return PluginParameters::Settings::PROCESSING_MODE.id.getParamID(); }
}

// Pointers to autoFreq and offset are kept, so both must outlive the page; of the other two only
// the IDs are stored. A null zeroLatencyOffset means the module has no octave choice, and the
// octave grid is then never added to the page.
PitchPage::PitchPage (Context& c, const ParameterStruct& autoFreq, const ParameterStruct& offset, const ParameterStruct& freq,
                      const ParameterStruct* zeroLatencyOffset)
    : Component (c),
      autoFreqParam (&autoFreq),
      offsetParam (&offset),
      freqId (freq.id.getParamID()),
      zeroLatencyOffsetId (zeroLatencyOffset != nullptr ? zeroLatencyOffset->id.getParamID() : juce::String()),
      hasZeroLatencyOffset (zeroLatencyOffset != nullptr),
      offsetSlider (c.lookAndFeel, "Root Offset"),
      freqSlider (c.lookAndFeel, "Fallback"),
      octaveGrid (c.lookAndFeel),
      autoGrid (c.lookAndFeel),
      unitGrid (c.lookAndFeel),
      offsetValueLabel (c.lookAndFeel, offsetSlider),
      freqValueLabel (c.lookAndFeel, freqSlider)
{
    for (auto* child : std::initializer_list<juce::Component*> { &offsetSlider, &freqSlider, &autoGrid, &unitGrid,
                                                                 &offsetValueLabel, &freqValueLabel })
        addAndMakeVisible (child);

    offsetSlider.attachToParameter (parameters, offset.id.getParamID());
    offsetSlider.setSnapPoints ({ 0.0f });
    offsetSlider.setShowCentreMark (true);
    setChildTooltip (offsetSlider, parameterDescription (offset));

    freqSlider.attachToParameter (parameters, freqId);
    freqSlider.setShowCentreMark (false);
    // The display mode is read on each call, so switching the unit changes the text without
    // setting up the slider again.
    freqSlider.valueToText = [this] (float hz) { return frequencyText (hz, getFreqDisplayMode()); };
    setChildTooltip (freqSlider, parameterDescription (freq));

    // Grid names say which row they are (accessibility, tests).
    autoGrid.setName ("Auto Pitch");
    unitGrid.setName ("Unit");
    octaveGrid.setName ("Sub Harmo");

    autoGrid.setOptions ({ "OFF", "ON" });
    autoGrid.columns = 2;
    autoGrid.attachToParameter (parameters, autoFreq.id.getParamID());
    setChildTooltip (autoGrid, parameterDescription (autoFreq));

    unitGrid.setOptions ({ "Hz", "KEY" });
    unitGrid.columns = 2;

    const auto repaintPage = [this] { repaint(); };
    styleTweakColumnSlider (offsetSlider, repaintPage);
    styleTweakColumnSlider (freqSlider, repaintPage);
    for (auto* grid : { &autoGrid, &unitGrid })
    {
        grid->columnStyle = true;
        grid->segmented = true;
        grid->repaint();
    }

    if (zeroLatencyOffset != nullptr)
    {
        // Added hidden, because it shares its place with the offset slider; applyZeroLatencyUI()
        // shows one or the other.
        addChildComponent (octaveGrid);
        auto* parameter = parameters.getParameter (zeroLatencyOffsetId);
        octaveGrid.setOptions (parameter != nullptr ? parameter->getAllValueStrings() : ParameterRanges::subharmonicOctaveList);
        octaveGrid.columns = 2;
        octaveGrid.attachToParameter (parameters, zeroLatencyOffsetId);
        octaveGrid.columnStyle = true;
        octaveGrid.segmented = true;
        setChildTooltip (octaveGrid, parameterDescription (*zeroLatencyOffset));
    }

    // The unit grid is bound to no parameter: the choice affects display only and is kept in the
    // UI state, with index 1 meaning KEY.
    unitGrid.onSelectionChanged = [this] (int index)
    {
        freqDisplay = index == 1;
        uiState.set (UIState::FREQ_DISPLAY, index);
        repaint();
    };

    registerParameter (autoFreq.id.getParamID());
    registerParameter (freqId);
    registerHiddenParameter (processingModeId());

    // Gives the flag its starting value, by the same 0.5 threshold as onParameterChanged(). It has
    // to be set before applyZeroLatencyUI() below reads it.
    if (const auto* mode = hiddenParameters.getRawParameterValue (processingModeId()))
        zeroLatency = mode->load() < 0.5f;

    freqDisplayChanged (static_cast<int> (uiState.get (UIState::FREQ_DISPLAY)) == 1);
    applyZeroLatencyUI();
}

PitchPage::~PitchPage() = default;

juce::String PitchPage::frequencyText (float hz, bool keys)
{
    if (! keys)
        return Strings::formatHzReadout (hz);

    // Written as a negated comparison so that NaN is caught along with zero and negative values;
    // none of them has a usable logarithm. Infinity is caught by the second test.
    if (! (hz > 0.0f) || ! std::isfinite (hz))
        return "-";

    // Rounds to the nearest semitone, counting 440 Hz as note 69. For 55 Hz, log2(0.125) is -3, so
    // the note is -36 + 69 = 33, which gives name index 33 % 12 = 9 and octave 33 / 12 - 1 = 1.
    const auto note = (int) std::lround (12.0 * std::log2 ((double) hz / 440.0) + 69.0);
    return juce::String (scale::kNoteName[(size_t) (((note % 12) + 12) % 12)]) + juce::String (note / 12 - 1);
}

// A missing parameter reads as 1, so the automatic switch then counts as on.
float PitchPage::autoFreqValue() const
{
    const auto* raw = parameters.getRawParameterValue (autoFreqParam->id.getParamID());
    return raw != nullptr ? raw->load() : 1.0f;
}

bool PitchPage::offsetHasNoEffect() const
{
    return zeroLatency || autoFreqValue() < 0.5f;
}

// The octave case must come first: offsetHasNoEffect() is also true in zero latency, and the "Sub
// Harmo" label would otherwise be replaced by a dimmed "Root Offset".
PitchPage::RowLabel PitchPage::offsetRowLabel() const
{
    if (hasZeroLatencyOffset && zeroLatency)
        return { "Sub Harmo", 1.0f };
    return { "Root Offset", offsetHasNoEffect() ? 0.4f : 1.0f };
}

// With automatic pitch in effect the set frequency is only the fallback; otherwise it is the
// frequency itself, and the label says so.
juce::String PitchPage::frequencyRowLabel() const
{
    return offsetHasNoEffect() ? "Frequency" : "Fallback";
}

// The one place that turns the two conditions into visibility and enablement. In zero latency a
// module with an octave choice shows the octave grid instead of the offset slider and its value,
// and the automatic switch is disabled.
void PitchPage::applyZeroLatencyUI()
{
    const auto zl = zeroLatency;
    // Has to remain the opposite of offsetHasNoEffect(), or the label's dimming would disagree
    // with the slider. With the automatic switch at 0 the slider is inactive and its label is
    // drawn at 0.4.
    const auto enabled = ! zl && autoFreqValue() >= 0.5f;
    const auto octaveChoice = hasZeroLatencyOffset && zl;

    offsetSlider.setVisible (! octaveChoice);
    offsetValueLabel.setVisible (! octaveChoice);
    if (hasZeroLatencyOffset)
        octaveGrid.setVisible (octaveChoice);

    if (enabled != offsetSlider.manualActive)
    {
        offsetSlider.manualActive = enabled;
        offsetSlider.syncSliderInteractionState();
        offsetSlider.repaint();
    }

    offsetValueLabel.setEnabled (enabled);
    autoGrid.setEnabled (! zl);
    repaint();
}

// Adds nothing to the layout, as resized() places the children; it only sets their visibility and
// enablement again.
void PitchPage::defineLayout()
{
    applyZeroLatencyUI();
}

void PitchPage::resized()
{
    Component::resized();

    const auto width = getWidth();
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };
    const auto c = SliderPage::columnGeometry (width);
    const auto height = r (pitchRowHeight);

    offsetSlider.setBounds (c.sliderX, r (rowY[0]), c.sliderWidth, height);
    freqSlider.setBounds (c.sliderX, r (rowY[1]), c.sliderWidth, height);
    offsetValueLabel.setBounds (c.valueX, r (rowY[0]), c.valueWidth, height);
    freqValueLabel.setBounds (c.valueX, r (rowY[1]), c.valueWidth, height);
    // The value labels are raised above their siblings without taking the keyboard focus.
    offsetValueLabel.toFront (false);
    freqValueLabel.toFront (false);

    // At very small widths the grid height can round down to 0; the full row height then takes its
    // place.
    auto g = r (gridHeight);
    if (g < 1)
        g = height;
    const auto t = r (pitchGridWidth);
    // Centres the grid in its row: with a row of 20 pixels and a grid of 18, it starts (20 - 18) /
    // 2 = 1 pixel lower.
    const auto gridY = r (rowY[2]) + (height - g) / 2;
    autoGrid.setBounds (c.sliderX, gridY, t, g);
    // Aligned to the right end of the slider column, which leaves the space between the two grids
    // for the label drawn in paint().
    unitGrid.setBounds (c.sliderX + c.sliderWidth - t, gridY, t, g);

    // Covers the offset slider's column in the first row, so swapping the two moves nothing else.
    octaveGrid.setBounds (c.sliderX, r (rowY[0]) + (height - r (gridHeight)) / 2, c.sliderWidth, r (gridHeight));
}

void PitchPage::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto r = [width] (float units) { return SliderPage::toPixels (units, width); };
    const auto c = SliderPage::columnGeometry (width);
    const auto height = (float) r (pitchRowHeight);

    paintSectionHeading (g, lookAndFeel, "Pitch",
                         { (float) c.labelX, (float) r (-2.50475f), (float) (width - 2 * c.labelX), (float) r (24.0f) });

    const auto offsetLabel = offsetRowLabel();
    const auto frequencyWord = frequencyRowLabel();
    paintTweakSliderRow (g, lookAndFeel, {}, offsetLabel.text, (float) r (rowY[0]), height, c, offsetLabel.alpha, false);
    paintTweakSliderRow (g, lookAndFeel, {}, frequencyWord, (float) r (rowY[1]), height, c, 1.0f, false);
    paintTweakSliderRow (g, lookAndFeel, {}, "Auto Pitch", (float) r (rowY[2]), height, c, 1.0f, false);

    // Uses the grids' current bounds, so the label stays between them wherever resized() has put
    // them.
    paintInlineControlLabel (g, lookAndFeel, frequencyWord, (float) r (rowY[2]), height, autoGrid.getRight(), r (pitchLabelIndent),
                             unitGrid.getX());
}

// Touches no control, only flags. The automatic switch's new value is not stored, because
// autoFreqValue() reads it from the parameter when needed.
void PitchPage::onParameterChanged (const juce::String& parameterID, float newValue)
{
    // The frequency alone only repaints; the mode or the automatic switch also lay the page out.
    if (parameterID == processingModeId())
    {
        zeroLatency = newValue < 0.5f;
        updatePending = true;
    }
    else if (parameterID == autoFreqParam->id.getParamID())
    {
        updatePending = true;
    }
}

void PitchPage::parametersChanged()
{
    // Reads and clears the flag in one step, so several changes recorded before this call lead to
    // a single pass. applyZeroLatencyUI() repaints by itself.
    if (std::exchange (updatePending, false))
        applyZeroLatencyUI();
    else
        repaint();
}

void PitchPage::themeChanged (Theme)
{
    const auto& colours = lookAndFeel.getColours();
    offsetSlider.updateColours (colours);
    freqSlider.updateColours (colours);
    for (auto* grid : { &octaveGrid, &autoGrid, &unitGrid })
        grid->applyThemeColours (colours);
    offsetValueLabel.updateColours (colours);
    freqValueLabel.updateColours (colours);
    repaint();
}

// Keeps the flag and the grid's selection in step; the constructor uses it to take over the stored
// choice.
void PitchPage::freqDisplayChanged (bool on)
{
    freqDisplay = on;
    unitGrid.setSelected (on ? 1 : 0, false);
    repaint();
}

//==============================================================================
SubLayerPitch::SubLayerPitch (Context& c)
    : PitchPage (c, PluginParameters::SubLayer::AUTO_FREQ, PluginParameters::SubLayer::PITCH, PluginParameters::SubLayer::FREQ,
                 &PluginParameters::SubLayer::ZERO_LATENCY_OFFSET)
{
}

SubLayerPitch::~SubLayerPitch() = default;

// Passes null for the octave choice, so in zero latency the offset slider stays visible but
// inactive, with its label dimmed.
ResonancePitch::ResonancePitch (Context& c)
    : PitchPage (c, PluginParameters::Resonance::AUTO_FREQ, PluginParameters::Resonance::PITCH, PluginParameters::Resonance::FREQ, nullptr)
{
}

ResonancePitch::~ResonancePitch() = default;

BellBoostPitch::BellBoostPitch (Context& c)
    : PitchPage (c, PluginParameters::BellBoost::AUTO_FREQ, PluginParameters::BellBoost::PITCH, PluginParameters::BellBoost::FREQ, nullptr)
{
}

BellBoostPitch::~BellBoostPitch() = default;
} // namespace vandrelith
