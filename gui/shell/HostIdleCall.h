#pragma once

namespace vandrelith
{
/** The work of one of the host's idle calls (effEditIdle) for every editor of the process, in its
    one order: first what the display sent since the last call (input, exposures), so that what the
    user did shows in this call's pictures; then the editors' frame, whose paint turns take every kind
    of picture work (a window's first frame, one shown again, a whole repaint, a small change) by one
    rule, the one waiting longest first, whatever it costs, and the others while the call's budget
    lasts (PaintTurns); then the messages due (timers, posted calls, the paints of the turns given),
    one round of them at least, more while the budget lasts (IdleCallBudget). Input and the turn
    waiting longest come in every call, however sparse or late, and what waits goes first in the
    next. Call on the host's thread as the framework's message thread. */
struct HostIdleCall
{
    static void run();
};
} // namespace vandrelith
