#include "gui/shell/ContentShownWithWindow.h"

#include "gui/shell/NativeWindow.h"
#include "gui/toolkit/PolledView.h"
#include "gui/toolkit/UiClock.h"

namespace vandrelith
{
ContentShownWithWindow::ContentShownWithWindow (juce::Component& editorInWindow, juce::Component& editorContent)
    : editor (editorInWindow), content (editorContent), refresh (&editorInWindow, [this]
      {
          // The framework paints a new window at its first refresh: not before its first frame.
          if (auto* peer = editor.getPeer(); peer != nullptr && ! wholeFrameShown)
              holdWindowPaints (*peer);
      })
{
}

ContentShownWithWindow::~ContentShownWithWindow()
{
    if (gate != nullptr)
        gate->setWindow (nullptr);
    releaseWindowPaints();
    NativeWindow::stopWatchingShowing (std::exchange (watchedWindow, 0ul));
}

void ContentShownWithWindow::attachToGate()
{
    gate = PaintTurns::gateOf (editor);
    if (gate != nullptr)
        gate->setWindow (this);
}

void ContentShownWithWindow::holdWindowPaints (juce::ComponentPeer& peer)
{
    const auto window = (unsigned long) peer.getNativeHandle();
    if (! holdsPaintsUntilShown || window == heldWindow)
        return;

    releaseWindowPaints();
    NativeWindow::holdPaints (window);
    heldWindow = window;
}

void ContentShownWithWindow::releaseWindowPaints()
{
    NativeWindow::releasePaints (std::exchange (heldWindow, 0ul));
}

void ContentShownWithWindow::watch (unsigned long window)
{
    if (window == watchedWindow)
        return;

    NativeWindow::stopWatchingShowing (std::exchange (watchedWindow, window));
    NativeWindow::watchShowing (window);
}

void ContentShownWithWindow::hideContent()
{
    content.setVisible (false);
    if (gate != nullptr)
        gate->setContentHidden (true);
}

void ContentShownWithWindow::hideUntilFirstFrame()
{
    holdsPaintsUntilShown = true;
    if (! wholeFrameShown)
        hideContent();
}

bool ContentShownWithWindow::isViewable (juce::ComponentPeer& peer)
{
    // Asking the display is a round trip: the display tells when a window comes into view, and a
    // window is asked a few times a second besides (a host hiding a window it shows tells nobody
    // inside it). A window that came into view again, however soon after it went, shows a whole
    // frame: the display has lost what it showed.
    const auto window = (unsigned long) peer.getNativeHandle();
    watch (window);
    const auto now = UiClock::nowMs();
    const auto cameIntoView = NativeWindow::cameIntoView (window);
    if (cameIntoView || window != askedWindow || now - lastAskedMs >= shownCheckIntervalMs || now < lastAskedMs)
    {
        lastAskedMs = now;
        askedWindow = window;
        viewable = NativeWindow::isViewable (peer);
    }
    if (cameIntoView)
        wholeFrameShown = false;
    return viewable;
}

bool ContentShownWithWindow::waitsForFirstFrame()
{
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return false;

    if (! isViewable (*peer))
    {
        holdWindowPaints (*peer);
        hideContent();
        wholeFrameShown = false;
        return false;
    }
    if (! wholeFrameShown)
        holdWindowPaints (*peer);
    return ! wholeFrameShown;
}

void ContentShownWithWindow::showFirstFrame()
{
    wholeFrameShown = true;
    releaseWindowPaints();
    content.setVisible (true);
    if (gate != nullptr)
        gate->setContentHidden (false);
    PolledView::pollAllIn (content);
}

void ContentShownWithWindow::paintFirstFrameNow()
{
    if (auto* peer = editor.getPeer())
        NativeWindow::paintNow (*peer);
}
} // namespace vandrelith
