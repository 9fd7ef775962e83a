#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace vandrelith
{
/** The live analysis values the audio side publishes for the editor. Each field has one writing
    thread (the audio thread unless noted); readers poll and may see values of different blocks. */
struct AudioDataBridge
{
    std::atomic<float> detectedPitchHz { 0.0f };
    std::atomic<float> subLayerPitchHz { 0.0f };
    std::atomic<float> resonancePitchHz { 0.0f };
    std::atomic<float> rootBoostPitchHz { 0.0f };
    std::atomic<float> confidence { 0.0f };
    std::atomic<float> polyphonyScore { 0.0f };
    std::atomic<bool> polyphonic { false };
    std::atomic<bool> polyphonyWarningDismissed { false }; // written by the editor, never by the audio side
    std::atomic<bool> pitchLive { true };
    std::atomic<float> compressionGainReductionDb { 0.0f };
    std::atomic<double> sampleRate { 44100.0 };             // written by prepareToPlay only
    std::atomic<float> loadPercent { 0.0f };
    std::atomic<bool> hostPlaying { false };
    std::atomic<juce::uint32> lastBlockMillis { 0 };

    static_assert (std::atomic<float>::is_always_lock_free && std::atomic<double>::is_always_lock_free
                   && std::atomic<juce::uint32>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
};
} // namespace vandrelith
