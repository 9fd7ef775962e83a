#include "gui/shell/StandaloneWindowFit.h"

#include "gui/shell/OversizeRepaintGate.h"
#include "gui/shell/NativeWindow.h"

namespace vandrelith
{
StandaloneWindowFit::StandaloneWindowFit (juce::ResizableWindow& windowToFit, juce::Component& editorInWindow,
                                          juce::Point<int> smallest, juce::Point<int> largest)
    : window (&windowToFit), editor (editorInWindow), smallestEditor (smallest), largestEditor (largest),
      refresh (&windowToFit, [this] { publishSizeLimits(); })
{
    if (windowToFit.getCachedComponentImage() == nullptr)
    {
        gate = new OversizeRepaintGate (windowToFit, [this]() -> std::optional<juce::Rectangle<int>>
        {
            const auto size = windowSizeFor (largestEditor);
            return juce::Rectangle<int> (size.x, size.y);
        });
        windowToFit.setCachedComponentImage (gate);
    }

    windowToFit.addComponentListener (this);
    publishSizeLimits();
}

StandaloneWindowFit::~StandaloneWindowFit()
{
    if (window == nullptr)
        return;

    window->removeComponentListener (this);
    if (gate != nullptr && window->getCachedComponentImage() == gate)
        window->setCachedComponentImage (nullptr);
}

juce::Point<int> StandaloneWindowFit::windowSizeFor (juce::Point<int> editorSize) const
{
    if (window == nullptr)
        return editorSize;

    // The editor sits at the top left of the window's content (below the framework's note when it
    // shows); only the window's own border lies right of it and below it.
    const auto area = window->getLocalArea (&editor, juce::Rectangle<int> (editorSize.x, editorSize.y));
    const auto border = window->getContentComponentBorder();
    return { area.getRight() + border.getRight(), area.getBottom() + border.getBottom() };
}

bool StandaloneWindowFit::keepsEditorSize (juce::Point<int> offeredEditorSize)
{
    if (window == nullptr)
        return false;

    // Only an offer of the window's whole content at its present size comes from the display; the
    // window at the editor's own size is the window's answer (or nothing new) coming back.
    const juce::Point<int> reported (window->getWidth(), window->getHeight());
    if (windowSizeFor (offeredEditorSize) != reported || windowSizeFor ({ editor.getWidth(), editor.getHeight() }) == reported)
        return false;

    if (answered == reported)
        return true;

    answered = reported;
    return false;
}

void StandaloneWindowFit::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    if (wasResized)
        fitWindowToEditor();
    publishSizeLimits();
}

void StandaloneWindowFit::componentParentHierarchyChanged (juce::Component&) { publishSizeLimits(); }

void StandaloneWindowFit::componentVisibilityChanged (juce::Component&) { publishSizeLimits(); }

void StandaloneWindowFit::fitWindowToEditor()
{
    // By now the window has laid its content out at the imposed size and the editor has taken the
    // size nearest to it that it allows; when that did not change the editor, nothing else brings
    // the window back around it.
    if (window == nullptr || window->isMinimised())
        return;

    const auto fitting = windowSizeFor ({ editor.getWidth(), editor.getHeight() });

    if (fitting == juce::Point<int> (window->getWidth(), window->getHeight()))
        return;

    // The native window first: the component scales its repaints by the native window's size over
    // its own, so shrinking the component first would have it repaint the imposed size.
    if (auto* peer = window->getPeer(); peer != nullptr && &peer->getComponent() == window.getComponent())
    {
        const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
        peer->setBounds (peer->getBounds().withSize (juce::roundToInt ((float) fitting.x * scale),
                                                     juce::roundToInt ((float) fitting.y * scale)), false);
    }
    if (window != nullptr)
        window->setSize (fitting.x, fitting.y);
    NativeWindow::flush(); // the window manager or the display takes the size now, not at the next event
}

void StandaloneWindowFit::publishSizeLimits()
{
    // The hints also carry the window's place and size, which a window manager takes when it maps
    // the window: written before the window is shown, they could hold the size it had before it was
    // laid out (the framework's first 128 x 128) and outlast the framework's later ones, which come
    // over another connection. From the moment it shows, they hold its size at that moment.
    if (window == nullptr || ! window->isVisible())
        return;

    if (auto* peer = window->getPeer(); peer != nullptr && &peer->getComponent() == window.getComponent())
        NativeWindow::keepSizeLimits (*peer, windowSizeFor (smallestEditor), windowSizeFor (largestEditor));
}
} // namespace vandrelith
