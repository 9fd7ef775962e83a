#pragma once

#include "gui/toolkit/PaintTurns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Shows the editor's content only while its window is on screen, so that the first frame after
    the window comes on screen (a new window, or one shown again) draws all of it, as it is then. A
    host may idle the editor before it shows the window it opened it in (or hide and show it again):
    what is drawn meanwhile goes nowhere but costs as much. The editor's turns ask, as each frame
    starts, whether its window waits for its first frame: while the window is off screen the content
    is hidden (its repaints cost nothing); once it is on screen, its first frame waits for a turn
    like any paint, and on that turn the content shows, its views come up to date and it paints at
    once. The display tells when the window comes into view (also again, or uncovered: what it
    showed is lost, and a whole frame follows); a shown window is asked a few times a second whether
    it still is. In a host's window the framework's own paints of the window
    wait until its first frame (a new window's first paint makes its image and asks the display about
    it). Message thread only. */
class ContentShownWithWindow final : private PaintTurns::Window
{
public:
    /** `content` is a child of `editor`, which its host puts into a window; the editor's gate, when it
        has one, takes its first frames from here. */
    ContentShownWithWindow (juce::Component& editor, juce::Component& content);
    ~ContentShownWithWindow() override;

    /** The editor will go into a host's window: its content is hidden until that window's first
        frame, and the framework's paints of the window wait until then. */
    void hideUntilFirstFrame();

    /** Takes the editor's gate, once the editor has installed it. */
    void attachToGate();

    static constexpr double shownCheckIntervalMs = 100.0;

private:
    bool waitsForFirstFrame() override;
    void showFirstFrame() override;
    void paintFirstFrameNow() override;

    bool isViewable (juce::ComponentPeer&);
    void hideContent();
    void holdWindowPaints (juce::ComponentPeer&);
    void releaseWindowPaints();
    void watch (unsigned long window);

    juce::Component& editor;
    juce::Component& content;
    juce::VBlankAttachment refresh; // holds the framework's paints before its first, at the window's first refresh
    PaintTurns::Gate* gate = nullptr;
    double lastAskedMs = -1.0e9;
    bool viewable = false;               // when last asked
    bool wholeFrameShown = false;        // since the window last came on screen
    bool holdsPaintsUntilShown = false;  // in a host's window
    unsigned long heldWindow = 0;        // whose paints wait for its first frame, or 0
    unsigned long watchedWindow = 0;     // whose coming on screen the display tells, or 0
    unsigned long askedWindow = 0;       // the window asked about last

    JUCE_DECLARE_NON_COPYABLE (ContentShownWithWindow)
};
} // namespace vandrelith
