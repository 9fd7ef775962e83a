#include "gui/toolkit/UiTimer.h"

#include "gui/toolkit/IdleCallBudget.h"

namespace vandrelith
{
UiTimer::UiTimer() = default;

UiTimer::~UiTimer()
{
    stopTimer();
}

void UiTimer::startTimer (int intervalMilliseconds)
{
    stopTimer();
    interval = std::max (1, intervalMilliseconds);

    if (auto* clock = ManualUiClock::current())
    {
        manualTimer.clock = clock;
        manualTimer.due = clock->nowMs() + interval;
        clock->addClient (manualTimer);
    }
    else
    {
        systemTimer.startTimer (interval);
    }
}

void UiTimer::startTimerHz (int timerFrequencyHz)
{
    if (timerFrequencyHz > 0)
        startTimer (1000 / timerFrequencyHz);
    else
        stopTimer();
}

void UiTimer::stopTimer()
{
    interval = 0;
    systemTimer.stopTimer();

    if (manualTimer.clock != nullptr)
    {
        manualTimer.clock->removeClient (manualTimer);
        manualTimer.clock = nullptr;
    }
}

void UiTimer::SystemTimer::timerCallback()
{
    // The framework calls every due timer in one message: once the host's idle call has spent its
    // budget, the views' polls and animations wait for their next tick, so that the call can end.
    if (! IdleCallBudget::shared().isSpent())
        owner.timerCallback();
}

void UiTimer::ManualTimer::fire (double nowMs)
{
    // The next due time first: the callback may stop or restart the timer, or delete its owner.
    due = nowMs + owner.interval;
    owner.timerCallback();
}

void UiTimer::ManualTimer::clockDestroyed()
{
    clock = nullptr;
    owner.interval = 0;
}
} // namespace vandrelith
