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
void HostIdleCall::run()
{
    auto& budget = IdleCallBudget::shared();
    const IdleCallBudget::IdleCall call (budget);

    NativeWindow::handleWaitingEvents();
    FrameUpdates::shared().idleCallFrame();
    while (juce::dispatchNextMessageOnSystemQueue (true) && ! budget.isSpent())
    {
    }
}
} // namespace vandrelith
