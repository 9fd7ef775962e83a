#pragma once

#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/FrameUpdates.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Starts the frames of one editor and tells the pacer what they cost: a frame starts at the display
    refresh of the editor's window, where the changes that arrived since the last frame reach the views
    (the frame updates), just before the window paints what changed; it ends when the editor's root
    view has painted over its children. A paint that no display refresh started (a snapshot) is not a
    frame. Message thread only. */
class FrameMeter
{
public:
    explicit FrameMeter (juce::Component& rootView, FramePacer& pacer = FramePacer::shared(),
                         FrameUpdates& updates = FrameUpdates::shared());

    /** The display refresh of the root view's window: a frame may follow. */
    void frameStarted();

    /** Call at the end of the root view's paintOverChildren. */
    void frameEnded();

private:
    FramePacer& pacer;
    FrameUpdates& updates;
    double startMs = 0.0;
    bool started = false;
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE (FrameMeter)
};
} // namespace vandrelith
