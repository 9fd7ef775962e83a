#pragma once

#include "gui/toolkit/FramePacer.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Tells the pacer what the frames of one editor cost: a frame starts at the display refresh of the
    editor's window, just before the window paints what changed, and ends when the editor's root view
    has painted over its children. A paint that no display refresh started (a snapshot) is not a
    frame. Message thread only. */
class FrameMeter
{
public:
    explicit FrameMeter (juce::Component& rootView, FramePacer& pacer = FramePacer::shared());

    /** The display refresh of the root view's window: a frame may follow. */
    void frameStarted();

    /** Call at the end of the root view's paintOverChildren. */
    void frameEnded();

private:
    FramePacer& pacer;
    double startMs = 0.0;
    bool started = false;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE (FrameMeter)
};
} // namespace vandrelith
