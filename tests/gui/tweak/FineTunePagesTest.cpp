/*
 * Checks which rows the fine-tune pages list and how some of their controls are relabelled,
 * enabled or dimmed as other state changes. Rows are read as definitions and compared as text,
 * while the behaviour tests build a single page, bind it and drive it through parameters, mouse
 * events and the harness clock. Parameter changes are expected to show at once, but a change of
 * the host transport shows after the clock has advanced or the page is shown again. The undo
 * checks copy the tree's state after each edit to record it.
 */
#include "gui/support/EditorHarness.h"
#include "TweakTestSupport.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/WidgetTestSupport.h"
#include "gui/tweak/FineTuneHolder.h"
#include "processor/AudioDataBridge.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
/** Each row as "label: parameter id" (a mirrored row names both ids). */
std::vector<juce::String> rowsOf (const SliderPage& page)
{
    std::vector<juce::String> rows;
    for (const auto& def : page.getSliderDefs())
    {
        auto row = def.label + ":";
        // An ordinary row has no second parameter, so null entries are skipped. The band row gives
        // "Bandwidth: sub_width_low sub_width_high".
        for (const auto* param : { def.param, def.secondParam })
            if (param != nullptr)
                row << " " << param->id.getParamID();
        rows.push_back (row);
    }
    return rows;
}
} // namespace

TEST (FineTunePages, listTheirRowsInPageOrder)
{
    EditorHarness h;
    FineTuneHolder holder (h.context);

    // Exactly these rows: parameters the engine ignores or no page places (the compressor's knee and
    // range, the sub layer's on/off switch) stay with the host's controls.
    using Rows = std::vector<juce::String>;
    // Whole lists are compared, so a missing, extra, renamed or reordered row fails the test.
    EXPECT_EQ (rowsOf (holder.subLayerFineTune),
               (Rows { "Bandwidth: sub_width_low sub_width_high", "Gate: sub_env_depth", "Attack: sub_env_attack",
                       "Threshold: sub_env_gate", "Percussive: sub_percussive" }));
    EXPECT_EQ (rowsOf (holder.resonanceFineTune), (Rows { "Drive: reso_drive", "Mix: reso_mix" }));
    EXPECT_EQ (rowsOf (holder.rootBoostFineTune), (Rows { "Width: root_q" }));
    EXPECT_EQ (rowsOf (holder.compressionFineTune),
               (Rows { "Attack: comp_attack", "Release: comp_release", "Ratio: comp_ratio", "Strength: comp_amount",
                       "Make Up: comp_makeup" }));
    EXPECT_EQ (rowsOf (holder.mixFineTune),
               (Rows { "HPF Slope: out_hpf_slope", "Enabled: out_limiter", "Threshold: out_limiter_threshold",
                       "Release: out_limiter_release", "Hold: out_limiter_hold", "Lookahead: out_limiter_lookahead",
                       "Mode: out_auto_gain_weighting" }));

    // The pages build nothing besides their rows, each slider row with its value label, and their grid.
    const std::pair<const char*, const SliderPage*> pages[] = { { "sub layer", &holder.subLayerFineTune },
                                                                { "resonance", &holder.resonanceFineTune },
                                                                { "root boost", &holder.rootBoostFineTune },
                                                                { "compression", &holder.compressionFineTune },
                                                                { "output", &holder.mixFineTune } };
    for (const auto& [name, page] : pages)
    {
        // rowSliders can hold null for a row without a slider, so its size would count too many
        // value labels. Two slider rows and a grid, for example, make 2 + 2 + 1 = 5 children.
        const auto sliderRows = std::count_if (page->rowSliders.begin(), page->rowSliders.end(),
                                               [] (const auto* slider) { return slider != nullptr; });
        EXPECT_EQ ((size_t) page->getNumChildComponents(),
                   page->rowComponents.size() + (size_t) sliderRows + (page->grid != nullptr ? 1u : 0u))
            << name;
    }

    EXPECT_EQ (holder.resonanceFineTune.getGridDef()->title, "Slope");
    EXPECT_FALSE (holder.resonanceFineTune.getGridDef()->placeAfterRows);
    EXPECT_EQ (holder.compressionFineTune.getGridDef()->title, "Analysis");
    EXPECT_TRUE (holder.compressionFineTune.getGridDef()->placeAfterRows);
    // A page may have no grid at all, so callers have to test the optional before using it.
    EXPECT_FALSE (holder.rootBoostFineTune.getGridDef().has_value());

    // The lookahead lives in the hidden tree.
    const auto mixDefs = holder.mixFineTune.getSliderDefs();
    // Definitions are indexed by row and sliders by slider, so the numbers differ: the lookahead
    // is row 5 here but sliders[3] below. A new row or slider ahead of it shifts these indices.
    EXPECT_TRUE (mixDefs[5].useHiddenTree);
    EXPECT_EQ (holder.mixFineTune.sliders[3]->getParameter(), h.context.hiddenParameters.getParameter ("out_limiter_lookahead"));
}

