/*
 * Exercises the mixer cell and two helpers the mixer relies on: the poller that copies atomic
 * values into caches, and the tolerant float comparison. The gear tests all work through one
 * integer property in the UI state. They either write it and look at which buttons are lit, or
 * invoke a button's click handler and read the property back. The painting and geometry tests need
 * a cell size set first, whereas the poller and comparison tests run on plain variables without an
 * editor.
 */
#include "gui/mixer/ApproximatelyEqual.h"
#include "gui/mixer/MixerCell.h"
#include "gui/mixer/ParamPoller.h"
#include "gui/mixer/SubLayerCell.h"
#include "gui/support/ImageProbe.h"
#include "gui/mixer/MixerTestSupport.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <limits>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// Numbers the open settings page as the gears do: 1 for the sub layer, 2 for resonance, 3 for the
// root boost and 0 when no page is open.
int activeSource (EditorHarness& h)
{
    return static_cast<int> (h.getUiState().get (UIState::ACTIVE_SETTINGS_SOURCE));
}

/** The three plot modules' cells, as plain cell bases. */
struct Gears
{
    // Declared before the cells because their initialisers take its context; it is also destroyed
    // after them.
    EditorHarness h;
    MixerCell sub { h.context, "Sub Layer", SourceId::SubLayer };
    MixerCell resonance { h.context, "Resonance", SourceId::Resonance };
    MixerCell root { h.context, "Root Boost", SourceId::RootBoost };

    // The order is sub, resonance, root, so a property value of n from 1 to 3 should light element
    // n - 1.
    std::vector<bool> lit() const { return { sub.gearButton.active, resonance.gearButton.active, root.gearButton.active }; }
};
} // namespace

TEST (MixerCellGear, isLitOnlyForTheOpenModuleAndItsClickTogglesOrSwitchesThePage)
{
    Gears f;
    // The buttons are read straight after the write with no tick between, so the cells have to
    // react to the property change itself.
    f.h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, 2);
    EXPECT_EQ (f.lit(), (std::vector<bool> { false, true, false }));

    struct Step { MixerCell* clicked; int written; std::vector<bool> lit; };
    // The steps share one fixture, and each starts from the page the last one left open: 2 goes to
    // 0, then 1, then 3, then back to 0. Reordering them changes the expected values.
    const Step steps[] = {
        { &f.resonance, 0, { false, false, false } }, // the open module's gear closes its page
        { &f.sub, 1, { true, false, false } },
        { &f.root, 3, { false, false, true } },       // another module's gear switches straight to it
        { &f.root, 0, { false, false, false } },
    };
    for (const auto& step : steps)
    {
        step.clicked->gearButton.onClick();
        EXPECT_EQ (activeSource (f.h), step.written) << step.clicked->title;
        EXPECT_EQ (f.lit(), step.lit) << step.clicked->title;
    }
}

TEST (MixerCellGear, followsChangesMadeElsewhereAndNeverLightsForNoModule)
{
    Gears f;
    // This cell is checked while the property is 0, so it must not take the value for no open page
    // as its own page being open.
    MixerCell none (f.h.context, "None", SourceId::None);

    f.h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, 3);
    EXPECT_EQ (f.lit(), (std::vector<bool> { false, false, true }));
    f.h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, 0);
    EXPECT_EQ (f.lit(), (std::vector<bool> { false, false, false }));
    EXPECT_FALSE (none.gearButton.active);

    // The ring drawn behind a lit gear comes and goes with it.
    f.h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, 1);
    EXPECT_NE (f.sub.gearButton.getOverlay(), nullptr);
    EXPECT_EQ (f.resonance.gearButton.getOverlay(), nullptr);
}

TEST (MixerCellChrome, headlineShowsTheOverrideUnchangedAndOtherwiseTheUpperCasedTitle)
{
    EditorHarness h;
    MixerCell cell (h.context, "Sub Layer", SourceId::SubLayer);
    EXPECT_EQ (cell.headlineText(), "SUB LAYER");
    cell.headlineOverride = "-6.0 dB";
    EXPECT_EQ (cell.headlineText(), "-6.0 dB");
    cell.headlineOverride = "Mixed Case";
    EXPECT_EQ (cell.headlineText(), "Mixed Case");
    // An emptied override counts as no override, so the title returns instead of a blank headline.
    cell.headlineOverride.clear();
    EXPECT_EQ (cell.headlineText(), "SUB LAYER");
}

TEST (MixerCellChrome, gearIsTwentyEightPixelsSquareAtTheCellsLeftOrAtThePlotsOffset)
{
    struct Case { float scale; int side; };
    for (const auto c : { Case { 1.0f, 28 }, Case { 1.5f, 42 } })
    {
        EditorHarness h (c.scale);
        MixerCell cell (h.context, "Resonance", SourceId::Resonance);
        // The cell keeps the same pixel size at both scales, so the gear's side can only come from
        // the scale: 28 * 1.5 = 42.
        cell.setSize (164, 346);
        EXPECT_EQ (cell.gearButton.getBounds(), juce::Rectangle<int> (0, 0, c.side, c.side)) << c.scale;

        SubLayerCell sub (h.context); // its plot starts 13 units in
        sub.setSize (263, 346);
        // 13 units at scale 1.5 are 19.5 pixels. The expectation goes through Layout::toPixels so
        // that the gear is held to the layout's own rounding.
        EXPECT_EQ (sub.gearButton.getBounds().getX(), Layout::toPixels (13.0f, c.scale)) << c.scale;
    }
}

