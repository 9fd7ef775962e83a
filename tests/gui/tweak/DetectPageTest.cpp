/*
 * Tests the layout, read-outs and scale picking of a page whose selector opens a drop-down of keys
 * and scale types. Mouse events go straight to the page's components, and the results are read
 * back from the parameter tree, the recorded host events or the components' own state. Some
 * reactions are checked at once, while others are checked after messages are dispatched or the
 * harness clock is advanced, so those calls belong to the steps. For undo, changes must first be
 * copied into the tree's state.
 */
#include "gui/support/EditorHarness.h"
#include "TweakTestSupport.h"
#include "gui/toolkit/WidgetTestSupport.h"
#include "gui/tweak/DetectPage.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
// The harness is declared first because the tree reference and the page are both initialised from
// its context.
struct PageRig
{
    PageRig()
    {
        // The height is the whole part of the content height, 303.49524, which the layout test
        // checks.
        page.setSize (390, 303);
        page.setVisible (true);
    }

    // The qualifier is needed: inside the struct the plain name finds this member and hides the
    // free function.
    void setPlain (const juce::String& id, float value) { test::setPlain (tree, id, value); }
    float plain (const juce::String& id) { return test::plain (tree, id); }

    // Takes a cell position, not a pitch: cell 5 is D, whose root value is 2.
    void clickKey (int cell)
    {
        auto& popup = page.scaleDropdown;
        popup.mouseDown (mouseEventOn (popup, popup.keyCell (cell).getCentre()));
    }

    void clickType (int cell)
    {
        auto& popup = page.scaleDropdown;
        popup.mouseDown (mouseEventOn (popup, popup.typeCell (cell).getCentre()));
    }

    EditorHarness h;
    juce::AudioProcessorValueTreeState& tree = h.context.parameters;
    DetectPage page { h.context };
};
} // namespace

TEST (DetectPage, rowsAndContentHeight)
{
    const auto& ys = DetectPage::buildDetectRowYs();
    // The list is not in top-to-bottom order: entry 6 lies 20 below entry 7, so code that takes
    // the next index for the next row down would go wrong here.
    EXPECT_FLOAT_EQ (ys.front(), -2.50475f);
    EXPECT_FLOAT_EQ (ys[6], 153.49525f); // the fallback row lies below the scale row
    EXPECT_FLOAT_EQ (ys[7], 133.49525f);
    EXPECT_FLOAT_EQ (ys.back(), 291.49524f);
    EXPECT_FLOAT_EQ (DetectPage::contentHeight(), 303.49524f);

    PageRig rig;
    auto& p = rig.page;
    struct Case { juce::Component* control; int y; };
    for (const auto& c : { Case { &p.rangeSlider, 23 }, Case { &p.confidenceSlider, 46 }, Case { &p.lpfSlider, 112 },
                           Case { &p.scaleSelector, 134 }, Case { &p.fallbackGrid, 154 }, Case { &p.movingAvgSlider, 203 },
                           Case { &p.freqSmoothSlider, 247 }, Case { &p.octaveGuardGrid, 269 } })
    {
        EXPECT_EQ (c.control->getY(), c.y);
        EXPECT_EQ (c.control->getHeight(), 20);
    }
    EXPECT_EQ (p.viterbiGrid.getBounds(), juce::Rectangle<int> (233, 269, 82, 20));

    // The drop-down hangs under the selector, inset by half its height.
    EXPECT_EQ (p.scaleDropdown.getBounds(), juce::Rectangle<int> (100, 154, 205, 35));
    // Covering the whole page lets the scrim catch a click anywhere outside the drop-down.
    EXPECT_EQ (p.scrim.getBounds(), p.getLocalBounds());
}

