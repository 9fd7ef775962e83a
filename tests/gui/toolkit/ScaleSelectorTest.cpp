/*
 * Exercises a control made of an on pill, a middle field and an off pill that switches the pitch
 * scale parameter. The Selector fixture wires a real ScaleSelector to the parameter tree of an
 * EditorHarness and delivers presses straight to the centre of a zone. The first two tests use it
 * to see what reaches the host and the dropdown callback. The last two build a bare selector on a
 * look and feel of its own, because text and geometry need no processor.
 */
#include "WidgetTestSupport.h"

#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/ScaleSelector.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
struct Selector
{
    // The size has to be set before press() is used, because the zone bounds are worked out from
    // it.
    Selector()
    {
        selector.typeParameter = tree.getParameter ("pitch_scale_type");
        selector.undoManager = tree.undoManager;
        selector.typeValue = tree.getRawParameterValue ("pitch_scale_type");
        selector.rootValue = tree.getRawParameterValue ("pitch_scale_root");
        selector.setSize (225, 20);
    }

    // Takes the plain type number, such as 3 for minor; the host call expects 0 to 1, hence the
    // conversion.
    void setType (float type)
    {
        auto* parameter = tree.getParameter ("pitch_scale_type");
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (type));
    }

    // Calls mouseDown directly and sends no mouseUp, so whatever a test sees afterwards was done
    // by the press alone.
    void press (ScaleSelector::Zone zone)
    {
        selector.mouseDown (mouseEventOn (selector, selector.zoneBounds (zone).getCentre()));
    }

    // Declaration order matters: the tree reference and the selector are both initialised from the
    // harness, and the selector is destroyed before it.
    EditorHarness harness;
    juce::AudioProcessorValueTreeState& tree = harness.getProcessor().parameters;
    ScaleSelector selector { harness.lookAndFeel };
};
} // namespace

TEST (ScaleSelector, onAndOffWriteTheTypeOnlyWhenTheyChangeItWithoutAGesture)
{
    // A negative `written` means that the press must leave the parameter and the host untouched.
    struct Case { float type; int lastType; ScaleSelector::Zone zone; int written; };
    const Case cases[] = {
        { 0.0f, 3, ScaleSelector::offPill, -1 },   // off already: nothing
        { 2.0f, 3, ScaleSelector::onPill, -1 },    // on already: nothing
        { 0.0f, 0, ScaleSelector::onPill, 1 },     // nothing remembered: chromatic
        { 0.0f, 1, ScaleSelector::onPill, 1 },
        { 0.0f, 3, ScaleSelector::onPill, 3 },     // the remembered minor
        { 2.0f, 2, ScaleSelector::offPill, 0 },
        { 2.0f, 2, ScaleSelector::middleField, -1 },
    };

    Selector f;
    for (const auto& c : cases)
    {
        f.setType (c.type);
        // Set after setType() so that the case's own remembered type counts, whatever the previous
        // case or the parameter change left behind in the shared fixture.
        f.selector.lastType = c.lastType;
        // Created after the setup write, so the events it returns come from the press.
        HostRecorder host (f.harness.getProcessor());

        f.press (c.zone);
        const auto events = host.takeEvents();
        if (c.written < 0)
        {
            EXPECT_EQ (events, juce::StringArray()) << c.type << " " << c.zone;
            EXPECT_FLOAT_EQ (f.tree.getRawParameterValue ("pitch_scale_type")->load(), c.type);
        }
        else
        {
            // The whole list is compared, so a gesture begin or end around the single write would
            // fail here.
            EXPECT_EQ (events, juce::StringArray ({ "set pitch_scale_type" })) << c.type << " " << c.zone;
            EXPECT_FLOAT_EQ (f.tree.getRawParameterValue ("pitch_scale_type")->load(), (float) c.written);
        }
    }
}

