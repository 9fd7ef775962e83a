#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Shows the editor's content only while its window is on screen, so that the first frame after
    the window comes on screen draws all of it. A host may idle the editor before it shows the window
    it opened it in (or hide and show it again): what is drawn meanwhile goes nowhere, except the
    framework's last drawing requests, which reach the window once it shows; and the framework
    repaints the exposed window only after the live views have drawn their next frame into it. Either
    showed the live views alone on black. At every display refresh, before the window paints, this
    checks whether the window is on screen (a shown one every shownCheckIntervalMs): while it is not,
    the content is hidden (its repaints are dropped); once it is (at the editor's first refresh too),
    the editor's views come up to date and the content shows and is repainted whole in that same
    frame. Message thread only. */
class ContentShownWithWindow
{
public:
    /** `content` is a child of `editor`, which its host puts into a window. */
    ContentShownWithWindow (juce::Component& editor, juce::Component& content);
    ~ContentShownWithWindow();

    /** The editor will go into a host's window: its content is hidden until that window's first
        frame (the framework paints a new window whole as it makes it, before it shows), and the
        framework's paints of the window wait until it shows (a new window's first paint makes its
        image and asks the display about it: windows opening together do that one at a time). */
    void hideUntilFirstFrame();

    static constexpr double shownCheckIntervalMs = 100.0;

private:
    void displayRefreshed();
    void hideContent();
    void holdWindowPaints (juce::ComponentPeer&);
    void releaseWindowPaints();

    juce::Component& editor;
    juce::Component& content;
    juce::VBlankAttachment refresh;
    double lastAskedMs = -1.0e9;
    bool viewable = false;        // when last asked
    bool wholeFrameShown = false; // since the window last came on screen
    bool refreshedWhileViewable = false; // a refresh found it on screen, and its display's request to paint it came
    bool holdsPaintsUntilShown = false;  // in a host's window
    unsigned long heldWindow = 0;        // whose paints wait for its first frame, or 0

    JUCE_DECLARE_NON_COPYABLE (ContentShownWithWindow)
};
} // namespace vandrelith
