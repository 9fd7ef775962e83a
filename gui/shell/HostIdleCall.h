#pragma once

namespace vandrelith
{
/** The work of one of the host's idle calls (effEditIdle) for every editor of the process, in its
    one order and by one rule: the first in order goes first, whatever it costs, and the rest while
    the call's budget lasts (IdleCallBudget). First what the display sent since the last call (input,
    exposures), so that what the user did shows in this call's pictures. Then the editors' frame,
    whose paint turns take every kind of picture work (a window's first frame, one shown again, a
    whole repaint, a small change) in one order (PaintTurns), and the messages due (timers, posted
    calls, the paints of the turns given): the frame first, its first turn given whatever it
    costs; but when the last call's budget was spent before its
    messages ran, they go first and the frame fits in what they leave. So each call brings input and
    one of the two, each comes at least every other call, however sparse or late the calls, and a
    call costs its budget and one costly piece at most. Call on the host's thread as the framework's
    message thread. */
struct HostIdleCall
{
    static void run();
};
} // namespace vandrelith
