#include "gui/shell/ContentShownWithWindow.h"

#include "gui/shell/NativeWindow.h"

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

    // The framework leaves what it asked of the display (the last frame, a new size of the window)
    // in its buffer until it next reads events, which a host's idle calls may not give it for long.
    NativeWindow::flush();

    const auto shown = NativeWindow::isViewable (*peer);
    if (shown == content.isVisible())
        return;

    content.setVisible (shown);
    if (shown)
        peer->getComponent().repaint();
}
} // namespace vandrelith
