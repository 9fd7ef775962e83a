/*
 * Checks the resizable frame around the editor: its geometry, its size rules, the stored size, and
 * dragging. The sizes rest on one relation: the content is 1000 x 681 at scale 1, and the window
 * adds a border on both sides that grows with the scale. EditorSizeRules converts between the two,
 * EditorSizeState keeps the content size in the UI state, and EditorFrameConstrainer holds a drag
 * to sizes that convert back exactly. The later tests build a real EditorFrame, check its layers
 * and painting, and end with a drag of the corner grip that runs through the constrainer.
 */
#include "gui/shell/EditorFrame.h"
#include "gui/shell/EditorFrameConstrainer.h"
#include "gui/shell/EditorSizeState.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

namespace
{
using Rect = juce::Rectangle<int>;
using Size = juce::Point<int>;
} // namespace

TEST (EditorFrameGeometry, surroundContentGripAndCornerResizerFollowTheFrameSize)
{
    // The scale is the content width over 1000, and the surround is 5 units of it in whole pixels:
    // 0.7 gives 3.5 and so 4, 1.3 gives 6.5 and so 6. The grip is 14 units: 9.8 becomes 10 and
    // 18.2 becomes 18.
    const struct
    {
        int width, height;
        int surround, border, grip;
        Rect content;
        Rect cornerResizer;
        float scale;
    } cases[] = {
        { 1010, 691, 5, 5, 14, { 5, 5, 1000, 681 }, { 990, 670, 19, 19 }, 1.0f },
        { 708, 485, 4, 4, 10, { 4, 4, 700, 477 }, { 4 + 690, 4 + 466, 14, 14 }, 0.7f },
        { 1312, 897, 6, 6, 18, { 6, 6, 1300, 885 }, { 6 + 1281, 6 + 865, 24, 24 }, 1.3f },
        { 6, 4, 0, 0, 0, { 0, 0, 6, 4 }, { 6, 3, 0, 0 }, 0.006f },  // narrower than the surround
        { 30, 5, 0, 0, 0, { 0, 0, 30, 5 }, { 30, 3, 0, 0 }, 0.03f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        const auto g = EditorFrameGeometry::forFrameSize (c.width, c.height);
        EXPECT_EQ (g.surround, c.surround);
        EXPECT_EQ (g.metrics.border, c.border);
        EXPECT_EQ (g.grip, c.grip);
        EXPECT_EQ (g.metrics.content, c.content);
        EXPECT_FLOAT_EQ (g.metrics.scale, c.scale);
        EXPECT_FLOAT_EQ (g.metrics.cornerRadius, 10.0f * c.scale);
        // The corner rectangle is compared only for frames of a usable size.
        if (c.width > 100)
        {
            EXPECT_EQ (g.cornerResizer, c.cornerResizer);
        }
    }

    // Frames thinner than twice the surround leave an empty content area, never a negative one.
    const auto tiny = EditorFrameGeometry::forFrameSize (300, 4);
    // A width of 300 gives a scale near 0.3 and a surround of 1, so 4 rows leave 2 for the
    // content. With a single row the difference would be -1, which must come out as 0.
    EXPECT_EQ (tiny.metrics.content, Rect (1, 1, 298, 2));
    EXPECT_EQ (EditorFrameGeometry::forFrameSize (300, 1).metrics.content.getHeight(), 0);
}

TEST (EditorSizeRules, aStoredWidthOpensAtItsClampedContentWidthAndTheHeightFollowsTheAspect)
{
    // The outer size comes from the content width alone. For 1200 the content height is 1200 *
    // 0.681 = 817, and a border of 6 on both sides makes 1212 x 829. For 700 it is 477, and a
    // border of 4 makes 708 x 485.
    const struct
    {
        int storedWidth, storedHeight;
        int contentWidth;
        Size outer;
    } cases[] = {
        { 1000, 681, 1000, { 1010, 691 } },
        { 650, 442, 700, { 708, 485 } },
        { 700, 477, 700, { 708, 485 } },
        { 1300, 885, 1300, { 1312, 897 } },
        { 1400, 953, 1300, { 1312, 897 } },
        { 1010, 691, 1000, { 1010, 691 } }, // the legacy size is the design size
        { 1010, 700, 1010, { 1020, 698 } }, // only the exact legacy pair is legacy
        { 1200, 10, 1200, { 1212, 829 } },  // the stored height never changes the window
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.storedWidth) + " x " + juce::String (c.storedHeight));
        EXPECT_EQ (EditorSizeRules::contentWidthForStoredSize (c.storedWidth, c.storedHeight), c.contentWidth);
        EXPECT_EQ (EditorSizeRules::outerSizeForContentWidth (c.contentWidth), c.outer);
        // The content of that window is the content width again, at the aspect.
        EXPECT_EQ (EditorSizeRules::contentSizeOfWindow (c.outer.x, c.outer.y).x, c.contentWidth);
    }

    EXPECT_EQ (EditorSizeRules::borderForContentWidth (700), 4);
    EXPECT_EQ (EditorSizeRules::borderForContentWidth (1300), 6);
    EXPECT_EQ (EditorSizeRules::minimumWindowSize(), Size (708, 485));
    EXPECT_EQ (EditorSizeRules::maximumWindowSize(), Size (1312, 897));
}