TEST (ScaleSelector, theMiddleFieldOpensTheDropdownAsynchronouslyAndNeverAfterTheControlIsGone)
{
    auto f = std::make_unique<Selector>();
    int opened = 0;
    f->selector.onOpenDropdown = [&opened] { ++opened; };

    f->press (ScaleSelector::middleField);
    // Still 0 straight after the press: the callback waits for the message loop, which the next
    // line runs.
    EXPECT_EQ (opened, 0);
    f->harness.dispatchMessages();
    EXPECT_EQ (opened, 1);

    // Deleted before the posted call runs: nothing happens.
    ScaleSelector* selector = new ScaleSelector (f->harness.lookAndFeel);
    // Held by a raw pointer so that it can be deleted between the press and the dispatch. The
    // counter then has to stay at the 1 reached above.
    selector->setSize (225, 20);
    selector->onOpenDropdown = [&opened] { ++opened; };
    selector->mouseDown (mouseEventOn (*selector, selector->zoneBounds (ScaleSelector::middleField).getCentre()));
    delete selector;
    f->harness.dispatchMessages();
    EXPECT_EQ (opened, 1);
}

TEST (ScaleSelector, theTextNamesTheRootAndTypeOrTheRememberedScaleWhileOff)
{
    LookAndFeel lnf;
    ScaleSelector selector { lnf };
    std::atomic<float> type { 2.0f }, root { 0.0f };
    selector.typeValue = &type;

    // Roots wrap into one octave: 14 becomes 2, which is D, and -1 becomes 11, which is B. With no
    // root value connected the text falls back to C, and the chromatic type shows no root at all.
    struct Case { float type; bool withRoot; float root; int lastType; const char* text; };
    const Case cases[] = {
        { 2.0f, false, 0.0f, 1, "C MAJOR" },
        { 2.0f, true, -1.0f, 1, "B MAJOR" },
        { 3.0f, true, 14.0f, 1, "D MINOR" },
        { 3.0f, true, 1.0f, 1, "C# MINOR" },
        { 1.0f, true, 4.0f, 3, "CHROMA" },
        { 0.0f, true, 4.0f, 3, "E MINOR" },   // off: the remembered type
        { 0.0f, true, 4.0f, 1, "CHROMA" },
    };

    for (const auto& c : cases)
    {
        type = c.type;
        root = c.root;
        selector.rootValue = c.withRoot ? &root : nullptr;
        selector.lastType = c.lastType;
        EXPECT_EQ (selector.getScaleText(), juce::String (c.text)) << c.text;
        EXPECT_EQ (selector.isOn(), c.type != 0.0f);
    }
}

TEST (ScaleSelector, zonesSitSideBySideAndOnlyThePointersXMatters)
{
    LookAndFeel lnf;
    ScaleSelector selector { lnf };
    selector.setSize (225, 20);

    const auto on = selector.zoneBounds (ScaleSelector::onPill);
    const auto middle = selector.zoneBounds (ScaleSelector::middleField);
    const auto off = selector.zoneBounds (ScaleSelector::offPill);
    EXPECT_FLOAT_EQ (on.getX(), 10.0f) << "margin min(20 / 2, 12)";
    EXPECT_FLOAT_EQ (middle.getX(), on.getRight() + 4.0f);
    EXPECT_FLOAT_EQ (off.getX(), middle.getRight() + 4.0f);
    // The same margin of 10 applies on the right: 225 - 10 = 215.
    EXPECT_FLOAT_EQ (off.getRight(), 215.0f);
    EXPECT_FLOAT_EQ (on.getHeight(), 10.0f / 0.67f);

    EXPECT_EQ (selector.zoneAt (5.0f), -1);
    // x = 5 lies inside the left margin of 10, so no zone is hovered.
    selector.mouseMove (mouseEventOn (selector, { 5.0f, 10.0f }));
    EXPECT_EQ (selector.hoveredZone, -1);
    // y = 0 is the very top of the control; the zone is still found because the lookup uses x
    // alone.
    selector.mouseMove (mouseEventOn (selector, { off.getCentreX(), 0.0f }));
    EXPECT_EQ (selector.hoveredZone, ScaleSelector::offPill);

    // Too narrow for the field: it shrinks to nothing and OFF follows it.
    selector.setSize (60, 20);
    const auto narrowMiddle = selector.zoneBounds (ScaleSelector::middleField);
    EXPECT_EQ (narrowMiddle.getWidth(), 0.0f);
    EXPECT_FLOAT_EQ (selector.zoneBounds (ScaleSelector::offPill).getX(), narrowMiddle.getX() + 4.0f);
}
