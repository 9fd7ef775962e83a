#include "processor/PresetSwitch.h"

#include <utility>

namespace vandrelith
{
PresetSwitch::PresetSwitch (std::function<void (const juce::ValueTree&)> applyAsPresetLoad)
    : apply (std::move (applyAsPresetLoad))
{
}

void PresetSwitch::queue (const juce::ValueTree& tree)
{
    const juce::ScopedLock locked (lock);
    pendingTree = tree;
    queuedAtMs = juce::Time::getMillisecondCounterHiRes();
    fade.requestFadeOut();
}

juce::ValueTree PresetSwitch::take()
{
    const juce::ScopedLock locked (lock);
    auto tree = std::exchange (pendingTree, {});
    if (tree.isValid())
        fade.clearProgress();
    return tree;
}

bool PresetSwitch::hasQueuedTree() const
{
    const juce::ScopedLock locked (lock);
    return pendingTree.isValid();
}

double PresetSwitch::getQueuedAtMs() const
{
    const juce::ScopedLock locked (lock);
    return queuedAtMs;
}

void PresetSwitch::applyIfReady (double nowMs)
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock locked (lock);
        if (! pendingTree.isValid())
            return;

        // A fade that has started is always waited for; the time-out only covers an audio thread that
        // never took the request.
        const auto faded = fade.isSilent();
        const auto timedOut = ! fade.hasFadeStarted() && nowMs - queuedAtMs > noAudioFallbackMs;
        if (! faded && ! timedOut)
            return;

        tree = std::exchange (pendingTree, {});
        fade.clearProgress();
    }

    apply (tree);

    // Also after the time-out: the audio thread may have taken the fade-out just now, and the output
    // must come back rather than stay silent.
    fade.requestFadeIn();
}

void PresetSwitch::applyNow()
{
    const auto tree = take();
    if (! tree.isValid())
        return;

    apply (tree);
    fade.requestFadeIn();
}

bool PresetSwitch::dropQueued()
{
    if (! take().isValid())
        return false;

    fade.requestFadeIn();
    return true;
}
} // namespace vandrelith
