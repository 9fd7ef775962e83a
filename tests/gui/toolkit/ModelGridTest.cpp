/*
 * Checks a grid of selectable option cells: where the cells lie, how a press becomes a choice, and
 * how the selection, the parameter, the combo box and the callbacks keep in step. The tests set
 * options, look and size directly on a grid and read its geometry from getCellBounds, whose
 * centres then serve as the points for mouse events. Cells and choices are numbered separately: a
 * display order says which choice a cell shows, while selectedIndex, the callbacks and the
 * parameter count in choices. Drawing is judged by counting pixels of a painted image.
 */
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/ModelGrid.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// Compares the four values one by one, so a failure shows which of them is off. The tolerance is
// needed because widths divided by three have no exact float value.
void expectRect (juce::Rectangle<float> actual, juce::Rectangle<float> expected, const juce::String& what)
{
    EXPECT_NEAR (actual.getX(), expected.getX(), 1.0e-3f) << what;
    EXPECT_NEAR (actual.getY(), expected.getY(), 1.0e-3f) << what;
    EXPECT_NEAR (actual.getWidth(), expected.getWidth(), 1.0e-3f) << what;
    EXPECT_NEAR (actual.getHeight(), expected.getHeight(), 1.0e-3f) << what;
}
} // namespace

TEST (ModelGrid, cellsAreLaidOutAsPillsInARowOrAsAGridOfColumns)
{
    LookAndFeel lnf;
    ModelGrid grid { lnf };
    const auto pillHeight = 10.0f / 0.67f;

    grid.setOptions ({ "A", "B", "C" });
    grid.segmented = true;
    grid.setSize (200, 20);
    // Margin min(20 / 2, 12) = 10 at both ends, gaps of 4: pills (200 - 20 - 8) / 3 wide.
    const auto pw = (200.0f - 20.0f - 8.0f) / 3.0f;
    expectRect (grid.getCellBounds (0), { 10.0f, (20.0f - pillHeight) / 2.0f, pw, pillHeight }, "first pill");
    // The third pill starts two pills and two gaps after the margin, at about 132.7, and ends at
    // 190, which leaves the same margin of 10 on the right.
    expectRect (grid.getCellBounds (2), { 10.0f + 2.0f * (pw + 4.0f), (20.0f - pillHeight) / 2.0f, pw, pillHeight }, "last pill");

    grid.outerMargin = false;
    // Without the margin only the two gaps come off the width: (200 - 8) / 3 = 64 for each pill,
    // the first one starting at the very edge.
    EXPECT_NEAR (grid.getCellBounds (0).getWidth(), (200.0f - 8.0f) / 3.0f, 1.0e-3f);
    EXPECT_EQ (grid.getCellBounds (0).getX(), 0.0f);

    // Five options in three columns: two rows.
    grid.setOptions ({ "Tube", "Tape", "Diode", "Vintage", "Crystal" });
    grid.segmented = false;
    grid.columns = 3;
    grid.setSize (300, 100);
    const auto cw = (300.0f - 8.0f) / 3.0f, ch = (100.0f - 4.0f) / 2.0f;
    // Cells fill row by row: 4 % 3 gives column 1 and 4 / 3 gives row 1. With cells about 97.3
    // wide and 48 high, plus gaps of 4, this one starts at about (101.3, 52).
    expectRect (grid.getCellBounds (4), { cw + 4.0f, ch + 4.0f, cw, ch }, "cell 4: column 1, row 1");
    EXPECT_EQ (grid.cellAt ({ cw + 4.0f, ch + 4.0f }), 4) << "left and top edges belong to the cell";
    EXPECT_EQ (grid.cellAt ({ cw + 2.0f, 10.0f }), -1) << "the gap belongs to no cell";

    // A column count of zero must give an empty rectangle, since there is no column to place a
    // cell in.
    grid.columns = 0;
    EXPECT_TRUE (grid.getCellBounds (0).isEmpty());

    // A single option never uses the pill row.
    grid.setOptions ({ "Only" });
    grid.segmented = true;
    grid.columns = 1;
    // The pill look is asked for here, yet the number of options overrules it, and the one cell
    // then takes the full 300 by 100 without margins.
    EXPECT_FALSE (grid.usesSegmentedLook());
    expectRect (grid.getCellBounds (0), { 0.0f, 0.0f, 300.0f, 100.0f }, "one option fills the grid");
}

TEST (ModelGrid, aDisplayOrderShowsChoicesInOtherCellsAndAClickSelectsTheCellsChoice)
{
    // Declared before the grid, so that the grid is destroyed first, while the parameters it is
    // attached to and the look and feel it refers to still exist.
    EditorHarness harness;
    auto& tree = harness.getProcessor().parameters;
    ModelGrid grid { harness.lookAndFeel };
    grid.segmented = true;
    grid.setSize (240, 20);

    // "pitch_fallback_mode": 0 Manual, 1 Hold, 2 Hybrid; the cells show 0, 2, 1.
    grid.setOptions ({ "Manual", "Hybrid", "Hold" });
    // Labels are given in cell order and combo items lie in choice order. Cell 1 shows choice 2,
    // so its label, Hybrid, has to turn up at combo index 2.
    grid.setDisplayOrder ({ 0, 2, 1 });
    grid.attachToParameter (tree, "pitch_fallback_mode");
    EXPECT_EQ (grid.comboBox.getItemText (2), "Hybrid") << "combo item 3 carries the second cell's label";
    EXPECT_EQ (grid.selectedIndex, 2) << "the default, Hybrid";

    int clicked = -1;
    grid.onOptionClicked = [&clicked] (int choice) { clicked = choice; };
    // The press lands in cell 2, which shows choice 1. Selection, callback and parameter must all
    // report 1; a grid that mixed up the two numberings would report 2.
    grid.mouseDown (mouseEventOn (grid, grid.getCellBounds (2).getCentre()));
    EXPECT_EQ (grid.selectedIndex, 1);
    EXPECT_EQ (clicked, 1);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("pitch_fallback_mode")->load(), 1.0f);

    grid.mouseDown (mouseEventOn (grid, grid.getCellBounds (1).getCentre()));
    EXPECT_EQ (grid.selectedIndex, 2);
    EXPECT_FLOAT_EQ (tree.getRawParameterValue ("pitch_fallback_mode")->load(), 2.0f);

    // The parameter moves the selection.
    auto* parameter = tree.getParameter ("pitch_fallback_mode");
    // The host call takes a normalised value, so choice 0 is converted first. The selection is
    // read right after it, so it has to follow without waiting for a later message.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (0.0f));
    EXPECT_EQ (grid.selectedIndex, 0);
}

