#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <functional>

namespace vandrelith
{
/** One ready-made compressor setting of "comp_style". The knee serves the editor's drawing only. */
struct CompressionStylePreset
{
    float ratio;
    float kneeDb;
    float attackSeconds;
    float releaseSeconds;
    int detection; // 0 RMS, 1 Combo, 2 Peak
};

/** Glue, Punch and Sustain, by style index; index 3 is the user's own ("Custom"). */
inline constexpr std::array<CompressionStylePreset, 3> compressionStylePresets { {
    { 2.2f, 16.0f, 0.03f, 0.3f, 0 },
    { 4.0f, 6.0f, 0.02f, 0.15f, 1 },
    { 8.0f, 1.0f, 0.001f, 0.5f, 2 },
} };

/** Turns a change of "comp_style" into writes of the compressor parameters, and remembers the
    user's own values so that "Custom" brings them back. Lives in the editor, so styles apply only
    while one is open; stays idle while the processor applies a preset or a state, whose stored
    values stand. Listener calls may come from any thread; all writes happen on the message thread,
    in applyPendingChanges: by default an asynchronous update runs it, or whatever the creator asks
    for instead (the editor: its next frame, so that automation posts nothing). */
class CompressionStyleLink : public juce::AudioProcessorValueTreeState::Listener,
                             private juce::AsyncUpdater
{
public:
    static constexpr int customStyle = 3;
    static_assert (customStyle == (int) compressionStylePresets.size(), "Custom follows the ready-made styles");
    /** Ratio, attack, release, detection and automatic make-up: what a style sets. */
    static constexpr size_t numStyledValues = 5;

    /** requestUpdate: called on the changing thread after a change, so that applyPendingChanges runs
        on the message thread soon; empty, an asynchronous update does it. It must not lock or post. */
    CompressionStyleLink (juce::AudioProcessorValueTreeState& parameters, std::function<bool()> isLoading,
                          std::function<void()> requestUpdate = nullptr);
    ~CompressionStyleLink() override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;

    /** The style whose values the parameters hold, or customStyle when none does. */
    int currentMatchedStyle() const;

    void captureCustomSettings();
    void setParam (const juce::String& parameterID, float value);

    /** Message thread: follows the changes since the last call (a chosen style writes its values). */
    void applyPendingChanges();

private:
    void handleAsyncUpdate() override { applyPendingChanges(); }
    float raw (const juce::String& parameterID) const;
    bool loading() const { return isLoading != nullptr && isLoading(); }

    juce::AudioProcessorValueTreeState& parameters;
    std::function<bool()> isLoading;
    std::function<void()> requestUpdate;

    // Set by parameterChanged on any thread, taken by the message thread's update.
    std::atomic<bool> styleChanged { false }, otherChanged { false };
    // True while the message thread writes; the writes come back synchronously and are ignored.
    std::atomic<bool> writing { false };

    // Message thread only.
    std::array<float, numStyledValues> customValues {};
    bool hasCustom = false;
    int lastStyle = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CompressionStyleLink)
};
} // namespace vandrelith
