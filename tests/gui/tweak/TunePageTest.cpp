/*
 * Checks the saturation page against its parameters: the order of the target cells, undo of a
 * quality click, and the rows with their read-outs. The rig owns a harness and one page at a fixed
 * size; clicks go in through the grids and results are read back as plain parameter values.
 */
#include "gui/support/EditorHarness.h"
#include "TweakTestSupport.h"
#include "gui/tweak/TunePage.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
struct TunePageRig
{
    TunePageRig() { page.setSize (390, 234); }

    float plain (const juce::String& id) { return test::plain (tree, id); }

    // The order matters: the tree reference and the page are both initialised from the harness,
    // and the page is destroyed before it.
    EditorHarness h;
    juce::AudioProcessorValueTreeState& tree = h.context.parameters;
    TunePage page { h.context };
};
} // namespace

TEST (TunePage, theTargetCellsReadDryBothSub)
{
    TunePageRig rig;
    auto& grid = rig.page.targetGrid;
    EXPECT_EQ (grid.options, juce::StringArray ({ "Dry", "Both", "Sub" }));

    // Cell order and parameter value differ: cell 1 (Both) writes 2 and cell 2 (Sub) writes 1.
    struct Case { int cell; float target; };
    for (const auto& c : { Case { 1, 2.0f }, Case { 2, 1.0f }, Case { 0, 0.0f } })
    {
        clickCell (grid, c.cell);
        EXPECT_EQ (rig.plain ("sat_target"), c.target) << c.cell;
    }

    // From the host: Sub (1) lights the third cell.
    setPlain (rig.tree, "sat_target", 1.0f);
    EXPECT_EQ (grid.selectedIndex, 1);
    EXPECT_EQ (grid.choiceOfCell (2), grid.selectedIndex);
}

TEST (TunePage, aQualityClickIsOneUndoStep)
{
    TunePageRig rig;
    clickCell (rig.page.qualityGrid, 2);
    EXPECT_EQ (rig.plain ("sat_quality"), 2.0f);
    // copyState flushes the parameter value into the state tree, so the undo manager has a change
    // to take back.
    rig.tree.copyState();

    rig.h.context.undoManager.undo();
    rig.tree.copyState();
    EXPECT_EQ (rig.plain ("sat_quality"), 1.0f);
}

TEST (TunePage, rowsAndReadOuts)
{
    TunePageRig rig;
    auto& p = rig.page;
    EXPECT_EQ (p.narrowSlider.getDisplayText(), "20-20kHz");
    EXPECT_EQ (p.valueLabels.size(), 6);

    struct Case { juce::Component* control; int y; };
    for (const auto& c : { Case { &p.driveSlider, 23 }, Case { &p.qualityGrid, 68 }, Case { &p.oddSlider, 88 },
                           Case { &p.narrowSlider, 154 }, Case { &p.targetGrid, 179 } })
        EXPECT_EQ (c.control->getBounds(), juce::Rectangle<int> (90, c.y, 225, 20));
    // The sixth label shares the row of the narrow slider, at y = 154.
    EXPECT_EQ (p.valueLabels[5]->getBounds(), juce::Rectangle<int> (315, 154, 51, 20));
    EXPECT_LT (TunePage::contentHeight, 234.48685f); // the page never scrolls in the overlay
}
