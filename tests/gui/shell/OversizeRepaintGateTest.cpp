/*
 * Asks the gate which repaints of an owner may pass, given the largest size its child can have.
 * The owner is put in place with the gate as its cached image, the child inside it carries the
 * host's scale, and the two invalidate calls are made directly. What they return says whether the
 * repaint goes on.
 */
#include "gui/shell/OversizeRepaintGate.h"

#include <gtest/gtest.h>

using vandrelith::OversizeRepaintGate;

namespace
{
using Rect = juce::Rectangle<int>;

constexpr juce::Point<int> largestChild { 1500, 1000 };

/** The host's side of the window: the child stands in for the editor, the owner for the framework's
    component around it, which owns the gate. */
struct GatedOwner
{
    juce::Component owner, child;
    // A plain pointer, because setCachedComponentImage() hands the gate to the owner, which
    // deletes it.
    OversizeRepaintGate* gate = new OversizeRepaintGate (owner, largestChild);

    GatedOwner (Rect ownerBounds, float childScale)
    {
        owner.setCachedComponentImage (gate);
        owner.addAndMakeVisible (child);
        child.setTransform (juce::AffineTransform::scale (childScale));
        child.setBounds (0, 0, 700, 500);
        owner.setBounds (ownerBounds);
    }
};
} // namespace

TEST (OversizeRepaintGate, letsThroughOnlyRepaintsWithinTheLargestSizeOfTheChildAsTheOwnerShowsIt)
{
    const struct
    {
        const char* what;
        Rect ownerBounds;
        float childScale;
        Rect area;
        // The limit is the largest child times its scale: 3000 by 2000 at two, 750 by 500 at a
        // half. The far edge of an area counts, not its size: 999 + 2 = 1001 is past 1000.
        bool wholeOwnerPasses, areaPasses;
    } cases[] = {
        { "the child's size", { 0, 0, 700, 500 }, 1.0f, { 10, 10, 100, 100 }, true, true },
        { "the largest size itself", { 0, 0, 1500, 1000 }, 1.0f, { 0, 0, 1500, 1000 }, true, true },
        { "a pixel wider", { 0, 0, 1501, 1000 }, 1.0f, { 0, 0, 1501, 1 }, false, false },
        { "a huge size the host imposed", { 0, 0, 32000, 32000 }, 1.0f, { 0, 0, 1500, 1000 }, false, true },
        { "an area past the largest height", { 0, 0, 32000, 32000 }, 1.0f, { 0, 999, 10, 2 }, false, false },
        { "a host's scale of two", { 0, 0, 3000, 2000 }, 2.0f, { 1000, 1000, 2000, 1000 }, true, true },
        { "beyond a host's scale of two", { 0, 0, 3001, 2000 }, 2.0f, { 2999, 0, 2, 2 }, false, false },
        { "a host's scale of a half", { 0, 0, 751, 500 }, 0.5f, { 0, 0, 750, 500 }, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GatedOwner gated (c.ownerBounds, c.childScale);
        EXPECT_EQ (gated.gate->invalidateAll(), c.wholeOwnerPasses);
        EXPECT_EQ (gated.gate->invalidate (c.area), c.areaPasses);
    }
}

TEST (OversizeRepaintGate, letsEverythingThroughOnceTheChildHasLeft)
{
    // The owner may outlive the editor it held: the gate then holds nothing back and knows no child.
    GatedOwner gated ({ 0, 0, 32000, 32000 }, 1.0f);
    // With the child gone there is no scale to measure by, so even the 32000 units that failed
    // above must pass.
    gated.owner.removeChildComponent (&gated.child);

    EXPECT_TRUE (gated.gate->invalidateAll());
    EXPECT_TRUE (gated.gate->invalidate ({ 0, 0, 32000, 32000 }));
}
