#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith::test
{
/** A parent for a view at its bounds, with an opaque cover over all of it that stays hidden until a
    test shows it: what an opened backdrop is to the panels beneath it. */
struct CoverStage
{
    explicit CoverStage (juce::Component& view)
    {
        parent.setBounds (view.getBounds());
        parent.addAndMakeVisible (view);
        cover.setOpaque (true);
        parent.addChildComponent (cover);
        cover.setBounds (parent.getLocalBounds());
    }

    juce::Component parent, cover;
};
} // namespace vandrelith::test