TEST (FineTunePages, theBandRowIsRelabelledWhileOneOfItsHandlesIsDragged)
{
    EditorHarness h;
    SubLayerFineTune page (h.context);
    auto& band = *page.mirroredSliders.getFirst();

    struct Case { int mode; const char* label; };
    // The mode is set directly in place of a real drag. The label has to come from the current
    // mode on every call, so a list of definitions kept from earlier would show an old label. The
    // last case returns to the resting name.
    for (const auto& c : { Case { MirroredRangeSlider::lowSide, "Width Low" }, Case { MirroredRangeSlider::highSide, "Width High" },
                           Case { MirroredRangeSlider::bothSides, "Bandwidth" } })
    {
        band.displayMode = c.mode;
        EXPECT_EQ (page.getSliderDefs().front().label, c.label);
    }
}

TEST (MixFineTune, limiterControlsFollowTheLimiterAndTheLookaheadAlsoTheTransport)
{
    struct Case { float limiter; bool playing; bool controls; bool lookahead; };
    // The controls need the limiter on; the lookahead also needs the transport stopped, so with 1
    // and playing the result is true and false. Negative zero compares equal to zero, so a plain
    // comparison handles it, whereas a look at the sign or the bits would not.
    const Case cases[] {
        { 1.0f, false, true, true },
        { 1.0f, true, true, false },
        { 0.0f, false, false, false },
        { 0.0f, true, false, false },
        { -0.0f, false, false, false }, // a negative zero is off too
        { -0.0f, true, false, false },
    };
    for (const auto& c : cases)
    {
        const auto state = MixFineTune::limiterEnablement (c.limiter, c.playing);
        EXPECT_EQ (state.controls, c.controls) << c.limiter << " " << c.playing;
        EXPECT_EQ (state.lookahead, c.lookahead) << c.limiter << " " << c.playing;
    }
}

TEST (MixFineTune, theEnabledRowAndTheHostTransportSwitchTheLimiterControls)
{
    EditorHarness h;
    auto& tree = h.context.parameters;
    MixFineTune page (h.context);
    page.setSize (390, 234);
    page.setVisible (true);
    page.bindLimiterControls();

    // One digit per slider, in the order threshold, release, hold, lookahead, so "1110" means that
    // the lookahead alone is disabled.
    const auto enabledOnes = [&page]
    {
        juce::String states;
        for (int i = 0; i < 4; ++i)
            states << (page.sliders[i]->isEnabled() ? "1" : "0");
        return states;
    };

    // The starting state: the limiter is on by default and the transport is stopped.
    EXPECT_EQ (enabledOnes(), "1111");

    setPlain (tree, "out_limiter", 0.0f);
    // No clock advance comes before this, so the controls have to follow the parameter itself and
    // not wait for the next poll.
    EXPECT_EQ (enabledOnes(), "0000");
    EXPECT_EQ (page.sliders[0]->getValueDisplayText(), "Off");

    // Row 1 is "Enabled", a two-way choice shown as a grid and not a slider, which is why it is
    // reached through rowComponents.
    auto& enabledRow = *dynamic_cast<ModelGrid*> (page.rowComponents[1]);
    // Set before the click and without advancing the clock, so the update caused by the click has
    // to read the transport itself. Using the last polled state would enable the lookahead and
    // give "1111".
    h.context.audioData.hostPlaying = true;
    clickCell (enabledRow, 1);
    EXPECT_EQ (plain (tree, "out_limiter"), 1.0f);
    EXPECT_EQ (enabledOnes(), "1110"); // the lookahead waits for the transport to stop

    h.context.audioData.hostPlaying = false;
    // No parameter changes when the transport stops, so the page finds out only by polling; this
    // gives the poll time to run.
    h.advance (50.0);
    EXPECT_EQ (enabledOnes(), "1111");

    h.context.audioData.hostPlaying = true;
    h.advance (50.0);
    EXPECT_EQ (enabledOnes(), "1110");

    // Hidden, the page stops polling; shown again it catches up at once.
    page.setVisible (false);
    h.context.audioData.hostPlaying = false;
    h.advance (100.0);
    // The transport has stopped, but the old state must remain while the page is hidden.
    EXPECT_EQ (enabledOnes(), "1110");
    page.setVisible (true);
    // Checked without advancing the clock, so becoming visible has to refresh the controls by
    // itself.
    EXPECT_EQ (enabledOnes(), "1111");
}