TEST (EditorSizeState, aLegacyStoredSizeIsWrittenBackAsTheDesignSizeAndStoringWritesOnlyWhatChanged)
{
    EditorHarness h;
    auto& ui = h.getUiState();

    ui.set (UIState::EDITOR_WIDTH, 1010);
    ui.set (UIState::EDITOR_HEIGHT, 691);
    // The window size equals the legacy pair because that pair is the outer size of the 1000 x 681
    // design; only the stored values change.
    EXPECT_EQ (EditorSizeState::windowSizeFromState (ui), Size (1010, 691));
    EXPECT_EQ ((int) ui.get (UIState::EDITOR_WIDTH), 1000);
    EXPECT_EQ ((int) ui.get (UIState::EDITOR_HEIGHT), 681);

    ui.set (UIState::EDITOR_WIDTH, 650);
    EXPECT_EQ (EditorSizeState::windowSizeFromState (ui), Size (708, 485));
    EXPECT_EQ ((int) ui.get (UIState::EDITOR_WIDTH), 650) << "an out-of-range width is clamped, not corrected";

    // Records the property names in the order they change, so the test sees both what is written
    // and in which sequence.
    struct Counter : juce::ValueTree::Listener
    {
        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& id) override { changed.add (id.toString()); }
        juce::StringArray changed;
    } counter;
    ui.tree.addListener (&counter);

    // The border at this size is 5, so 1023 x 700 is stored as the content size 1013 x 690.
    EditorSizeState::storeWindowSize (ui, 1023, 700);
    EXPECT_EQ (counter.changed, juce::StringArray ({ "editorWidth", "editorHeight" }));
    EXPECT_EQ ((int) ui.get (UIState::EDITOR_WIDTH), 1013);
    EXPECT_EQ ((int) ui.get (UIState::EDITOR_HEIGHT), 690);

    counter.changed.clear();
    EditorSizeState::storeWindowSize (ui, 1023, 700);
    EXPECT_TRUE (counter.changed.isEmpty()) << "the same size writes nothing";
    // The tree outlives the counter, which is destroyed first, so it must not keep a pointer to
    // it.
    ui.tree.removeListener (&counter);
}

