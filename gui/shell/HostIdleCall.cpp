#include "gui/shell/HostIdleCall.h"

#include "gui/shell/NativeWindow.h"
#include "gui/toolkit/FrameUpdates.h"
#include "gui/toolkit/IdleCallBudget.h"

namespace juce
{
// The framework's own: one round of the message thread's work (every message due and what the
// display sent), false when there was none.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace vandrelith
{
namespace
{
// The last call's budget was spent before its messages ran: they go first in the next. Message thread only.
bool messagesWaited = false;

/** Runs rounds of messages while the call's budget lasts; the first whatever is left, when asked.
    False when none ran. */
bool runMessages (IdleCallBudget& budget, bool atLeastOnce)
{
    if (! atLeastOnce && budget.isSpent())
        return false;
    while (juce::dispatchNextMessageOnSystemQueue (true) && ! budget.isSpent())
    {
    }
    return true;
}
} // namespace

void HostIdleCall::run()
{
    auto& budget = IdleCallBudget::shared();
    const IdleCallBudget::IdleCall call (budget);

    NativeWindow::handleWaitingEvents();
    if (messagesWaited)
    {
        // Their turn first: the frame that follows fits in what they leave, or waits.
        runMessages (budget, true);
        budget.overrunTaken();
        FrameUpdates::shared().idleCallFrame();
        messagesWaited = false;
        return;
    }

    FrameUpdates::shared().idleCallFrame();
    messagesWaited = ! runMessages (budget, false);
}
} // namespace vandrelith
