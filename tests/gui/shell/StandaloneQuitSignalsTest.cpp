#include "gui/shell/StandaloneQuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>

using vandrelith::StandaloneQuitSignals;

namespace
{
/** Puts the process's own handlers of both signals back when the test ends: the quit signals keep
    theirs for the rest of the process, which would leave this test program deaf to Ctrl+C. */
struct QuitSignalHandlersPutBack
{
    struct sigaction interrupt {}, terminate {};

    QuitSignalHandlersPutBack()
    {
        ::sigaction (SIGINT, nullptr, &interrupt);
        ::sigaction (SIGTERM, nullptr, &terminate);
    }

    ~QuitSignalHandlersPutBack()
    {
        ::sigaction (SIGINT, &interrupt, nullptr);
        ::sigaction (SIGTERM, &terminate, nullptr);
    }
};

/** The application's window as far as quitting goes: it counts the presses of its close button. */
struct WindowThatCountsCloses final : juce::DocumentWindow
{
    WindowThatCountsCloses() : juce::DocumentWindow ("quit", juce::Colours::grey, juce::DocumentWindow::closeButton, false) {}

    void closeButtonPressed() override
    {
        ++closes;
        closedOnTheMessageThread = juce::MessageManager::existsAndIsCurrentThread();
    }

    int closes = 0;
    bool closedOnTheMessageThread = false;
};

/** Runs the message loop until what is pending now has been handled: a signal raised before has
    reached its pipe, which the same round of the event loop reads. */
void handleEventsPendingNow()
{
    auto handled = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([handled] { *handled = true; });
    while (! *handled)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
}
} // namespace

TEST (StandaloneQuitSignals, theFirstSignalPressesTheCloseButtonOnTheMessageThreadAndLaterOnesEndNothing)
{
    struct Case
    {
        int first, later;
    };
    const Case cases[] = { { SIGINT, SIGTERM }, { SIGTERM, SIGINT } };

    QuitSignalHandlersPutBack putBack;
    for (const auto [first, later] : cases)
    {
        SCOPED_TRACE (first == SIGINT ? "SIGINT first" : "SIGTERM first");
        WindowThatCountsCloses window;
        StandaloneQuitSignals quitSignals (window);

        // Handled by the message loop, not in the handler.
        std::raise (first);
        EXPECT_EQ (window.closes, 0);
        handleEventsPendingNow();
        EXPECT_EQ (window.closes, 1);
        EXPECT_TRUE (window.closedOnTheMessageThread);

        // While the application quits, more signals leave it to finish (this process is still here).
        std::raise (later);
        std::raise (first);
        handleEventsPendingNow();
        EXPECT_EQ (window.closes, 1);
    }
}
