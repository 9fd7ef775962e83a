#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace vandrelith
{
/** The audio side of a click-free preset switch: on request the output fades to silence over 10 ms
    and holds it; on the next request it fades back in from wherever it is. The message thread asks
    and polls; the audio thread alone moves the gain. */
class PresetSwitchFade
{
public:
    enum Status : int
    {
        nothingToDo = 0,
        fadeOutRequested = 1,
        fadeInRequested = 2
    };

    /** round(0.01 * fs) samples, at least one. */
    static int fadeLengthSamples (double sampleRate) noexcept;

    /** Message thread: asks for silence. Clears the progress flags first, so a poll never sees the
        answer to an older request. */
    void requestFadeOut() noexcept;

    /** Any non-audio thread: asks to return to unity gain. Harmless when the output is at rest, so
        it is safe to send after every apply, whether or not the audio thread took the fade-out. */
    void requestFadeIn() noexcept;

    /** Forgets the progress of the last request (message thread, when it takes the queued tree). */
    void clearProgress() noexcept;

    /** The audio thread has taken the last fade-out request. */
    bool hasFadeStarted() const noexcept { return fadeStarted.load (std::memory_order_acquire); }

    /** The output has reached silence and holds it. */
    bool isSilent() const noexcept { return faded.load (std::memory_order_acquire); }

    /** Audio thread, last step of a block: takes a pending request and scales the samples. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, double sampleRate) noexcept;

    /** Back to unity gain with nothing pending; only while no block runs (releaseResources). */
    void resetToRest() noexcept;

    float currentGain() const noexcept { return fadeGain; }

private:
    enum FadeState
    {
        atRest = 0,
        fadingOut = 1,
        holdingSilence = 2,
        fadingIn = 3
    };

    // Written by the message thread (requests), exchanged by the audio thread.
    std::atomic<int> status { nothingToDo };
    // Written by the audio thread, cleared by the message thread before a new request, polled by the timer.
    std::atomic<bool> fadeStarted { false }, faded { false };

    // Audio thread only.
    int fadeState = atRest;
    float fadeGain = 1.0f;
    int fadeRemaining = 0;

    static constexpr float unityThreshold = 0.99999f;
};
} // namespace vandrelith
