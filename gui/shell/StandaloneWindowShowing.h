#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace vandrelith
{
/** Gives the stand-alone application's window the system's title bar, and has it show first at the
    size and place the application gives it before it shows.

    The framework builds a new native window for the title bar and brings it to the front, which
    maps it at the size and place it has then (its first 128 x 128 at the screen's corner, before the
    editor and the stored place are in it); a window manager that handles that late shows the
    application that geometry after the stored one was asked, and the editor would follow it. Here
    the window leaves the desktop for the change and comes back when it is first made visible, so
    the display sees one geometry before the window maps. A window manager then puts its frame where
    the window was asked to be, as it does with a window whose frame it has not drawn yet: once the
    frame's size is known, the window is moved by it to the place it was given. A window that shows
    already changes as the framework does it. Message thread only; the window must outlive this. */
class StandaloneWindowShowing final : private juce::ComponentListener, private juce::AsyncUpdater
{
public:
    explicit StandaloneWindowShowing (juce::TopLevelWindow& window);
    /** A window that has not shown yet goes back on the desktop as the framework left it. */
    ~StandaloneWindowShowing() override;

    // Checks (display refreshes and moves) of the window's place once it is on screen, before it is
    // taken as placed where it was asked to be (no window manager, or one without frames).
    static constexpr int placingRefreshes = 60;
    // Checks while the window sits in a window manager's frame whose size the manager has not said
    // yet (a busy one says it late): half a minute at 60 Hz, after which one that never says it
    // leaves the window where it put it.
    static constexpr int framingRefreshes = 1800;

private:
    void componentVisibilityChanged (juce::Component&) override;
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void handleAsyncUpdate() override;

    void checkPlace();
    bool isInAFrame (juce::ComponentPeer& peer);
    void stopChecking();

    juce::TopLevelWindow& window;
    bool waitingToShow = false, checking = false, mapped = false;
    juce::Point<int> shownAt;
    std::optional<juce::VBlankAttachment> refresh;
    int refreshesChecked = 0;
    std::optional<bool> inAFrame; // asked once the window has been on screen for a while

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindowShowing)
};
} // namespace vandrelith
