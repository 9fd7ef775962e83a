/*
 * Steps easings, animators and timers through time by hand: the frames and ticks due in a span run
 * inside the clock's advance(), so their results can be checked on the next line without waiting.
 * An animator must be added to an updater and started before the clock moves it; timers and
 * delayed calls need only the clock.
 */
#include "gui/toolkit/Animator.h"
#include "gui/toolkit/UiTimer.h"

#include <gtest/gtest.h>

#include <optional>

using namespace vandrelith;

TEST (Easings, theStyleSheetCurvesStartAndEndInPlaceAndMirrorEachOther)
{
    const auto easeIn = Easings::createEaseIn();
    const auto easeOut = Easings::createEaseOut();

    EXPECT_EQ (easeIn (0.0f), 0.0f);
    EXPECT_EQ (easeIn (1.0f), 1.0f);
    EXPECT_EQ (easeOut (0.0f), 0.0f);
    EXPECT_EQ (easeOut (1.0f), 1.0f);
    // Input outside 0 to 1 is held at the nearer end.
    EXPECT_EQ (easeIn (-0.5f), 0.0f);
    EXPECT_EQ (easeOut (1.5f), 1.0f);

    // Reference points of the ease-in timing function (0.42, 0, 1, 1).
    EXPECT_NEAR (easeIn (0.5f), 0.3153f, 0.001f);
    EXPECT_NEAR (easeIn (0.25f), 0.0933f, 0.001f);

    float previous = 0.0f;
    for (int i = 1; i <= 100; ++i)
    {
        const auto x = (float) i / 100.0f;
        // Ease-out is ease-in turned by half a circle: at 0.75 it gives 1 - easeIn (0.25), about 1
        // - 0.0933 = 0.9067.
        EXPECT_NEAR (easeOut (x), 1.0f - easeIn (1.0f - x), 1.0e-4f) << x;
        EXPECT_GE (easeIn (x), previous) << x;
        previous = easeIn (x);
    }
}

TEST (Animator, deliversEasedValuesEachFrameEndsOnExactlyOneAndCompletesOnce)
{
    ManualUiClock clock;
    AnimatorUpdater updater;
    std::vector<float> values;
    int completions = 0;

    auto animator = ValueAnimatorBuilder()
                        .withDurationMs (250.0)
                        .withEasing (Easings::createEaseOut())
                        .withValueChangedCallback ([&] (float v) { values.push_back (v); })
                        .withOnCompleteCallback ([&] { ++completions; })
                        .build();
    updater.addAnimator (animator);
    animator.start();

    clock.advance (1000.0 / 60.0);
    ASSERT_EQ (values.size(), 1u);
    // One frame is 16.67 of the 250 ms, so the curve is read at about 0.067.
    EXPECT_NEAR (values[0], Easings::createEaseOut() ((float) (1000.0 / 60.0 / 250.0)), 1.0e-5f);

    clock.advance (400.0);
    // 250 ms hold 15 such frames. The advance runs well past the end, yet the last value must be
    // exactly 1.
    ASSERT_GE (values.size(), 15u);
    EXPECT_EQ (values.back(), 1.0f);
    EXPECT_EQ (completions, 1);
    EXPECT_TRUE (animator.isComplete());
    EXPECT_FALSE (updater.hasRunningAnimators());

    for (size_t i = 1; i < values.size(); ++i)
        EXPECT_GE (values[i], values[i - 1]);

    const auto framesSoFar = values.size();
    clock.advance (500.0);
    EXPECT_EQ (values.size(), framesSoFar);
}

TEST (Animator, replacingOrRemovingAnAnimationCancelsItWithoutCompleting)
{
    ManualUiClock clock;
    AnimatorUpdater updater;
    int firstCompleted = 0, secondCompleted = 0;
    float lastFirst = 0.0f, lastSecond = 0.0f;

    std::optional<Animator> running = ValueAnimatorBuilder()
                                          .withDurationMs (250.0)
                                          .withValueChangedCallback ([&] (float v) { lastFirst = v; })
                                          .withOnCompleteCallback ([&] { ++firstCompleted; })
                                          .build();
    updater.addAnimator (*running);
    running->start();
    clock.advance (100.0);
    EXPECT_GT (lastFirst, 0.0f);

    // Replaced mid-way: the first never completes, the second runs from now.
    running = ValueAnimatorBuilder()
                  .withDurationMs (250.0)
                  .withValueChangedCallback ([&] (float v) { lastSecond = v; })
                  .withOnCompleteCallback ([&] { ++secondCompleted; })
                  .build();
    // The first animator was never removed from the updater: overwriting its handle is all that
    // cancels it.
    updater.addAnimator (*running);
    running->start();
    const auto firstAtReplace = lastFirst;
    clock.advance (1000.0);
    EXPECT_EQ (lastFirst, firstAtReplace);
    EXPECT_EQ (firstCompleted, 0);
    EXPECT_EQ (lastSecond, 1.0f);
    EXPECT_EQ (secondCompleted, 1);

    int thirdCompleted = 0;
    auto third = ValueAnimatorBuilder().withDurationMs (100.0).withOnCompleteCallback ([&] { ++thirdCompleted; }).build();
    updater.addAnimator (third);
    third.start();
    clock.advance (50.0);
    updater.removeAnimator (third);
    clock.advance (200.0);
    EXPECT_EQ (thirdCompleted, 0);
    EXPECT_FALSE (third.isComplete());

    // Removal only ends the frames: an explicit complete() still runs the callback.
    third.complete();
    EXPECT_EQ (thirdCompleted, 1);
}