TEST (CompressionFineTune, theMakeUpRowFollowsAutomaticMakeUpAndItsPillIsAnUndoStepOfItsOwn)
{
    EditorHarness h;
    auto& tree = h.context.parameters;
    CompressionFineTune page (h.context);
    page.columnStyle = true;
    page.topInset = 23.49525f;
    page.applyColumnSliderStyle (true);
    page.setSize (390, 234);
    page.bindAutoMakeup();
    // The fifth slider, matching the "Make Up" row at the end of this page's list.
    auto& makeUp = *page.sliders[4];

    // "comp_auto_makeup" starts on: the pill is lit and the slider dimmed.
    EXPECT_TRUE (makeUp.hasAutoToggle);
    // The two flags are opposites here and throughout the test: with automatic on, manual is
    // inactive and the inner slider disabled.
    EXPECT_TRUE (makeUp.autoEnabled);
    EXPECT_FALSE (makeUp.manualActive);
    EXPECT_FALSE (makeUp.slider.isEnabled());

    // An earlier edit in an undo step of its own...
    h.context.undoManager.beginNewTransaction();
    setPlain (tree, "comp_attack", 0.01f);
    tree.copyState();

    // ...then the pill: one gesture on "comp_auto_makeup" and an undo step of its own.
    HostRecorder host (h.getProcessor());
    // The press alone must send the complete gesture; no release follows.
    makeUp.mouseDown (mouseEventOn (makeUp, makeUp.getPillBounds().getCentre()));
    EXPECT_EQ (host.takeEvents(), juce::StringArray ({ "begin comp_auto_makeup", "set comp_auto_makeup", "end comp_auto_makeup" }));
    EXPECT_EQ (plain (tree, "comp_auto_makeup"), 0.0f);
    EXPECT_TRUE (makeUp.manualActive);
    EXPECT_TRUE (makeUp.slider.isEnabled());
    // Records the pill's change, without which the undo below would reach the attack edit instead.
    tree.copyState();

    h.context.undoManager.undo();
    tree.copyState();
    EXPECT_EQ (plain (tree, "comp_auto_makeup"), 1.0f);
    // The attack keeps its value because it sits in the earlier step. Had the pill joined that
    // step, this edit would have been taken back too. The tolerance allows for rounding in the
    // normalised conversion.
    EXPECT_NEAR (plain (tree, "comp_attack"), 0.01f, 1.0e-6f);

    // Any other source (automation, a preset, the style link) moves the pill as well.
    setPlain (tree, "comp_auto_makeup", 0.0f);
    // Read straight after the set, so the pill has to follow the parameter change at once.
    EXPECT_FALSE (makeUp.autoEnabled);
    EXPECT_TRUE (makeUp.manualActive);
    setPlain (tree, "comp_auto_makeup", 1.0f);
    EXPECT_TRUE (makeUp.autoEnabled);
    EXPECT_FALSE (makeUp.manualActive);

    // A press on the dimmed slider takes it back from automatic make-up and drags at once.
    const auto before = plain (tree, "comp_makeup");
    const auto zone = makeUp.getSliderZone();
    const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // Automatic make-up was switched back on just above, so the inner slider is disabled. The
    // events therefore go to the whole row, which has to turn automatic off and start the drag in
    // the same press.
    makeUp.mouseDown (mouseEventOn (makeUp, { (float) zone.getX() + 20.0f, 10.0f }, button));
    makeUp.mouseDrag (mouseEventOn (makeUp, { (float) zone.getRight() - 10.0f, 10.0f }, button, 1, true));
    makeUp.mouseUp (mouseEventOn (makeUp, { (float) zone.getRight() - 10.0f, 10.0f }, {}));
    EXPECT_EQ (plain (tree, "comp_auto_makeup"), 0.0f);
    // The drag runs from 20 pixels inside the left edge to 10 short of the right one. Only the
    // direction is checked, so the slider's exact scale can change without breaking the test.
    EXPECT_GT (plain (tree, "comp_makeup"), before);
}
