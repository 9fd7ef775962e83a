#pragma once

#include "pitch/MidiPitchSource.h"
#include "pitch/ModelPitchSource.h"
#include "pitch/PitchConsumer.h"
#include "processor/AudioDataBridge.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace vandrelith::dsp::analysis
{
/** The one place that says which frequency a pitch-following module should use now: the tracked
    pitch when it is trusted (scale-snapped, transposed by the consumer's offset), otherwise the
    consumer's fallback frequency through a per-consumer Manual / Hold / Hybrid state machine.
    Audio thread only (prepare excepted). getPitchAtSample advances that consumer's fallback state,
    so each consumer calls it exactly once per sample, in order, after the block's finishBlock. */
class PitchTracker
{
public:
    enum SourceMode : int
    {
        modelSourceMode = 0,
        midiSourceMode = 1
    };

    enum FallbackMode : int
    {
        manualFallback = 0,
        holdFallback = 1,
        hybridFallback = 2
    };

    enum FallbackState : int
    {
        tracking = 0,
        holding = 1,
        ramping = 2,
        atFallback = 3
    };

    PitchTracker (juce::AudioProcessorValueTreeState& parameters, AudioDataBridge& bridge);

    /** Prepares both sources and the fallback timings for fs; allocates. Ends with updateParameters. */
    void prepare (double sampleRate, int blockSize);
    /** Clears both sources, the fallback states, the confidence hysteresis and the silence flag. */
    void reset();
    /** The host released the plug-in: closes the model's inference session, clears both sources
        and the fallback states. The next prepare opens a new session. Not on the audio thread. */
    void releaseResources();
    /** The host's offline flag, for the model source: offline, every model frame is waited for.
        Cheap; the host may call it at the start of every block. */
    void setNonRealtime (bool isNonRealtime) noexcept { modelSource.setNonRealtime (isNonRealtime); }

    //==============================================================================
    // Written by the engine's latency-affecting change, while no block runs.
    void setSourceMode (int newSourceMode) noexcept { sourceMode = newSourceMode == midiSourceMode ? midiSourceMode : modelSourceMode; }
    int getSourceMode() const noexcept { return sourceMode; }
    void setDetectionEnabled (bool enabled) noexcept { detectionEnabled = enabled; }
    bool isDetectionEnabled() const noexcept { return detectionEnabled; }

    /** The engine's silence follower, once per block before the queries. */
    void setInputSilence (float level, bool silent) noexcept;

    //==============================================================================
    /** First half of a block: parameters, bridge, MIDI (always) and, while detection is enabled,
        the detection signal into the active source. */
    void beginBlock (const juce::MidiBuffer& midi, float* const* detectionChannels, int numSamples);
    /** Second half, after the sub generator: the active source's per-sample pitch (the model source
        delays monoChannels[0] in place by its latency), then the bridge again. */
    void finishBlock (float* const* monoChannels, int numSamples);

    void updateParameters() noexcept;
    void updateBridge() noexcept;

    /** Block-rate target frequency of a consumer, within [20 Hz, 0.45 fs]. */
    float getPitch (PitchConsumer consumer) const noexcept;
    /** Target frequency of a consumer at one sample of the current block, within [20 Hz, 0.45 fs]. */
    float getPitchAtSample (PitchConsumer consumer, int sampleIndex) const noexcept;

    //==============================================================================
    PitchSourceBase& getActiveSource() noexcept;
    const PitchSourceBase& getActiveSource() const noexcept;
    /** Latency of the active source in samples. */
    size_t getLatency() const { return getActiveSource().getLatency(); }
    bool isMidiNoteHeld() const noexcept { return midiSource.isNoteHeld(); }

    ModelPitchSource& getModelSource() noexcept { return modelSource; }
    MidiPitchSource& getMidiSource() noexcept { return midiSource; }

    /** Lets a test or a benchmark drive the model path from its own source; nullptr restores the
        owned one. Settings still go to the owned model source. Call only while no block runs. */
    void substituteModelSource (PitchSourceBase* source) noexcept { substitute = source; }

    FallbackState getFallbackState (PitchConsumer consumer) const noexcept;
    double getSampleRate() const noexcept { return sampleRate; }

    /** The nearest allowed note of a frequency under a 12-bit pitch-class mask (bit k = class k, C = 0):
        the nearest MIDI note when allowed, else the nearer allowed neighbour by the geometric midpoint. */
    static float snapToScale (float hz, std::uint16_t mask) noexcept;

private:
    struct FallbackRecord
    {
        int state = atFallback;
        int mode = manualFallback; // matches lastFallbackMode, so a Manual setting applies from the start
        float lastGood = 0.0f;
        bool trackedOnce = false;
        float output = 0.0f;
        int holdCounter = 0;
        int rampCounter = 0;
        int rampLength = 1;
        float rampStart = 0.0f;
        int manualRampLength = 1;
        int hybridRampLength = 1;
        int hybridHoldLength = 1;
    };

    struct ConsumerParameters
    {
        std::atomic<float>* autoFrequency = nullptr;
        std::atomic<float>* offsetSemitones = nullptr;
        std::atomic<float>* fallbackHz = nullptr;
    };

    PitchSourceBase& modelPath() noexcept { return substitute != nullptr ? *substitute : static_cast<PitchSourceBase&> (modelSource); }
    const PitchSourceBase& modelPath() const noexcept { return substitute != nullptr ? *substitute : static_cast<const PitchSourceBase&> (modelSource); }

    float clampOutput (float hz) const noexcept;
    float confidenceThreshold (int consumer) const noexcept;
    void restartFallback (FallbackRecord& record) const noexcept;
    float advanceFallback (FallbackRecord& record, float fallbackHz) const noexcept;
    static float holdStep (FallbackRecord& record) noexcept;
    static float rampStep (FallbackRecord& record, float fallbackHz) noexcept;

    ModelPitchSource modelSource;
    MidiPitchSource midiSource;
    PitchSourceBase* substitute = nullptr;

    int sourceMode = modelSourceMode;
    bool detectionEnabled = true;
    double sampleRate = 44100.0;

    std::atomic<float>* confidenceParameter;
    std::atomic<float>* minParameter;
    std::atomic<float>* maxParameter;
    std::atomic<float>* noiseGateParameter;
    std::atomic<float>* viterbiParameter;
    std::atomic<float>* smoothingParameter;
    std::atomic<float>* octaveGuardParameter;
    std::atomic<float>* confirmCountParameter;
    std::atomic<float>* fallbackModeParameter;
    std::atomic<float>* scaleTypeParameter;
    std::atomic<float>* scaleRootParameter;
    std::array<ConsumerParameters, numPitchConsumers> consumerParameters;

    float threshold = 0.35f;
    float minHz = 45.0f, maxHz = 2000.0f;
    std::array<bool, numPitchConsumers> autoOn {};
    std::array<float, numPitchConsumers> offsetSemitones {};
    std::array<float, numPitchConsumers> offsetFactor { 1.0f, 1.0f, 1.0f };
    std::array<float, numPitchConsumers> fallbackHz {};

    static constexpr std::uint16_t allPitchClasses = 0x0fff;
    std::uint16_t scaleMask = allPitchClasses;
    bool snapActive = false;
    bool sourceValid = false;
    bool midiMode = false;

    mutable std::array<FallbackRecord, numPitchConsumers> records {};
    int lastFallbackMode = manualFallback;
    mutable std::array<bool, numPitchConsumers> hadDetection {};

    float silenceLevel = 0.0f;
    bool inputSilent = true;

    PitchDecodingSettings decodingSettings;
    AudioDataBridge& bridge;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchTracker)
};
} // namespace vandrelith::dsp::analysis