TEST (DetectPage, smoothingReadOuts)
{
    PageRig rig;
    struct Case { float value; const char* movingAvg; const char* pitchCount; };
    // Both texts use whole numbers, but the average reads "Off" below 2, where the count still
    // shows its number: 1.4 gives "Off" and "1".
    for (const auto& c : { Case { 0.0f, "Off", "0" }, Case { 1.0f, "Off", "1" }, Case { 1.4f, "Off", "1" }, Case { 2.0f, "2", "2" },
                           Case { 10.0f, "10", "10" } })
    {
        EXPECT_EQ (rig.page.movingAvgSlider.valueToText (c.value), c.movingAvg) << c.value;
        EXPECT_EQ (rig.page.pitchCountSlider.valueToText (c.value), c.pitchCount) << c.value;
    }
}

TEST (DetectPage, theDropDownPicksKeysAndTypes)
{
    PageRig rig;
    auto& popup = rig.page.scaleDropdown;
    EXPECT_EQ (juce::String (ScaleDropdownPopup::kTypeLabel[0]), "CHROMA");
    EXPECT_EQ (juce::String (ScaleDropdownPopup::kTypeLabel[2]), "MINOR");
    // The cells start at A while root values count from C as 0, so a cell index must go through
    // this table before it is stored: cell 0 gives 9 and cell 3 gives 0.
    EXPECT_EQ (ScaleDropdownPopup::kDisplayPc[0], 9);  // A first
    EXPECT_EQ (ScaleDropdownPopup::kDisplayPc[3], 0);  // C fourth
    EXPECT_LT (popup.keyCell (0).getX(), popup.keyCell (3).getX());

    HostRecorder host (rig.h.getProcessor());

    // Off or chromatic: a key also switches to major, after the root.
    struct Case { float type; int cell; float root; float typeAfter; juce::StringArray hostSees; };
    const Case cases[] {
        { 0.0f, 5, 2.0f, 2.0f, { "set pitch_scale_root", "set pitch_scale_type" } },  // D
        { 1.0f, 3, 0.0f, 2.0f, { "set pitch_scale_root", "set pitch_scale_type" } },  // C
        { 3.0f, 0, 9.0f, 3.0f, { "set pitch_scale_root" } },                          // A, minor kept
    };
    for (const auto& c : cases)
    {
        rig.setPlain ("pitch_scale_type", c.type);
        // None of the expected roots (2, 0 and 9) is 4, so every pick has to change the root.
        rig.setPlain ("pitch_scale_root", 4.0f);
        // Drops the events of the two preparing sets, leaving the click's own.
        host.takeEvents();

        rig.clickKey (c.cell);
        EXPECT_EQ (host.takeEvents(), c.hostSees) << c.type;
        EXPECT_EQ (rig.plain ("pitch_scale_root"), c.root) << c.type;
        EXPECT_EQ (rig.plain ("pitch_scale_type"), c.typeAfter) << c.type;
    }

    // Type cells lie one below the parameter value, as 0 means off and has no cell: cell 0 stores
    // 1 (chromatic) and cell 2 stores 3 (minor).
    rig.clickType (0);
    EXPECT_EQ (rig.plain ("pitch_scale_type"), 1.0f);
    rig.clickType (2);
    EXPECT_EQ (rig.plain ("pitch_scale_type"), 3.0f);
    // Two picks but one event, because the recorder merges consecutive sets of one ID. It also
    // shows that picking a type leaves the root alone.
    EXPECT_EQ (host.takeEvents(), juce::StringArray ({ "set pitch_scale_type" }));

    // The selector remembers the last scale that was on (the page follows on the next frame).
    rig.h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (rig.page.scaleSelector.lastType, 3);
    // Switching off must not replace the remembered type, or switching on again would have no
    // scale to return to.
    rig.setPlain ("pitch_scale_type", 0.0f);
    rig.h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (rig.page.scaleSelector.lastType, 3);
}

