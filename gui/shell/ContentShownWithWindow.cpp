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

    const auto shown = NativeWindow::isViewable (*peer);
    if (shown == content.isVisible())
        return;

    content.setVisible (shown);
    if (shown)
        peer->getComponent().repaint();
}
} // namespace vandrelith
