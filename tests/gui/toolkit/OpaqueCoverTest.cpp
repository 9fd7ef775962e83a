/*
 * Checks when a view counts as hidden behind an opaque component. Each case builds a fresh tree in
 * which the view is covered, applies one change to it and compares the answer of
 * isUnderOpaqueCover with the one expected.
 */
#include "gui/toolkit/OpaqueCover.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
/** An editor with a panel holding the view, and a layer above the panel holding a cover: the shape
    of the main view with its backdrops. */
struct Tree
{
    // Later children lie above earlier ones, so the layer is in front of the panel. In the
    // editor's coordinates the view spans (10, 60) to (210, 160), well inside the cover's 400 by
    // 300.
    Tree()
    {
        editor.setBounds (0, 0, 400, 300);
        editor.addAndMakeVisible (panel);
        panel.setBounds (0, 50, 400, 250);
        panel.addAndMakeVisible (view);
        view.setBounds (10, 10, 200, 100);
        editor.addAndMakeVisible (layer);
        layer.setBounds (editor.getLocalBounds());
        layer.addAndMakeVisible (cover);
        cover.setBounds (layer.getLocalBounds());
        cover.setOpaque (true);
    }

    juce::Component editor, panel, view, layer, cover;
};
} // namespace

TEST (OpaqueCover, onlyAnOpaqueUntransformedVisibleComponentAboveThatHoldsAllOfTheViewCoversIt)
{
    // The negative cases isolate one reason each. Scaled by 0.9 the cover would still reach (360,
    // 270), beyond the view, so it is the transform itself that rules it out; a cover 110 high
    // leaves the view's rows from 110 to 160 free.
    const struct
    {
        const char* what;
        std::function<void (Tree&)> change;
        bool covered;
    } cases[] = {
        { "an opaque child of a later sibling of a parent", [] (Tree&) {}, true },
        { "the layer itself opaque", [] (Tree& t) { t.cover.setOpaque (false); t.layer.setOpaque (true); }, true },
        { "a later sibling of the view", [] (Tree& t) { t.layer.removeChildComponent (&t.cover); t.panel.addAndMakeVisible (t.cover); }, true },
        { "not opaque", [] (Tree& t) { t.cover.setOpaque (false); }, false },
        { "hidden", [] (Tree& t) { t.cover.setVisible (false); }, false },
        { "inside a hidden layer", [] (Tree& t) { t.layer.setVisible (false); }, false },
        { "fading", [] (Tree& t) { t.cover.setAlpha (0.5f); }, false },
        { "transformed", [] (Tree& t) { t.cover.setTransform (juce::AffineTransform::scale (0.9f)); }, false },
        { "leaving a strip of the view free", [] (Tree& t) { t.cover.setBounds (0, 0, 400, 110); }, false },
        { "below the view's panel", [] (Tree& t) { t.layer.toBack(); }, false },
        { "an earlier sibling of the view", [] (Tree& t) { t.layer.removeChildComponent (&t.cover); t.panel.addAndMakeVisible (t.cover); t.cover.toBack(); }, false },
    };

    for (const auto& c : cases)
    {
        // A new tree for each case, since the changes are never undone.
        Tree tree;
        c.change (tree);
        EXPECT_EQ (vandrelith::isUnderOpaqueCover (tree.view), c.covered) << c.what;
    }
}