TEST (MixerCellChrome, fillsItsRoundedAreaInTheCellBackgroundAndOutlinesIt)
{
    EditorHarness h;
    MixerCell cell (h.context, "Output", SourceId::Output);
    cell.setSize (120, 80);
    const auto image = paintToImage (cell);
    const auto& colours = h.lookAndFeel.getColours();

    // The tolerances differ on purpose. A pixel inside the fill should match almost exactly, while
    // one on the edge may mix the outline with what lies beside it.
    EXPECT_LE (channelDistance (image.getPixelAt (60, 50), colours.mixerBackground), 2);
    EXPECT_LE (channelDistance (image.getPixelAt (0, 40), colours.gridLine), 60);   // the outline on the left edge
    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);                              // outside the rounded corner
}

TEST (ParamPoller, watchesOnlyPairsWithBothPointers)
{
    std::atomic<float> raw { 0.0f };
    float cache = 0.0f;
    ParamPoller poller;
    // A pair with either pointer missing is dropped on registration and leaves no entry behind.
    poller.watch (nullptr, &cache);
    poller.watch (&raw, nullptr);
    EXPECT_TRUE (poller.entries.empty());
    poller.watch (&raw, &cache);
    EXPECT_EQ (poller.entries.size(), 1u);
}

TEST (ParamPoller, reportsOnlyMovesAboveTheThresholdAndKeepsTheOlderValueUntilThen)
{
    std::atomic<float> raw { 0.5f };
    float cache = 0.5f;
    ParamPoller poller;
    poller.watch (&raw, &cache);

    // Each value is compared with the cache, not with the previous reading. From 0.50009 to
    // 0.50015 is only 6e-5, but measured from the cached 0.5 it is 1.5e-4 and gets reported.
    // Rebasing on each scan would let a slow drift go unnoticed.
    struct Step { float value; bool changed; float cacheAfter; };
    const Step steps[] = {
        { 0.50005f, false, 0.5f },   // 5e-5: below the threshold
        { 0.50009f, false, 0.5f },   // 9e-5 accumulated: still not above it
        { 0.50015f, true, 0.50015f },
        { -1.0f, true, -1.0f },
    };
    for (const auto& step : steps)
    {
        raw = step.value;
        EXPECT_EQ (poller.scan(), step.changed) << step.value;
        EXPECT_FLOAT_EQ (cache, step.cacheAfter) << step.value;
    }
}

TEST (ParamPoller, bringsEveryCacheUpToDateInOneScan)
{
    std::atomic<float> first { 1.0f }, second { 2.0f };
    float firstCache = 0.0f, secondCache = 0.0f;
    ParamPoller poller;
    poller.watch (&first, &firstCache);
    poller.watch (&second, &secondCache);
    // Both values have moved, so the scan must go on after the first hit; stopping there would
    // leave the second cache at 0.
    EXPECT_TRUE (poller.scan());
    EXPECT_EQ (firstCache, 1.0f);
    EXPECT_EQ (secondCache, 2.0f);
    EXPECT_FALSE (poller.scan());
}

TEST (ApproximatelyEqual, usesSinglePrecisionRoundingAsItsTolerance)
{
    constexpr auto inf = std::numeric_limits<float>::infinity();
    constexpr auto epsilon = std::numeric_limits<float>::epsilon();
    struct Case { float a, b; bool equal; };
    // Around 1000 neighbouring floats are about 6.1e-5 apart and the relative tolerance is about
    // 1.2e-4, so one step passes and 0.001 does not. Infinities need their own path: inf minus inf
    // is NaN, and a tolerance scaled by inf would accept 1e30 as equal.
    const Case cases[] = {
        { 1.0f, 1.0f, true },
        { 1.0f, 1.0f + epsilon, true },
        { 1.0f, 1.0f + 3.0f * epsilon, false },
        { 1000.0f, std::nextafter (1000.0f, 2000.0f), true },
        { 1000.0f, 1000.001f, false },
        { 0.0f, std::numeric_limits<float>::min(), true },
        { 0.0f, 1.0e-30f, false }, // more than the smallest normal float apart, and 0 gives no relative room
        { inf, inf, true },
        { inf, -inf, false },
        { inf, 1.0e30f, false },
        { std::nanf (""), std::nanf (""), false },
    };
    // The qualified name keeps this function apart from JUCE's own of the same name.
    for (const auto& c : cases)
        EXPECT_EQ (vandrelith::approximatelyEqual (c.a, c.b), c.equal) << c.a << " vs " << c.b;
}
