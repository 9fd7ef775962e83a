#include "gui/shell/ContentShownWithWindow.h"

#include "gui/shell/NativeWindow.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/PaintTurns.h"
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
    // notices a host hiding it; a hidden one at every refresh, so that it draws whole once it shows.
    const auto now = UiClock::nowMs();
    if (content.isVisible() && now - lastAskedMs < shownCheckIntervalMs && now >= lastAskedMs)
        return;

    lastAskedMs = now;
    const auto shown = NativeWindow::isViewable (*peer);
    if (shown == content.isVisible())
        return;

    content.setVisible (shown);
    if (! shown)
        return;

    // The first frame shows the whole editor as it is now, whatever turns the open editors take.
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
