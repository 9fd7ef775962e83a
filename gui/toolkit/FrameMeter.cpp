#include "gui/toolkit/FrameMeter.h"

#include "gui/toolkit/UiClock.h"

namespace vandrelith
{
FrameMeter::FrameMeter (juce::Component& rootView, FramePacer& pacerToTell)
    : pacer (pacerToTell), refresh (&rootView, [this] { frameStarted(); })
{
}

void FrameMeter::frameStarted()
{
    startMs = UiClock::nowMs();
    started = true;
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