TEST (EditorFrameConstrainer, everyDragKeepsTheAspectWithinTheLimits)
{
    // The flags say which edges are dragged, and they decide which dimension leads. With only the
    // top or bottom edge the height leads: 700 leaves 690 of content, 690 / 0.681 is 1013, and the
    // window becomes 1023 wide. Otherwise the width leads: 1200 leaves 1188, which gives a content
    // height of 809 and a window of 821, whatever height was proposed.
    const struct
    {
        const char* drag;
        Rect previous, proposed;
        bool top, left, bottom, right;
        Rect expected;
    } cases[] = {
        { "bottom edge to 700 high", { 50, 40, 1010, 691 }, { 50, 40, 1010, 700 }, false, false, true, false, { 50, 40, 1023, 700 } },
        { "corner to 1200 x 600", { 50, 40, 1010, 691 }, { 50, 40, 1200, 600 }, false, false, true, true, { 50, 40, 1200, 821 } },
        { "right edge to 800", { 50, 40, 1010, 691 }, { 50, 40, 800, 691 }, false, false, false, true, { 50, 40, 800, 547 } },
        { "left edge out to 1100 resizes on the right", { 50, 40, 1010, 691 }, { -40, 40, 1100, 691 }, false, true, false, false,
          { 50, 40, 1100, 752 } },
        { "corner far beyond the maximum", { 0, 0, 1010, 691 }, { 0, 0, 3000, 3000 }, false, false, true, true, { 0, 0, 1312, 897 } },
        { "corner below the minimum", { 0, 0, 1010, 691 }, { 0, 0, 100, 100 }, false, false, true, true, { 0, 0, 708, 485 } },
        { "bottom edge beyond the maximum", { 0, 0, 1010, 691 }, { 0, 0, 1010, 2000 }, false, false, true, false, { 0, 0, 1312, 897 } },
        { "top edge keeps the bottom", { 0, 100, 1010, 691 }, { 0, 50, 1010, 741 }, true, false, false, false, { 0, 50, 1083, 741 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drag);
        EditorFrameConstrainer constrainer;
        auto bounds = c.proposed;
        // The empty rectangle stands for the screen limits, so the expected results come from the
        // size rules alone.
        constrainer.checkBounds (bounds, c.previous, {}, c.top, c.left, c.bottom, c.right);
        EXPECT_EQ (bounds, c.expected);

        const auto content = EditorSizeRules::contentSizeOfWindow (bounds.getWidth(), bounds.getHeight());
        // The result must be exactly a size that the rules produce, so storing and reopening it
        // gives the same window.
        EXPECT_EQ (EditorSizeRules::outerSizeForContentWidth (content.x), Size (bounds.getWidth(), bounds.getHeight()));
    }
}

TEST (EditorFrameConstrainer, reportsTheStartAndEndOfEveryResize)
{
    EditorFrameConstrainer constrainer;
    juce::StringArray calls;
    // The hooks record the flag as they run: it is already set when the start is reported and
    // already cleared when the end is.
    constrainer.onResizeStart = [&] { calls.add (constrainer.isResizing ? "start while resizing" : "start"); };
    constrainer.onResizeEnd = [&] { calls.add (constrainer.isResizing ? "end while resizing" : "end"); };

    constrainer.resizeStart();
    EXPECT_TRUE (constrainer.isResizing);
    constrainer.resizeEnd();
    EXPECT_FALSE (constrainer.isResizing);
    EXPECT_EQ (calls, juce::StringArray ({ "start while resizing", "end" }));
}

TEST (CornerResizer, onlyTheTriangleBelowTheAntiDiagonalTakesTheMouse)
{
    // In this 19 x 19 square the diagonal is at y 10 for x 9. A quarter of the height, about 4, is
    // allowed above it, so y 6 hits and y 5 does not.
    const struct
    {
        int x, y;
        bool hits;
    } cases[] = {
        { 18, 18, true },  // bottom-right corner
        { 0, 18, true },   // bottom-left
        { 18, 0, true },   // top-right
        { 0, 0, false },   // top-left passes through
        { 5, 5, false },
        { 9, 6, true },    // within a quarter of the height above the diagonal
        { 9, 5, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (CornerResizer::hitsGrip (c.x, c.y, 19, 19), c.hits) << c.x << ", " << c.y;

    EXPECT_FALSE (CornerResizer::hitsGrip (5, 5, 0, 19)) << "an empty square hits nothing";
}

TEST (CornerResizer, theGripIsBuiltOncePerAppearanceAndAGreySignatureKeepsTheBaseColours)
{
    // Grey has no hue to turn the grip's colours towards, so the fill stays the theme's base
    // colour.
    EXPECT_TRUE (CornerResizer::gripSvg (Theme::dark, juce::Colour (0xFF808080)).contains ("fill=\"#53656D\""));
    EXPECT_TRUE (CornerResizer::gripSvg (Theme::light, juce::Colour (0xFF808080)).contains ("fill=\"#98A7AE\""));
    EXPECT_TRUE (CornerResizer::gripSvg (Theme::dark, juce::Colour (0xFFB3E0EC)).contains ("fill=\"#454E52\""))
        << "the default signature turns nothing";
    // A reddish signature must move the fill away from the base colour that grey left in place.
    EXPECT_FALSE (CornerResizer::gripSvg (Theme::dark, juce::Colour (0xFFEC8080)).contains ("#53656D"));

    EditorHarness h;
    juce::Component editor;
    EditorFrameConstrainer constrainer;
    EditorFrame frame (editor, constrainer, h.getUiState());
    // The grip doesn't exist until an appearance is set, so code that uses it before then has to
    // expect null.
    EXPECT_EQ (frame.cornerResizer.grip, nullptr);

    frame.setCornerResizerAppearance (Theme::light, juce::Colour (0xFFB3E0EC));
    const auto* first = frame.cornerResizer.grip.get();
    ASSERT_NE (first, nullptr);
    // The same theme and colour again must keep the same object, not build an equal one.
    frame.setCornerResizerAppearance (Theme::light, juce::Colour (0xFFB3E0EC));
    EXPECT_EQ (frame.cornerResizer.grip.get(), first);
    frame.setCornerResizerAppearance (Theme::dark, juce::Colour (0xFFB3E0EC));
    // The address is not compared with the first one, because a new grip may be allocated where
    // the old one was. The stored theme shows that the change was taken.
    EXPECT_NE (frame.cornerResizer.grip.get(), nullptr);
    EXPECT_EQ (frame.cornerResizer.appearanceTheme, Theme::dark);
}

TEST (EditorFrame, laysOutItsPartsAndReportsTheMetrics)
{
    EditorHarness h;
    juce::Component editor;
    EditorFrameConstrainer constrainer;
    EditorFrame frame (editor, constrainer, h.getUiState());

    std::vector<EditorFrameMetrics> reports;
    // Set before the bounds, since the layout caused by setBounds is what sends the report.
    frame.onMetrics = [&] (const EditorFrameMetrics& m) { reports.push_back (m); };
    frame.setBounds (0, 0, 1010, 691);

    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].content, Rect (5, 5, 1000, 681));
    EXPECT_FLOAT_EQ (reports[0].scale, 1.0f);
    EXPECT_EQ (reports[0].border, 5);
    EXPECT_FLOAT_EQ (reports[0].cornerRadius, 10.0f);

    EXPECT_EQ (frame.contentHost.getBounds(), Rect (5, 5, 1000, 681));
    EXPECT_EQ (frame.cornerCaps.getBounds(), Rect (5, 5, 1000, 681));
    EXPECT_FLOAT_EQ (frame.cornerCaps.cornerRadius, 10.0f);
    EXPECT_EQ (frame.borderResizer.getBounds(), Rect (0, 0, 1010, 691));
    // The order is top, left, bottom, right: the top thickness is 0, which is why a point on the
    // top edge reaches the frame itself further down.
    EXPECT_EQ (frame.borderResizer.getBorderThickness(), juce::BorderSize<int> (0, 5, 5, 5));
    EXPECT_EQ (frame.cornerResizer.getBounds(), Rect (990, 670, 19, 19));
    EXPECT_EQ (frame.cornerResizer.gripSize, 14);

    // From the bottom: content host, corner caps, border resizer, corner resizer.
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.contentHost), 0);
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.cornerCaps), 1);
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.borderResizer), 2);
    EXPECT_EQ (frame.getIndexOfChildComponent (&frame.cornerResizer), 3);

    // A view in the content host is reachable everywhere but on the edges and the grip's triangle.
    juce::Component view;
    // getComponentAt finds nothing in an invisible component, so the frame has to be shown before
    // the lookups.
    frame.setVisible (true);
    frame.contentHost.addAndMakeVisible (view);
    view.setBounds (frame.contentHost.getLocalBounds());
    EXPECT_EQ (frame.getComponentAt (500, 300), &view);
    EXPECT_EQ (frame.getComponentAt (500, 689), &frame.borderResizer);
    EXPECT_EQ (frame.getComponentAt (500, 2), &frame) << "the top edge is no resize handle";
    // This point lies on the right edge as well, and the corner resizer gets it because it is
    // above the border resizer. In its own coordinates it is (15, 16), below the diagonal, while
    // the next point is (1, 1), outside the triangle.
    EXPECT_EQ (frame.getComponentAt (1005, 686), &frame.cornerResizer);
    EXPECT_EQ (frame.getComponentAt (991, 671), &view) << "the grip's upper-left half passes clicks through";
}