namespace
{
// Notes the time of a tick before running the optional action, so a tick that stops the timer is
// counted too.
struct CountingTimer : UiTimer
{
    void timerCallback() override
    {
        times.push_back (UiClock::nowMs());
        if (onTick)
            onTick();
    }

    std::vector<double> times;
    std::function<void()> onTick;
};
} // namespace

TEST (UiTimer, aManualClockFiresTimersAndOneShotCallsInTimeOrder)
{
    ManualUiClock clock (1000.0);
    CountingTimer fast, slow;
    std::vector<std::string> order;
    fast.onTick = [&] { order.push_back ("fast"); };
    slow.onTick = [&] { order.push_back ("slow"); };

    fast.startTimerHz (30); // 33 ms
    slow.startTimer (100);
    UiClock::callAfterDelay (50, [&] { order.push_back ("once"); });

    clock.advance (99.0);
    // 1000 / 30 is cut down to a whole 33 ms, counted from the clock's start at 1000. Inside a
    // callback nowMs() gives the tick's own due time, not the 1099 at which the advance ends.
    EXPECT_EQ (fast.times, (std::vector<double> { 1033.0, 1066.0, 1099.0 }));
    EXPECT_TRUE (slow.times.empty());
    // The one-shot call is due at 1050, between the ticks at 1033 and 1066.
    EXPECT_EQ (order, (std::vector<std::string> { "fast", "once", "fast", "fast" }));

    clock.advance (1.0);
    EXPECT_EQ (slow.times, (std::vector<double> { 1100.0 }));
    EXPECT_DOUBLE_EQ (clock.nowMs(), 1100.0);

    // Restarting resets the countdown; stopping (also from inside the callback) ends it.
    slow.startTimer (100);
    clock.advance (50.0);
    // Restarted at 1150, half way through its 100 ms, so the tick moves from 1200 to 1250.
    slow.startTimer (100);
    clock.advance (99.0);
    EXPECT_EQ (slow.times.size(), 1u);
    clock.advance (1.0);
    EXPECT_EQ (slow.times.size(), 2u);

    fast.onTick = [&] { fast.stopTimer(); };
    const auto fastCount = fast.times.size();
    clock.advance (200.0);
    // Six ticks would fit in the 200 ms; stopping in the first drops the other five.
    EXPECT_EQ (fast.times.size(), fastCount + 1);
    EXPECT_FALSE (fast.isTimerRunning());

    // A rate of zero stops the timer, which was still running.
    slow.startTimerHz (0);
    EXPECT_FALSE (slow.isTimerRunning());
}

namespace
{
struct SelfDestroyingTimer : UiTimer
{
    explicit SelfDestroyingTimer (std::unique_ptr<SelfDestroyingTimer>& h) : holder (h) {}
    // Destroys this object, so nothing may touch its members after the reset.
    void timerCallback() override { holder.reset(); }
    std::unique_ptr<SelfDestroyingTimer>& holder;
};
} // namespace

TEST (UiTimer, aTimerDestroyedByItsOwnCallbackOrOutlivingItsClockIsSafe)
{
    auto clock = std::make_unique<ManualUiClock>();
    std::unique_ptr<SelfDestroyingTimer> doomed;
    doomed = std::make_unique<SelfDestroyingTimer> (doomed);
    doomed->startTimer (10);
    // Time for ten ticks: after the first, the clock must leave the destroyed timer alone.
    clock->advance (100.0);
    EXPECT_EQ (doomed, nullptr);

    CountingTimer survivor;
    survivor.startTimer (10);
    // The clock goes first here, and has to leave the timer stopped rather than waiting on a clock
    // that is gone.
    clock.reset();
    EXPECT_FALSE (survivor.isTimerRunning());
}
