#pragma once

#include <memory>
#include <string>
#include <sys/types.h>

class LaggingWindowManager;

/** A virtual X display of a test's own (Xvfb on a free display number), optionally with a window
    manager on it: what happens to a window there touches no other test's display. Ends both when
    destroyed. Throws when the display does not start. */
class PrivateXServer
{
public:
    /** openbox, or one of the test's own that lags as a busy one does (LaggingWindowManager). */
    enum class WindowManager { none, openbox, lagging };

    explicit PrivateXServer (WindowManager windowManager, int screenWidth = 2560, int screenHeight = 1600);
    ~PrivateXServer();

    PrivateXServer (const PrivateXServer&) = delete;
    PrivateXServer& operator= (const PrivateXServer&) = delete;

    /** The display's name for DISPLAY, ":N". */
    const std::string& name() const noexcept { return displayName; }

    /** The test's own window manager, when the display has it. */
    LaggingWindowManager* laggingWindowManager() const noexcept { return lagging.get(); }

    /** Whether the window manager is installed on this machine (it is a package of its own). */
    static bool installed (WindowManager windowManager);

private:
    std::string displayName;
    pid_t server = -1, manager = -1;
    std::unique_ptr<LaggingWindowManager> lagging;
};