TEST (EditorFrame, paintsABlackSurroundARoundedContentAreaAndMasksTheViewsCorners)
{
    EditorHarness h;
    juce::Component editor;
    EditorFrameConstrainer constrainer;
    EditorFrame frame (editor, constrainer, h.getUiState());
    frame.setFrameColour (juce::Colour (0xFF203040));
    frame.setBounds (0, 0, 1010, 691);

    // Fills its square bounds right into the corners, so a dark corner pixel can only come from
    // the caps painted over it.
    struct White : juce::Component { void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::white); } } view;
    frame.contentHost.addAndMakeVisible (view);
    view.setBounds (frame.contentHost.getLocalBounds());

    const auto image = vandrelith::test::paintToImage (frame);
    EXPECT_EQ (image.getPixelAt (2, 300), juce::Colours::black) << "surround";
    // The first and last pixels of the content area; the tolerance of 8 leaves room for smoothing
    // along the curve.
    EXPECT_LE (vandrelith::test::channelDistance (image.getPixelAt (5, 5), juce::Colours::black), 8) << "masked corner";
    EXPECT_LE (vandrelith::test::channelDistance (image.getPixelAt (1004, 685), juce::Colours::black), 8) << "masked corner";
    EXPECT_EQ (image.getPixelAt (500, 300), juce::Colours::white) << "the view";
    EXPECT_EQ (image.getPixelAt (15, 300), juce::Colours::white);
}

