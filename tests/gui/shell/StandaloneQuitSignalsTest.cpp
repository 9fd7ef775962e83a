#include "gui/shell/StandaloneQuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>
#include <string>

using vandrelith::StandaloneQuitSignals;

namespace
{
constexpr int quitSignals[] = { SIGINT, SIGTERM, SIGHUP };

const char* nameOf (int signalNumber)
{
    return signalNumber == SIGINT ? "SIGINT" : signalNumber == SIGTERM ? "SIGTERM" : "SIGHUP";
}

/** Puts the process's own handlers of the quit signals back when the test ends: the quit signals
    keep theirs for the rest of the process, which would leave this test program deaf to Ctrl+C. */
struct QuitSignalHandlersPutBack
{
    struct sigaction before[std::size (quitSignals)] {};

    QuitSignalHandlersPutBack()
    {
        for (size_t i = 0; i < std::size (quitSignals); ++i)
            ::sigaction (quitSignals[i], nullptr, &before[i]);
        // A run under nohup would leave SIGHUP ignored, which the quit signals then leave as it is.
        ::signal (SIGHUP, SIG_DFL);
    }

    ~QuitSignalHandlersPutBack()
    {
        for (size_t i = 0; i < std::size (quitSignals); ++i)
            ::sigaction (quitSignals[i], &before[i], nullptr);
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
    QuitSignalHandlersPutBack putBack;
    for (const auto first : quitSignals)
    {
        SCOPED_TRACE (std::string (nameOf (first)) + " first");
        WindowThatCountsCloses window;
        StandaloneQuitSignals quitting (window);

        // Handled by the message loop, not in the handler.
        std::raise (first);
        EXPECT_EQ (window.closes, 0);
        handleEventsPendingNow();
        EXPECT_EQ (window.closes, 1);
        EXPECT_TRUE (window.closedOnTheMessageThread);

        // While the application quits, more signals of any kind leave it to finish (this process is
        // still here).
        for (const auto later : quitSignals)
            std::raise (later);
        std::raise (first);
        handleEventsPendingNow();
        EXPECT_EQ (window.closes, 1);
    }
}
