/*
 * Supplies the editor's time and one-shot delays, either from the system or from the one installed
 * manual clock, and runs that clock's event loop. A file-level pointer, set by the clock's
 * constructor and cleared by its destructor, decides at each call which source answers. Advancing
 * picks the earliest due one-shot or client, moves the time to it, fires it and drains the message
 * queue, until nothing more is due by the target. One-shots are owned by the clock and dropped
 * with it; clients are borrowed pointers and must be removed before they die.
 */
#include "gui/toolkit/UiClock.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <limits>

namespace juce
{
// One step of the framework's own dispatch loop (juce_events); true when it ran a message.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace vandrelith
{
namespace
{
    ManualUiClock* installedClock = nullptr;
}

class ManualUiClock::OneShot
{
public:
    OneShot (double dueAt, std::function<void()> fn) : due (dueAt), callback (std::move (fn)) {}

    double due;
    std::function<void()> callback;
};

double UiClock::nowMs()
{
    if (installedClock != nullptr)
        return installedClock->nowMs();

    return juce::Time::getMillisecondCounterHiRes();
}

void UiClock::callAfterDelay (int milliseconds, std::function<void()> callback)
{
    if (installedClock != nullptr)
        installedClock->scheduleOneShot (milliseconds, std::move (callback));
    else
        juce::Timer::callAfterDelay (milliseconds, std::move (callback));
}

ManualUiClock::ManualUiClock (double startMs) : now (startMs)
{
    jassert (installedClock == nullptr); // one manual clock at a time
    installedClock = this;
}

ManualUiClock::~ManualUiClock()
{
    // Clients may remove themselves from the list while being told.
    while (! clients.empty())
    {
        // Popped before it is told, so the list shrinks each round even when the client does not
        // remove itself.
        auto* client = clients.back();
        clients.pop_back();
        client->clockDestroyed();
    }

    if (installedClock == this)
        installedClock = nullptr;
}

ManualUiClock* ManualUiClock::current() noexcept
{
    return installedClock;
}

void ManualUiClock::addClient (Client& client)
{
    if (std::find (clients.begin(), clients.end(), &client) == clients.end())
        clients.push_back (&client);
}

void ManualUiClock::removeClient (Client& client)
{
    clients.erase (std::remove (clients.begin(), clients.end(), &client), clients.end());
}

void ManualUiClock::scheduleOneShot (int milliseconds, std::function<void()> callback)
{
    oneShots.push_back (std::make_unique<OneShot> (now + std::max (0, milliseconds), std::move (callback)));
}

// The limit is inclusive, and among equal times the client added first wins: with limit 100 and
// clients due at 100, 100 and 80, the first is taken, the second passed over and the third
// returned.
ManualUiClock::Client* ManualUiClock::nextClientDueBy (double limitMs) const
{
    Client* earliest = nullptr;
    auto earliestDue = limitMs;

    for (auto* client : clients)
    {
        const auto due = client->nextDueMs();
        if (due < earliestDue || (earliest == nullptr && due <= earliestDue))
        {
            earliest = client;
            earliestDue = due;
        }
    }

    return earliest;
}

void ManualUiClock::advance (double milliseconds)
{
    const auto target = now + std::max (0.0, milliseconds);
    dispatchPendingMessages();

    for (;;)
    {
        // The earliest one-shot call and the earliest client; ties go to the one-shot call, which was
        // scheduled earlier than anything a client could schedule while firing.
        auto shot = std::min_element (oneShots.begin(), oneShots.end(),
                                      [] (const auto& a, const auto& b) { return a->due < b->due; });
        const auto shotDue = shot != oneShots.end() ? (*shot)->due : std::numeric_limits<double>::infinity();
        auto* client = nextClientDueBy (std::min (target, shotDue));
        const auto clientDue = client != nullptr ? client->nextDueMs() : std::numeric_limits<double>::infinity();

        if (shotDue <= target && shotDue <= clientDue)
        {
            // Something overdue fires at the current time; the clock never steps back to its due
            // time.
            now = std::max (now, shotDue);
            // Moved out and erased before the call, because the callback may schedule another
            // one-shot, which can reallocate the vector and invalidate the iterator.
            auto callback = std::move ((*shot)->callback);
            oneShots.erase (shot);
            if (callback)
                callback();
        }
        else if (client != nullptr)
        {
            now = std::max (now, clientDue);
            // The client must move its due time on while firing, or this loop would pick it
            // forever. A 30 ms timer started at 0 fires at 30, 60 and 90 during advance (100).
            client->fire (now);
        }
        else
        {
            break;
        }

        dispatchPendingMessages();
    }

    now = target;
}

void ManualUiClock::dispatchPendingMessages()
{
    // Bounded, so a message that keeps posting itself cannot hang a test.
    for (int i = 0; i < 10000; ++i)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
}
} // namespace vandrelith
