#pragma once

#include "gui/toolkit/UiClock.h"

#include <juce_events/juce_events.h>

namespace vandrelith
{
/** The editor's periodic timer, with the calls of juce::Timer. It runs on the framework's timer
    thread, or, when a ManualUiClock exists at the time it is started, on that clock, so tests and
    the snapshot tool drive it by hand. A tick that comes once the message thread's stretch has spent
    its budget (IdleCallBudget) waits for the timer's next. Message thread only. */
class UiTimer
{
public:
    virtual ~UiTimer();

    virtual void timerCallback() = 0;

    /** Starts (or restarts) the countdown; the first call comes one interval from now. */
    void startTimer (int intervalMilliseconds);

    /** Starts at the given rate; 0 or less stops the timer. */
    void startTimerHz (int timerFrequencyHz);

    void stopTimer();

    bool isTimerRunning() const noexcept { return interval > 0; }
    int getTimerInterval() const noexcept { return interval; }

protected:
    UiTimer();

private:
    class SystemTimer : public juce::Timer
    {
    public:
        explicit SystemTimer (UiTimer& t) : owner (t) {}
        void timerCallback() override;

    private:
        UiTimer& owner;
    };

    class ManualTimer : public ManualUiClock::Client
    {
    public:
        explicit ManualTimer (UiTimer& t) : owner (t) {}
        double nextDueMs() const override { return due; }
        void fire (double nowMs) override;
        void clockDestroyed() override;

        UiTimer& owner;
        ManualUiClock* clock = nullptr;
        double due = 0.0;
    };

    SystemTimer systemTimer { *this };
    ManualTimer manualTimer { *this };
    int interval = 0;

    JUCE_DECLARE_NON_COPYABLE (UiTimer)
};
} // namespace vandrelith
