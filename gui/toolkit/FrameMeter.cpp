/*
 * Measures each frame from the display refresh to the end of the root view's painting.
 */
#include "gui/toolkit/FrameMeter.h"

#include "gui/toolkit/UiClock.h"

namespace vandrelith
{
FrameMeter::FrameMeter (juce::Component& rootView, FramePacer& pacerToTell, FrameUpdates& updatesToRun)
    : pacer (pacerToTell), updates (updatesToRun), refresh (&rootView, [this] { frameStarted(); })
{
}

void FrameMeter::frameStarted()
{
    startMs = UiClock::nowMs();
    started = true;
    // Runs after startMs is taken, so the updates count towards the frame's cost.
    updates.displayRefreshed();
}

void FrameMeter::frameEnded()
{
    if (! started)
        return;

    started = false;
    const auto now = UiClock::nowMs();
    pacer.frameDrawn (this, now, now - startMs);
}
} // namespace vandrelith
