/*
 * Asks for a native background only when the peer, its window handle or the colour differs from
 * the last call, but flushes each time the editor has a peer.
 */
#include "gui/shell/WindowBackground.h"

#include "gui/shell/NativeWindow.h"

namespace vandrelith
{
void WindowBackground::apply (juce::Component& editor, juce::Colour newColour)
{
    auto* newPeer = editor.getPeer();
    if (newPeer == nullptr)
        return;

    auto* newWindow = newPeer->getNativeHandle();
    if (newPeer != peer || newWindow != window || newColour != colour)
    {
        NativeWindow::setBackground (*newPeer, newColour);
        peer = newPeer;
        window = newWindow;
        colour = newColour;
    }
    NativeWindow::flush();
}
} // namespace vandrelith
