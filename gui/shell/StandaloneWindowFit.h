#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vandrelith
{
/** Keeps the stand-alone application's window around the editor in it, as a plug-in host keeps its
    window: the window manager sees the window's smallest and largest size, a size it imposes that
    the editor cannot take is taken back at once, and the window never repaints an area beyond its
    largest size (at a huge size the framework would draw a frame of that size, or crash). The editor
    builds it once it sits in the application's window; it leaves the window as it found it. Message
    thread only. */
class StandaloneWindowFit final : private juce::ComponentListener
{
public:
    /** The editor's smallest and largest size; the editor must stay inside the window while this lives. */
    StandaloneWindowFit (juce::ResizableWindow& window, juce::Component& editor, juce::Point<int> smallestEditor,
                         juce::Point<int> largestEditor);
    ~StandaloneWindowFit() override;

    /** Whether this keeps that window. */
    bool fits (const juce::Component* otherWindow) const noexcept { return otherWindow == window.getComponent(); }

    /** The window size that holds the editor at a size where it sits now (beside the framework's note
        above it, say). */
    juce::Point<int> windowSizeFor (juce::Point<int> editorSize) const;

    /** Whether the editor keeps its size instead of taking the one the window's content now offers
        it: the window's size, which the display reported, only repeats a size the editor has already
        answered. A busy window manager that has not yet applied the window's answer reports the size
        it applied before once more; taken as new, that repeat would look like a drag of the one edge
        that differs from the answer, and the editor would follow it. Any other size reported is
        remembered as answered; the display cannot say whether it showed the answer in between, so a
        later request of exactly that size (one the editor does not take as it is) also leaves the
        editor as it is. Asked with each size the editor is offered. */
    bool keepsEditorSize (juce::Point<int> offeredEditorSize);

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentParentHierarchyChanged (juce::Component&) override;
    void componentVisibilityChanged (juce::Component&) override;

    void fitWindowToEditor();
    void publishSizeLimits();

    juce::Component::SafePointer<juce::ResizableWindow> window;
    juce::Component& editor;
    const juce::Point<int> smallestEditor, largestEditor;
    juce::CachedComponentImage* gate = nullptr; // owned by the window
    // The window size the display last reported that did not hold the editor as it was then.
    std::optional<juce::Point<int>> answered;
    // The framework rewrites the size hints whenever it sets the window's bounds, which it also does
    // unseen (at the window's first paint): they are checked at every display refresh.
    juce::VBlankAttachment refresh;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindowFit)
};
} // namespace vandrelith