TEST (DetectPage, aScalePickNeverJoinsThePreviousEditsUndoStep)
{
    PageRig rig;
    // With minor already on, the key click below writes the root alone and leaves the type as it
    // is.
    rig.setPlain ("pitch_scale_type", 3.0f);
    rig.tree.copyState();

    // Gives the confidence edit a step of its own. The copy after it records the change there
    // before the click, so a pick that opened no step would land in the same one.
    rig.h.context.undoManager.beginNewTransaction();
    rig.setPlain ("pitch_confidence", 0.8f);
    rig.tree.copyState();

    rig.clickKey (5);
    rig.tree.copyState();

    rig.h.context.undoManager.undo();
    rig.tree.copyState();
    // The click had set the root to 2. Undo must return it to 0 while the confidence stays; in a
    // shared step both would go back.
    EXPECT_EQ (rig.plain ("pitch_scale_root"), 0.0f);
    EXPECT_NEAR (rig.plain ("pitch_confidence"), 0.8f, 1.0e-6f);
}

TEST (DetectPage, theDropDownOpensFromTheSelectorAndClosesOnAnyOtherClick)
{
    PageRig rig;
    auto& p = rig.page;
    EXPECT_FALSE (p.isDropdownOpen());
    EXPECT_FALSE (p.scrim.isVisible());

    const auto middle = p.scaleSelector.zoneBounds (ScaleSelector::middleField).getCentre();
    p.scaleSelector.mouseDown (mouseEventOn (p.scaleSelector, middle));
    // The press on the selector is checked after messages are dispatched. The scrim's press
    // further down is checked without that, so closing has to happen at once.
    rig.h.dispatchMessages();
    EXPECT_TRUE (p.isDropdownOpen());
    EXPECT_TRUE (p.scrim.isVisible());
    EXPECT_TRUE (p.scaleSelector.dropdownOpen);
    // The last child is the frontmost one. Behind the scrim, the drop-down would lose its clicks
    // and a pick would close it.
    EXPECT_EQ (p.getIndexOfChildComponent (&p.scaleDropdown), p.getNumChildComponents() - 1);

    // Picking does not close it.
    rig.clickType (1);
    EXPECT_TRUE (p.isDropdownOpen());

    p.scrim.mouseDown (mouseEventOn (p.scrim, { 5.0f, 5.0f }));
    EXPECT_FALSE (p.isDropdownOpen());
    EXPECT_FALSE (p.scrim.isVisible());
    EXPECT_FALSE (p.scaleSelector.dropdownOpen);

    // A second press on the field toggles it shut; a page shown again starts closed.
    p.toggleDropdown();
    p.scaleSelector.mouseDown (mouseEventOn (p.scaleSelector, middle));
    rig.h.dispatchMessages();
    EXPECT_FALSE (p.isDropdownOpen());
    p.toggleDropdown();
    // Hiding the page has to clear the open state, since nothing else closes the drop-down before
    // the page is shown again.
    p.setVisible (false);
    p.setVisible (true);
    EXPECT_FALSE (p.isDropdownOpen());
}

TEST (DetectPage, theDropDownMarksTheKeyOnlyInAMajorOrMinorScale)
{
    PageRig rig;
    auto& popup = rig.page.scaleDropdown;
    popup.setVisible (true);
    rig.setPlain ("pitch_scale_root", 0.0f); // C, the fourth cell

    // Gives the brightest pixel of a cell as painted, so a lit mark can be found without knowing
    // its shape or colour.
    const auto brightness = [&popup] (int cell)
    {
        const auto image = popup.createComponentSnapshot (popup.keyCell (cell).getSmallestIntegerContainer());
        float most = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());
        return most;
    };

    // Off and chromatic have no key to mark, so the root's cell 3 must look like cell 5, which is
    // not the root.
    for (const auto type : { 0.0f, 1.0f })
    {
        rig.setPlain ("pitch_scale_type", type);
        EXPECT_NEAR (brightness (3), brightness (5), 0.05f) << type;
    }

    rig.setPlain ("pitch_scale_type", 3.0f);
    // The margin is twice the tolerance used above, so one and the same picture cannot pass both
    // checks.
    EXPECT_GT (brightness (3), brightness (5) + 0.1f);
}
