/*
 * Describes the rows and grids of five fine-tune pages as SliderDef and GridDef values, and ties
 * two of the pages to live state. Each constructor calls rebuild() itself, because virtual calls
 * made during the base constructor would not reach the page's own overrides. bindAutoMakeup() and
 * bindLimiterControls() are separate, later steps that find their controls by position, so the
 * order of the returned definitions matters to them. The limiter rule is applied on binding, on a
 * change of the "Enabled" row, on each timer tick and when the page is shown again.
 */
#include "gui/tweak/FineTunePages.h"

#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginParameters.h"

namespace vandrelith
{
namespace
{
    // The definition keeps a pointer to the parameter, so the ParameterStruct must outlive it.
    SliderDef slider (const char* label, const ParameterStruct& param)
    {
        SliderDef def;
        def.label = label;
        def.param = &param;
        return def;
    }

    SliderDef optionRow (const char* label, const ParameterStruct& param, juce::StringArray options = {})
    {
        auto def = slider (label, param);
        def.isOptionRow = true;
        def.options = std::move (options);
        return def;
    }

    SliderDef withSection (SliderDef def, const char* section)
    {
        def.section = section;
        return def;
    }

    // This is an index into the sliders, not the definitions: the lookahead is definition 5, but
    // the two option rows before it have no slider, which leaves 5 - 2 = 3.
    constexpr int lookaheadRow = 3; // of the limiter's four sliders: threshold, release, hold, lookahead
}

//==============================================================================
SubLayerFineTune::SubLayerFineTune (Context& c) : SliderPage (c) { rebuild(); }
SubLayerFineTune::~SubLayerFineTune() = default;

std::vector<SliderDef> SubLayerFineTune::getSliderDefs() const
{
    using namespace PluginParameters::SubLayer;

    auto band = slider ("Bandwidth", WIDTH_LOW);
    band.secondParam = &WIDTH_HIGH;
    // On the first build there is no mirrored slider yet, so the label stays "Bandwidth"; later
    // calls take it from the slider's current displayMode.
    if (! mirroredSliders.isEmpty())
    {
        const auto mode = mirroredSliders.getFirst()->displayMode;
        band.label = mode == MirroredRangeSlider::lowSide  ? "Width Low"
                   : mode == MirroredRangeSlider::highSide ? "Width High"
                                                           : "Bandwidth";
    }

    return { band,
             slider ("Gate", ENV_DEPTH),
             slider ("Attack", ENV_ATTACK),
             slider ("Threshold", ENV_GATE_THRESHOLD),
             optionRow ("Percussive", PERCUSSIVE) };
}

void SubLayerFineTune::setBandTooltip()
{
    // getFirst() gives null for an empty array, so without a band slider this does nothing.
    if (auto* band = mirroredSliders.getFirst())
        setChildTooltip (*band, "Set how much of the fundamental is captured by the Sub Layer. Drag the left handle to widen "
                                "the capture below the center, the right handle to widen it above.");
}

//==============================================================================
ResonanceFineTune::ResonanceFineTune (Context& c) : SliderPage (c) { rebuild(); }
ResonanceFineTune::~ResonanceFineTune() = default;

std::vector<SliderDef> ResonanceFineTune::getSliderDefs() const
{
    using namespace PluginParameters::Resonance;
    return { slider ("Drive", DRIVE), slider ("Mix", MIX) };
}

std::optional<GridDef> ResonanceFineTune::getGridDef() const
{
    GridDef def;
    def.title = "Slope";
    def.param = &PluginParameters::Resonance::SLOPE;
    def.options = { "12", "24" };
    def.columns = 2;
    def.segmented = true;
    // The slope grid goes above the rows; the compressor's grid goes below its own.
    def.placeAfterRows = false;
    def.segmentedWidthScale = 1.0f;
    return def;
}

//==============================================================================
RootBoostFineTune::RootBoostFineTune (Context& c) : SliderPage (c) { rebuild(); }
RootBoostFineTune::~RootBoostFineTune() = default;

std::vector<SliderDef> RootBoostFineTune::getSliderDefs() const
{
    return { slider ("Width", PluginParameters::BellBoost::Q) };
}

//==============================================================================
CompressionFineTune::CompressionFineTune (Context& c) : SliderPage (c) { rebuild(); }

CompressionFineTune::~CompressionFineTune()
{
    // The attachment's callback holds a raw pointer to the make-up slider, so it is dropped first,
    // while the base class and its sliders still exist.
    autoMakeupAttachment.reset();
}

std::vector<SliderDef> CompressionFineTune::getSliderDefs() const
{
    using namespace PluginParameters::Compression;

    // Must stay the fifth slider, since bindAutoMakeup() picks it as sliders[4].
    auto makeUp = slider ("Make Up", MAKEUP_GAIN);
    makeUp.autoToggle = true;
    return { slider ("Attack", ATTACK), slider ("Release", RELEASE), slider ("Ratio", RATIO), slider ("Strength", DRY_WET), makeUp };
}

std::optional<GridDef> CompressionFineTune::getGridDef() const
{
    GridDef def;
    def.title = "Analysis";
    def.param = &PluginParameters::Compression::DETECTION;
    def.options = { "RMS", "Combo", "Peak" };
    def.columns = 3;
    def.segmented = true;
    def.placeAfterRows = true;
    def.segmentedWidthScale = 1.0f;
    return def;
}

// Works in both directions: a click on the pill writes the parameter, and the attachment brings
// each parameter value back to the pill. Both callbacks keep raw pointers, so the slider and the
// parameter must outlive them.
void CompressionFineTune::bindAutoMakeup()
{
    auto* parameter = parameters.getParameter (PluginParameters::Compression::AUTO_MAKEUP.id.getParamID());
    if (sliders.size() < 5 || parameter == nullptr)
        return;

    auto* makeUp = sliders[4];

    makeUp->onAutoToggled = [this, parameter] (bool on)
    {
        // A toggle is an edit of its own: it must not join the previous edit's undo step.
        context.undoManager.beginNewTransaction();
        // The begin and end calls bracket the write, so the host sees one complete gesture per
        // click.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (on ? 1.0f : 0.0f));
        parameter->endChangeGesture();
    };

    autoMakeupAttachment = std::make_unique<FrameParameterAttachment> (
        *parameter,
        [makeUp] (float value)
        {
            // Automatic and manual are opposites: a value of 1 gives automatic = true and
            // manualActive = false, a value of 0 the reverse. Exactly 0.5 counts as off.
            const auto automatic = value > 0.5f;
            makeUp->hasAutoToggle = true;
            makeUp->autoEnabled = automatic;
            makeUp->autoLabel = "Auto";
            makeUp->syncSliderInteractionState();
            makeUp->repaint();

            if (makeUp->manualActive != ! automatic)
            {
                makeUp->manualActive = ! automatic;
                makeUp->syncSliderInteractionState();
                makeUp->repaint();
            }
        },
        nullptr, makeUp);

    // Brings the pill to the parameter's present value without waiting for a change.
    autoMakeupAttachment->sendInitialUpdate();
}

//==============================================================================
MixFineTune::MixFineTune (Context& c) : SliderPage (c) { rebuild(); }

MixFineTune::~MixFineTune()
{
    // No tick may arrive once the page starts to be taken apart.
    stopTimer();
}

void MixFineTune::paint (juce::Graphics& g)
{
    SliderPage::paint (g);
}

std::vector<SliderDef> MixFineTune::getSliderDefs() const
{
    using namespace PluginParameters::Mix;

    auto slope = withSection (optionRow ("HPF Slope", GLOBAL_HPF_SLOPE, { "12", "24", "48", "96" }), "Sound");
    slope.fullWidthOptions = true;

    auto lookahead = slider ("Lookahead", LIMITER_LOOKAHEAD);
    lookahead.useHiddenTree = true;

    auto mode = withSection (optionRow ("Mode", AUTO_GAIN_WEIGHTING, { "RMS", "LUFS", "LUFS+", "LOUD" }), "Auto Gain");
    mode.fullWidthOptions = true;

    // The order is relied on by index: "Enabled" must be row 1, and threshold, release, hold and
    // lookahead must be the first four sliders.
    return { slope,
             withSection (optionRow ("Enabled", LIMITER), "Limiter"),
             slider ("Threshold", LIMITER_THRESHOLD),
             slider ("Release", LIMITER_RELEASE),
             slider ("Hold", LIMITER_HOLD),
             lookahead,
             mode };
}

// Depends on its arguments alone. Limiter 1 with the host playing gives controls on and lookahead
// off; limiter 1 with the host stopped gives both on; limiter 0 gives both off.
MixFineTune::LimiterEnablement MixFineTune::limiterEnablement (float limiterRaw, bool hostPlaying) noexcept
{
    const auto on = limiterRaw != 0.0f; // -0.0f compares equal to 0
    return { on, on && ! hostPlaying };
}

// Sets all four sliders alike, the lookahead included, so callers follow it with the full rule,
// which may switch the lookahead off again. The jmin keeps the loop within a shorter list.
void MixFineTune::setLimiterControlsEnabled (bool on)
{
    for (int i = 0; i < juce::jmin (4, sliders.size()); ++i)
        sliders[i]->setEnabled (on);
}

// Needs the rows to exist already. A missing limiter parameter is treated as off.
void MixFineTune::bindLimiterControls()
{
    const auto* limiter = parameters.getRawParameterValue (PluginParameters::Mix::LIMITER.id.getParamID());
    setLimiterControlsEnabled (limiter != nullptr && limiter->load() != 0.0f);
    updateLimiterControlEnablement();
    repaint();

    // A null entry in rowSliders marks row 1 as an option row; the cast then confirms that it
    // really is a grid before the callback is set.
    if (rowComponents.size() >= 2 && rowSliders[1] == nullptr)
    {
        if (auto* enabledRow = dynamic_cast<ModelGrid*> (rowComponents[1]))
        {
            // The row follows the parameter before the tree's raw value does: go by the row.
            enabledRow->onSelectionChanged = [this] (int index)
            {
                // Index 1 is the "on" option. Its value is passed on directly, as reading the
                // parameter here could still give the old state.
                setLimiterControlsEnabled (index == 1);
                applyLimiterRule (index == 1 ? 1.0f : 0.0f);
                repaint();
            };
        }
    }

    // From here on visibilityChanged() may run the timer. A page that is hidden now gets its timer
    // when it is first shown.
    bound = true;
    if (isVisible())
        startTimerHz (pollRateHz);
}

void MixFineTune::updateLimiterControlEnablement()
{
    const auto* limiter = parameters.getRawParameterValue (PluginParameters::Mix::LIMITER.id.getParamID());
    applyLimiterRule (limiter != nullptr ? limiter->load() : 0.0f);
}

// Takes the limiter value as an argument so that the row can supply one newer than the
// parameter's. Only sliders whose state differs are touched, so a tick that finds nothing new
// causes no repaint.
void MixFineTune::applyLimiterRule (float limiterRaw)
{
    const auto state = limiterEnablement (limiterRaw, context.audioData.hostPlaying.load());

    auto changed = false;
    for (int i = 0; i < juce::jmin (4, sliders.size()); ++i)
    {
        const auto enable = i == lookaheadRow ? state.lookahead : state.controls;
        if (sliders[i]->isEnabled() != enable)
        {
            sliders[i]->setEnabled (enable);
            changed = true;
        }
    }

    if (changed)
        repaint();
}

// Each tick reads the limiter parameter as well as the transport, so a change that did not come
// from the row, such as automation, shows after about 1000 / 20 = 50 ms.
void MixFineTune::timerCallback()
{
    updateLimiterControlEnablement();
}

void MixFineTune::visibilityChanged()
{
    // The transport only matters while the page shows; it is read again at once when it returns.
    if (! bound)
        return;

    if (isVisible())
    {
        updateLimiterControlEnablement();
        startTimerHz (pollRateHz);
    }
    else
    {
        stopTimer();
    }
}
} // namespace vandrelith
