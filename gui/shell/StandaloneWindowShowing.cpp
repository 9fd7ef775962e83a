#include "gui/shell/StandaloneWindowShowing.h"

#include "gui/shell/NativeWindow.h"

namespace vandrelith
{
StandaloneWindowShowing::StandaloneWindowShowing (juce::TopLevelWindow& windowToShow) : window (windowToShow)
{
    if (window.isUsingNativeTitleBar())
        return;

    if (window.isVisible() || ! window.isOnDesktop())
    {
        window.setUsingNativeTitleBar (true);
        return;
    }

    window.removeFromDesktop();
    window.setUsingNativeTitleBar (true);
    waitingToShow = true;
    window.addComponentListener (this);
}

StandaloneWindowShowing::~StandaloneWindowShowing()
{
    window.removeComponentListener (this);
    if (waitingToShow && ! window.isOnDesktop())
        window.addToDesktop();
}

void StandaloneWindowShowing::componentVisibilityChanged (juce::Component&)
{
    if (! waitingToShow || ! window.isVisible())
        return;

    waitingToShow = false;
    if (! window.isOnDesktop())
    {
        window.addToDesktop();
        // What the framework does for a window that shows: it could not while there was no native one.
        window.toFront (true);
    }

    shownAt = window.getPosition();
    checking = true;
    refresh.emplace (&window, [this] { checkPlace(); });
}

void StandaloneWindowShowing::componentMovedOrResized (juce::Component&, bool wasMoved, bool)
{
    if (wasMoved)
        checkPlace();
}

void StandaloneWindowShowing::checkPlace()
{
    auto* peer = window.getPeer();
    if (! checking || peer == nullptr)
        return;

    // A busy window manager may take long to map the window; the wait for its frame starts then.
    if (! mapped && ! (mapped = NativeWindow::isViewable (*peer)))
        return;

    const auto frame = peer->getFrameSizeIfPresent();
    const auto framed = static_cast<bool> (frame) && (frame->getTop() != 0 || frame->getLeft() != 0);
    const auto at = window.getPosition();
    if (! framed || at == shownAt)
    {
        // Not placed yet, or exactly where it was asked to be.
        const auto frameSizeToCome = [&] { return ! framed && refreshesChecked <= framingRefreshes && isInAFrame (*peer); };
        if (++refreshesChecked > placingRefreshes && ! frameSizeToCome())
            stopChecking();
        return;
    }

    // Anywhere else is the window manager's choice, or the user's.
    if (at == shownAt + juce::Point<int> (frame->getLeft(), frame->getTop()))
        window.setTopLeftPosition (shownAt);
    stopChecking();
}

bool StandaloneWindowShowing::isInAFrame (juce::ComponentPeer& peer)
{
    // A window manager frames a window before it shows it, and keeps it framed.
    if (! inAFrame)
        inAFrame = NativeWindow::isInAFrame (peer);
    return *inAFrame;
}

void StandaloneWindowShowing::stopChecking()
{
    // Called from the refresh itself at times: it ends after that call.
    checking = false;
    window.removeComponentListener (this);
    triggerAsyncUpdate();
}

void StandaloneWindowShowing::handleAsyncUpdate() { refresh.reset(); }
} // namespace vandrelith
