#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace vandrelith
{
/** The editor's time. Normally the system's high-resolution millisecond counter; while a
    ManualUiClock exists, its time instead. The editor's timers (UiTimer), one-shot calls and
    animations all read this clock, so tests and the snapshot tool can drive every moving part of a
    view by hand, without waiting and without a display. Message thread only. */
struct UiClock
{
    static double nowMs();

    /** Calls the function once on the message thread after the delay (by the manual clock's time
        while one exists). */
    static void callAfterDelay (int milliseconds, std::function<void()> callback);
};

/** A clock that stands still until advanced. Install one before building the views it should drive
    (timers started and animations begun before it existed keep the system's time); at most one
    exists at a time. Advancing fires every timer, one-shot call and animation frame that falls due,
    in time order, and runs the messages they post in between. */
class ManualUiClock
{
public:
    /** Something the clock fires when its time comes: timers and animation updaters. */
    class Client
    {
    public:
        virtual ~Client() = default;

        /** When the client next wants to fire; infinity while it has nothing to do. */
        virtual double nextDueMs() const = 0;

        virtual void fire (double nowMs) = 0;

        /** The clock is going away: the client stops using it (a timer stops). */
        virtual void clockDestroyed() = 0;
    };

    explicit ManualUiClock (double startMs = 0.0);
    ~ManualUiClock();

    /** The clock that exists now, or null. */
    static ManualUiClock* current() noexcept;

    double nowMs() const noexcept { return now; }

    /** Moves time forward by the given milliseconds, firing what falls due on the way. */
    void advance (double milliseconds);

    void addClient (Client&);
    void removeClient (Client&);

    /** Runs the messages waiting on the message queue (posted calls, asynchronous updates). */
    static void dispatchPendingMessages();

    static constexpr double frameMs = 1000.0 / 60.0;

private:
    class OneShot;
    void scheduleOneShot (int milliseconds, std::function<void()> callback);
    Client* nextClientDueBy (double limitMs) const;

    double now;
    std::vector<Client*> clients;
    std::vector<std::unique_ptr<OneShot>> oneShots;

    friend struct UiClock;
};
} // namespace vandrelith
