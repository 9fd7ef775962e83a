#include "gui/shell/StandaloneQuitSignals.h"

#include "gui/shell/NativeWindow.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vandrelith
{
namespace
{
// Set once, before the handlers are installed; the handlers read it on whichever thread a signal
// lands on.
std::atomic<int> quitSignalPipeWriteEnd { -1 };
static_assert (std::atomic<int>::is_always_lock_free, "read in a signal handler");
int quitSignalPipeReadEnd = -1;

// Message thread only.
StandaloneQuitSignals* listeningForQuitSignals = nullptr;

void writeQuitSignalToPipe (int signalNumber)
{
    // Nothing but what is async-signal-safe; the interrupted code keeps its errno. A full pipe
    // already holds a request.
    const auto savedErrno = errno;
    const auto byte = static_cast<unsigned char> (signalNumber);
    [[maybe_unused]] const auto written = ::write (quitSignalPipeWriteEnd.load (std::memory_order_relaxed), &byte, 1);
    errno = savedErrno;
}

bool installQuitSignalHandlers()
{
    if (quitSignalPipeReadEnd >= 0)
        return true;

    int ends[2] = { -1, -1 };
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    quitSignalPipeReadEnd = ends[0];
    quitSignalPipeWriteEnd.store (ends[1], std::memory_order_relaxed);

    // These replace the framework's SIGINT handler, whose quit skips the close button's store, and
    // the defaults of SIGTERM and SIGHUP (the terminal closed), which end the process at once. The
    // threads they interrupt go on with the calls they were in. A SIGHUP ignored from the start
    // (nohup) stays ignored: the application was asked to outlive its terminal.
    struct sigaction action {};
    action.sa_handler = writeQuitSignalToPipe;
    ::sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const auto signalNumber : { SIGINT, SIGTERM, SIGHUP })
    {
        struct sigaction current {};
        if (signalNumber == SIGHUP && ::sigaction (SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN)
            continue;
        ::sigaction (signalNumber, &action, nullptr);
    }
    return true;
}
} // namespace

StandaloneQuitSignals::StandaloneQuitSignals (juce::Component& applicationWindow) : window (&applicationWindow)
{
    JUCE_ASSERT_MESSAGE_THREAD
    NativeWindow::takeCloseRequests();
    jassert (listeningForQuitSignals == nullptr);
    if (listeningForQuitSignals != nullptr || ! installQuitSignalHandlers())
        return;

    listeningForQuitSignals = this;
    // Signals that came while no window listened are read at once.
    juce::LinuxEventLoop::registerFdCallback (quitSignalPipeReadEnd, signalArrived);
}

StandaloneQuitSignals::~StandaloneQuitSignals()
{
    if (listeningForQuitSignals != this)
        return;

    juce::LinuxEventLoop::unregisterFdCallback (quitSignalPipeReadEnd);
    listeningForQuitSignals = nullptr;
}

void StandaloneQuitSignals::signalArrived (int pipeReadEnd)
{
    unsigned char signals[64];
    while (::read (pipeReadEnd, signals, sizeof (signals)) > 0)
    {
    }

    // The event loop may call a callback it took before this one was unregistered.
    auto* listener = listeningForQuitSignals;
    if (listener == nullptr || listener->window == nullptr || std::exchange (listener->closing, true))
        return;

    listener->window->userTriedToCloseWindow();
}
} // namespace vandrelith
