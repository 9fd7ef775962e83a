#pragma once

#include "gui/toolkit/Easings.h"
#include "gui/toolkit/UiClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vandrelith
{
/** A value animation: over its duration it calls its value callback with the eased progress (0 to 1)
    at every frame of the updater it is registered with, ending with exactly 1, then calls its
    completion callback once. A handle: copies share one animation. Dropping the last handle (for
    example by replacing it with a new animation) cancels it: it never completes. */
class Animator
{
public:
    using ValueCallback = std::function<void (float)>;
    using CompletionCallback = std::function<void()>;

    /** Starts the animation at the clock's current time; starting again restarts it. */
    void start();

    /** Jumps to the end: the value callback gets 1, then the completion callback runs. */
    void complete();

    bool isRunning() const noexcept;
    bool isComplete() const noexcept;

private:
    struct State
    {
        double durationMs = 0.0;
        Easings::Curve easing;
        ValueCallback onValue;
        CompletionCallback onComplete;
        double startMs = 0.0;
        bool started = false;
        bool completed = false;
    };

    explicit Animator (std::shared_ptr<State>);

    /** Applies the value for the time; returns false once the animation has completed. */
    static bool update (const std::shared_ptr<State>&, double nowMs);

    std::shared_ptr<State> state;

    friend class ValueAnimatorBuilder;
    friend class AnimatorUpdater;
};

/** Builds an Animator: duration, easing (linear by default), value and completion callbacks. */
class ValueAnimatorBuilder
{
public:
    ValueAnimatorBuilder withDurationMs (double milliseconds) const;
    ValueAnimatorBuilder withEasing (Easings::Curve curve) const;
    ValueAnimatorBuilder withValueChangedCallback (Animator::ValueCallback callback) const;
    ValueAnimatorBuilder withOnCompleteCallback (Animator::CompletionCallback callback) const;

    Animator build() const;

private:
    double durationMs = 0.0;
    Easings::Curve easing;
    Animator::ValueCallback onValue;
    Animator::CompletionCallback onComplete;
};

/** Drives animations frame by frame: from the display refresh of a component (built with one) or
    from a 60 Hz timer, and from the manual clock when one existed at its construction. It holds its
    animations weakly, so an owner that drops an animation cancels it. Message thread only. */
class AnimatorUpdater
{
public:
    /** Ticks with the display refresh of the component's window. */
    explicit AnimatorUpdater (juce::Component& refreshSource);

    /** Ticks with a 60 Hz timer. */
    AnimatorUpdater();

    ~AnimatorUpdater();

    void addAnimator (const Animator&);
    void removeAnimator (const Animator&);

    /** One frame at the clock's current time; the refresh source calls it. */
    void update();

    bool hasRunningAnimators() const;

private:
    class Frames;
    void updateAt (double nowMs);
    void framesNeeded (bool needed);

    std::vector<std::weak_ptr<Animator::State>> animators;
    std::unique_ptr<Frames> frames;

    JUCE_DECLARE_NON_COPYABLE (AnimatorUpdater)
};
} // namespace vandrelith
