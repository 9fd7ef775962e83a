#include "gui/shell/ContentShownWithWindow.h"

#include "gui/shell/NativeWindow.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/PaintTurns.h"
#include "gui/toolkit/PolledView.h"
#include "gui/toolkit/IdleCallBudget.h"
#include "gui/toolkit/UiClock.h"

namespace vandrelith
{
ContentShownWithWindow::ContentShownWithWindow (juce::Component& editorInWindow, juce::Component& editorContent)
    : editor (editorInWindow), content (editorContent), refresh (&editorInWindow, [this] { displayRefreshed(); })
{
}

ContentShownWithWindow::~ContentShownWithWindow() { releaseWindowPaints(); }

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

void ContentShownWithWindow::hideContent()
{
    content.setVisible (false);
    if (auto* gate = PaintTurns::gateOf (editor))
        gate->setContentHidden (true);
}

void ContentShownWithWindow::hideUntilFirstFrame()
{
    holdsPaintsUntilShown = true;
    if (! wholeFrameShown)
        hideContent();
}

void ContentShownWithWindow::displayRefreshed()
{
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return;

    // Asking the X server is a round trip: a window on screen is asked a few times a second, which
    // still notices a host hiding it (also while it waits for its first frame's turn); one that is
    // not at every refresh, so that it shows as soon as it comes on screen.
    const auto now = UiClock::nowMs();
    if (viewable && now - lastAskedMs < shownCheckIntervalMs && now >= lastAskedMs)
    {
        if (wholeFrameShown)
            return;
    }
    else
    {
        lastAskedMs = now;
        viewable = NativeWindow::isViewable (*peer);
    }

    if (! viewable)
    {
        holdWindowPaints (*peer);
        hideContent();
        wholeFrameShown = false;
        refreshedWhileViewable = false;
        if (auto* gate = PaintTurns::gateOf (editor))
            gate->firstFrameNotWanted();
        return;
    }
    if (wholeFrameShown)
        return;

    // A host's window that has just come on screen first gets what the framework paints of it (it
    // makes the window's image and asks the display about it), the content still hidden: one such
    // first refresh a stretch, and none once the stretch is spent, so that windows opening together
    // do this one at a time. The first frame follows at a later refresh.
    if (! refreshedWhileViewable)
        holdWindowPaints (*peer);
    if (heldWindow != 0)
    {
        auto& budget = IdleCallBudget::shared();
        if (! budget.mayPaintWhole() || budget.isSpent())
            return;
        budget.wholePaintTaken();
        releaseWindowPaints();
        refreshedWhileViewable = true;
        return;
    }

    // The display asks a window that has just come on screen to paint all of itself: the first frame
    // waits a refresh, so that this comes into the same paint instead of a second whole one.
    if (! std::exchange (refreshedWhileViewable, true))
        return;

    // The first frame on screen shows the whole editor as it is now: also a window that was on
    // screen before the editor opened in it, whose first paint would otherwise show views still
    // waiting for a frame to bring them up to date. Beside other editors it waits for a turn of its
    // own, showing nothing of the editor until then: the first frames of windows opening together
    // come one or a few at a time.
    auto* gate = PaintTurns::gateOf (editor);
    if (gate != nullptr && ! gate->mayShowFirstFrame())
    {
        hideContent();
        return;
    }

    wholeFrameShown = true;
    content.setVisible (true);
    if (gate != nullptr)
        gate->setContentHidden (false);
    PolledView::pollAllIn (content);
    if (gate != nullptr)
    {
        FrameUpdates::shared().updateViewsIn (*gate);
        gate->paintWholeNow();
    }
    else
        editor.repaint();
}
} // namespace vandrelith
