/*
 * Runs value animations against the UI clock. The builder makes a shared state that Animator
 * handles own, while the updater keeps only weak references and passes each frame's time to
 * Animator::update, which calls the callbacks. Callbacks may drop, replace or add animations, so a
 * frame works on temporary strong references and reads their use counts to spot dropped ones. An
 * animation moves only when it is both started and registered, in either order.
 */
#include "gui/toolkit/Animator.h"

#include "gui/toolkit/IdleCallBudget.h"

#include <algorithm>
#include <limits>

namespace vandrelith
{
Animator::Animator (std::shared_ptr<State> s) : state (std::move (s)) {}

// Does not register the animation: one that has completed and been erased by its updater needs
// addAnimator again.
void Animator::start()
{
    state->startMs = UiClock::nowMs();
    state->started = true;
    state->completed = false;
}

void Animator::complete()
{
    if (state->completed)
        return;

    state->started = true;
    // Set before the callbacks, so a nested complete() returns at once and a start() in the
    // completion callback is not undone.
    state->completed = true;
    auto keepAlive = state; // the callbacks may drop the owner's handle

    if (keepAlive->onValue)
        keepAlive->onValue (1.0f);
    if (keepAlive->onComplete)
        keepAlive->onComplete();
}

bool Animator::isRunning() const noexcept
{
    return state->started && ! state->completed;
}

bool Animator::isComplete() const noexcept
{
    return state->completed;
}

// An animation not started yet also returns true, without a value callback.
bool Animator::update (const std::shared_ptr<State>& s, double nowMs)
{
    if (! s->started || s->completed)
        return ! s->completed;

    // A start at 1000 with 250 ms gives 0.4 at 1100. A zero duration finishes on its first frame.
    const auto progress = s->durationMs > 0.0 ? std::clamp ((nowMs - s->startMs) / s->durationMs, 0.0, 1.0) : 1.0;
    const auto finished = progress >= 1.0;
    // The last frame skips the easing, so the final value is exactly 1 whatever the curve returns.
    const auto eased = finished ? 1.0f : (s->easing ? s->easing ((float) progress) : (float) progress);

    // This callback may call complete() or drop the owner's handle, so both are checked again
    // before completing below.
    if (s->onValue)
        s->onValue (eased);

    if (! finished)
        return true;

    // The caller holds one reference; when that is the last, the owner dropped the animation in its
    // value callback (replaced it): cancelled, so it does not complete.
    if (s.use_count() > 1 && ! s->completed)
    {
        s->completed = true;
        if (s->onComplete)
            s->onComplete();
    }

    return false;
}

// Like the other with-methods, returns a changed copy and leaves this builder as it was, so the
// result must be used.
ValueAnimatorBuilder ValueAnimatorBuilder::withDurationMs (double milliseconds) const
{
    auto copy = *this;
    copy.durationMs = std::max (0.0, milliseconds);
    return copy;
}

ValueAnimatorBuilder ValueAnimatorBuilder::withEasing (Easings::Curve curve) const
{
    auto copy = *this;
    copy.easing = std::move (curve);
    return copy;
}

ValueAnimatorBuilder ValueAnimatorBuilder::withValueChangedCallback (Animator::ValueCallback callback) const
{
    auto copy = *this;
    copy.onValue = std::move (callback);
    return copy;
}

ValueAnimatorBuilder ValueAnimatorBuilder::withOnCompleteCallback (Animator::CompletionCallback callback) const
{
    auto copy = *this;
    copy.onComplete = std::move (callback);
    return copy;
}

Animator ValueAnimatorBuilder::build() const
{
    // A fresh state for each call, so animations built from one builder run independently.
    auto state = std::make_shared<Animator::State>();
    state->durationMs = durationMs;
    state->easing = easing;
    state->onValue = onValue;
    state->onComplete = onComplete;
    return Animator (std::move (state));
}

//==============================================================================
/** Where the frames come from: the manual clock when one existed at construction, else the display
    refresh of the component, else a 60 Hz timer. Runs only while animations are registered. */
class AnimatorUpdater::Frames : private ManualUiClock::Client,
                                private juce::Timer
{
public:
    Frames (AnimatorUpdater& updater, juce::Component* refreshSource)
        : owner (updater), component (refreshSource), clock (ManualUiClock::current())
    {
        if (clock != nullptr)
            clock->addClient (*this);
    }

    ~Frames() override
    {
        if (clock != nullptr)
            clock->removeClient (*this);
        stopTimer();
    }

    void setRunning (bool shouldRun)
    {
        // A repeated request must not reset lastFrameMs, or registering animations in mid-run
        // would keep pushing the next manual frame back.
        if (shouldRun == running)
            return;

        running = shouldRun;

        if (clock != nullptr)
        {
            lastFrameMs = clock->nowMs();
        }
        else if (component != nullptr)
        {
            refresh = running ? juce::VBlankAttachment (component, [this] { updateUnlessStretchSpent(); }) : juce::VBlankAttachment();
        }
        else if (running)
        {
            startTimerHz (60);
        }
        else
        {
            stopTimer();
        }
    }

private:
    double nextDueMs() const override
    {
        // Infinity means that no frame is due while idle.
        return running ? lastFrameMs + ManualUiClock::frameMs : std::numeric_limits<double>::infinity();
    }

    void fire (double nowMs) override
    {
        lastFrameMs = nowMs;
        owner.updateAt (nowMs);
    }

    void clockDestroyed() override
    {
        // Cleared first, so that setRunning picks the display or the timer and the destructor does
        // not call a clock that is gone.
        clock = nullptr;
        const auto wasRunning = running;
        // Without this reset, setRunning (true) would see no change and return before starting the
        // new source.
        running = false;
        setRunning (wasRunning);
    }

    void timerCallback() override { updateUnlessStretchSpent(); }

    // Animations go by the clock: a frame held back while the host's idle call is spent only
    // makes the next step longer.
    void updateUnlessStretchSpent()
    {
        if (! IdleCallBudget::shared().isSpent())
            owner.update();
    }

    AnimatorUpdater& owner;
    juce::Component* component;
    ManualUiClock* clock;
    juce::VBlankAttachment refresh;
    bool running = false;
    double lastFrameMs = 0.0;
};

AnimatorUpdater::AnimatorUpdater (juce::Component& refreshSource)
    : frames (std::make_unique<Frames> (*this, &refreshSource))
{
}

AnimatorUpdater::AnimatorUpdater() : frames (std::make_unique<Frames> (*this, nullptr)) {}

// Defined here because Frames is an incomplete type in the header.
AnimatorUpdater::~AnimatorUpdater() = default;

void AnimatorUpdater::addAnimator (const Animator& animator)
{
    // A second entry for the same state would call its value callback twice per frame.
    const auto alreadyThere = std::any_of (animators.begin(), animators.end(),
                                           [&] (const auto& weak) { return weak.lock() == animator.state; });
    if (! alreadyThere)
        animators.push_back (animator.state);

    framesNeeded (hasRunningAnimators());
}

void AnimatorUpdater::removeAnimator (const Animator& animator)
{
    // Also clears out entries whose owners have gone.
    animators.erase (std::remove_if (animators.begin(), animators.end(),
                                     [&] (const auto& weak) { return weak.expired() || weak.lock() == animator.state; }),
                     animators.end());
    framesNeeded (hasRunningAnimators());
}

void AnimatorUpdater::update()
{
    updateAt (UiClock::nowMs());
}

void AnimatorUpdater::updateAt (double nowMs)
{
    // Callbacks may change the animators list, so the loop walks this copy; an animation added
    // during a frame gets its first value on the next one.
    std::vector<std::shared_ptr<Animator::State>> live;
    live.reserve (animators.size());
    for (const auto& weak : animators)
        if (auto strong = weak.lock())
            live.push_back (std::move (strong));

    for (auto& state : live)
    {
        // Dropped or removed by an earlier callback of this frame: cancelled.
        const auto stillRegistered = std::any_of (animators.begin(), animators.end(),
                                                  [&] (const auto& weak) { return weak.lock() == state; });
        // The live list holds one reference, so a count of 1 means that the owner has let go.
        if (stillRegistered && state.use_count() > 1)
            Animator::update (state, nowMs);
    }

    // Released before the clean-up: otherwise a dropped animation would still lock below, stay
    // listed and ask for another frame.
    live.clear();
    animators.erase (std::remove_if (animators.begin(), animators.end(),
                                     [] (const auto& weak)
                                     {
                                         const auto strong = weak.lock();
                                         return strong == nullptr || strong->completed;
                                     }),
                     animators.end());

    framesNeeded (hasRunningAnimators());
}

bool AnimatorUpdater::hasRunningAnimators() const
{
    // Counts animations that are registered but not started, because start() does not tell the
    // updater and frames must already be coming.
    return std::any_of (animators.begin(), animators.end(),
                        [] (const auto& weak)
                        {
                            const auto strong = weak.lock();
                            return strong != nullptr && ! strong->completed;
                        });
}

void AnimatorUpdater::framesNeeded (bool needed)
{
    frames->setRunning (needed);
}
} // namespace vandrelith
