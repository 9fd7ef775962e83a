#include "gui/shell/ContentShownWithWindow.h"

#include "gui/shell/NativeWindow.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/PaintTurns.h"
#include "gui/toolkit/PolledView.h"
#include "gui/toolkit/UiClock.h"

namespace vandrelith
{
ContentShownWithWindow::ContentShownWithWindow (juce::Component& editorInWindow, juce::Component& editorContent)
    : editor (editorInWindow), content (editorContent), refresh (&editorInWindow, [this] { displayRefreshed(); })
{
}

void ContentShownWithWindow::displayRefreshed()
{
    auto* peer = editor.getPeer();
    if (peer == nullptr)
        return;

    // Asking the X server is a round trip: a shown window is asked a few times a second, which still
    // notices a host hiding it; one that has not shown its whole editor yet at every refresh.
    const auto now = UiClock::nowMs();
    if (wholeFrameShown && now - lastAskedMs < shownCheckIntervalMs && now >= lastAskedMs)
        return;

    lastAskedMs = now;
    if (! NativeWindow::isViewable (*peer))
    {
        content.setVisible (false);
        wholeFrameShown = false;
        return;
    }
    if (wholeFrameShown)
        return;

    // The first frame on screen shows the whole editor as it is now, whatever turns the open editors
    // take: also a window that was on screen before the editor opened in it, whose first paint would
    // otherwise show views still waiting for a frame to bring them up to date.
    wholeFrameShown = true;
    content.setVisible (true);
    PolledView::pollAllIn (content);
    auto& shownEditor = peer->getComponent();
    if (auto* gate = PaintTurns::gateOf (shownEditor))
    {
        FrameUpdates::shared().updateViewsIn (*gate);
        gate->paintWholeNow();
    }
    else
        shownEditor.repaint();
}
} // namespace vandrelith