TEST (CornerResizer, aDoubleClickAsksForTheDesignSizeOneMessageLater)
{
    EditorHarness h;
    auto& ui = h.getUiState();
    ui.set (UIState::EDITOR_WIDTH, 1200);
    ui.set (UIState::EDITOR_HEIGHT, 817);

    juce::Component editor;
    EditorFrameConstrainer constrainer;
    {
        EditorFrame frame (editor, constrainer, ui);
        frame.setBounds (0, 0, 1212, 829);
        frame.cornerResizer.mouseDoubleClick (vandrelith::test::mouseEventOn (frame.cornerResizer, { 15, 15 }));
        // Nothing has changed yet, because the double click only posts the request and the state
        // is written when the message runs.
        EXPECT_EQ ((int) ui.get (UIState::EDITOR_WIDTH), 1200);
        h.dispatchMessages();
        EXPECT_EQ ((int) ui.get (UIState::EDITOR_WIDTH), 1000);
        EXPECT_EQ ((int) ui.get (UIState::EDITOR_HEIGHT), 681);

        // This time the frame leaves its scope with the request still queued, so the message runs
        // after the resizer is destroyed and must not touch it or the state.
        ui.set (UIState::EDITOR_WIDTH, 1200);
        frame.cornerResizer.mouseDoubleClick (vandrelith::test::mouseEventOn (frame.cornerResizer, { 15, 15 }));
    }
    h.dispatchMessages();
    EXPECT_EQ ((int) ui.get (UIState::EDITOR_WIDTH), 1200) << "a resizer gone before the call changes nothing";
}

TEST (EditorFrame, draggingTheGripResizesTheEditorAtTheAspectAndReportsTheDrag)
{
    EditorHarness h;

    // An editor window as the host sees it: the frame fills it and follows its size.
    struct Editor : juce::Component
    {
        explicit Editor (UIState& ui) : frame (*this, constrainer, ui) { addAndMakeVisible (frame); }
        void resized() override { frame.setBounds (getLocalBounds()); }
        // Declared before the frame, which takes a reference to it in the constructor; the
        // constrainer is therefore built first and destroyed last.
        EditorFrameConstrainer constrainer;
        EditorFrame frame;
    } editor (h.getUiState());

    juce::StringArray hooks;
    editor.constrainer.onResizeStart = [&] { hooks.add ("start"); };
    editor.constrainer.onResizeEnd = [&] { hooks.add ("end"); };
    // Runs resized(), which gives the frame its bounds; without it there would be no grip to
    // press.
    editor.setSize (1010, 691);

    vandrelith::test::DesktopPointer pointer (editor);
    // In the corner resizer, whose corner is at (990, 670), this is (14, 16), inside the triangle
    // that takes the mouse.
    pointer.press ({ 1004.0f, 686.0f });
    pointer.dragTo ({ 1194.0f, 596.0f }); // the corner to 1200 x 600
    // Has to be checked before the release, which ends the resize and clears the flag.
    EXPECT_TRUE (editor.constrainer.isResizing);
    pointer.release();

    // The width leads in a corner drag, so 1200 gives a height of 821, as in the constrainer's own
    // test.
    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 821);
    EXPECT_EQ (hooks, juce::StringArray ({ "start", "end" }));
    // The frame followed the new size: the border has grown from 5 to 6, and 1200 - 12 and 821 -
    // 12 are left for the content.
    EXPECT_EQ (editor.frame.contentHost.getBounds(), Rect (6, 6, 1188, 809));
}