TEST (ModelGrid, selectingOutsideTheOptionsChangesNothingAndRelabellingKeepsTheSelection)
{
    LookAndFeel lnf;
    ModelGrid grid { lnf };
    grid.setOptions ({ "A", "B", "C" });

    juce::Array<int> notified;
    grid.onSelectionChanged = [&notified] (int choice) { notified.add (choice); };

    // Of these four calls only the first notifies: -1 and 3 lie outside the three options, and the
    // last repeats the choice already selected.
    grid.setSelected (2, true);
    grid.setSelected (-1, true);
    grid.setSelected (3, true);
    grid.setSelected (2, true);
    EXPECT_EQ (grid.selectedIndex, 2);
    EXPECT_EQ (notified, juce::Array<int> ({ 2 }));

    grid.setSelected (0, false);
    EXPECT_EQ (grid.selectedIndex, 0);
    EXPECT_EQ (notified.size(), 1) << "no notification asked for";

    // Choice 2 rather than 0 is selected before relabelling, so that a selection reset to the
    // first option would be noticed.
    grid.setSelected (2, false);
    grid.setOptions ({ "X", "Y", "Z" });
    EXPECT_EQ (grid.comboBox.getItemText (2), "Z");
    EXPECT_EQ (grid.comboBox.getSelectedItemIndex(), 2);
    EXPECT_EQ (grid.selectedIndex, 2);

    grid.setOptions ({ "P", "Q", "R", "S" });
    EXPECT_EQ (grid.comboBox.getNumItems(), 4);
    EXPECT_EQ (grid.comboBox.getSelectedItemIndex(), 2) << "still in range: kept";
}

TEST (ModelGrid, aDisabledGridIgnoresPressesShowsNoHoverAndDrawsDimmed)
{
    LookAndFeel lnf;
    ModelGrid grid { lnf };
    grid.setOptions ({ "12", "24" });
    grid.segmented = true;
    grid.setSize (100, 20);

    // Hovering first gives the disabling something to clear; otherwise the -1 expected below could
    // simply be the value from before any move.
    grid.mouseMove (mouseEventOn (grid, grid.getCellBounds (1).getCentre()));
    EXPECT_EQ (grid.hoveredCell, 1);

    grid.setEnabled (false);
    EXPECT_EQ (grid.hoveredCell, -1);
    grid.mouseMove (mouseEventOn (grid, grid.getCellBounds (1).getCentre()));
    EXPECT_EQ (grid.hoveredCell, -1);
    grid.mouseDown (mouseEventOn (grid, grid.getCellBounds (1).getCentre()));
    // Nothing was selected before, so 0 is the starting choice; a press that got through would
    // have made it 1.
    EXPECT_EQ (grid.selectedIndex, 0);

    const auto image = paintToImage (grid);
    // The limit is 0.35 * 255 = 89 after the cast, plus 2 for rounding, so no pixel may have an
    // alpha above 91. The count after it makes sure that something was drawn at all, as an empty
    // image would pass this check too.
    EXPECT_EQ (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > (int) (0.35f * 255.0f) + 2; }), 0);
    EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 40; }), 0);
}

TEST (ModelGrid, theGridLookDrawsUnselectedLabelsInWhiteOnBothThemes)
{
    for (const auto theme : { 0, 1 })
    {
        LookAndFeel lnf;
        lnf.applyPrefs ({ theme, 0xFFB3E0EC });
        ModelGrid grid { lnf };
        grid.applyThemeColours (lnf.getColours());
        grid.setOptions ({ "RMS", "PEAK" });
        grid.columns = 2;
        grid.setSize (200, 40);

        // The second cell is neither selected nor hovered: its label is white over the cell colour,
        // so every pixel of it is lighter than the cell and none is darker.
        const auto image = paintToImage (grid);
        // Taking 3 pixels off each side keeps the blended edges of the cell out of the counts,
        // where they could pass for darker pixels.
        const auto inside = grid.getCellBounds (1).toNearestInt().reduced (3);
        const auto cell = grid.cellColour;
        // The margin of 0.01 on either side of the cell's brightness keeps rounding in the fill
        // from counting as part of the label.
        const auto lighter = countPixels (image, [cell] (juce::Colour c) { return c.getBrightness() > cell.getBrightness() + 0.01f; }, inside);
        const auto darker = countPixels (image, [cell] (juce::Colour c) { return c.getBrightness() < cell.getBrightness() - 0.01f; }, inside);
        EXPECT_GT (lighter, 0) << "theme " << theme;
        EXPECT_EQ (darker, 0) << "theme " << theme;
    }
}
