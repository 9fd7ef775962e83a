#pragma once

#include "dsp/analysis/AutoGainMatcher.h"
#include "dsp/analysis/LevelSource.h"
#include "dsp/core/VandrelithProcessor.h"
#include "dsp/mix/Gain.h"
#include "presets/PresetManager.h"
#include "processor/AudioDataBridge.h"
#include "processor/DummyProcessor.h"
#include "processor/GlobalSettings.h"
#include "processor/MidiSlicer.h"
#include "processor/PresetSwitchFade.h"
#include "processor/UIState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <mutex>
#include <memory>

/** The object the host talks to: owns the parameter trees, the engine, the meters and the bypass
    path, and answers the host's questions about the plug-in. */
class AudioPluginAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  public juce::ValueTree::Listener,
                                  public juce::AsyncUpdater,
                                  public juce::Timer
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorParameter* getBypassParameter() const override;
    void setNonRealtime (bool isNonRealtime) noexcept override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    /** Writes a parameter's stored "value" straight into its tree child, without undo. */
    static void syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

    /** The parameters that preset loads leave alone: the MIDI input, scale and processing-mode
        settings always, the input and output gain while "inOutLock" is on. */
    static bool shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool inOutLock);

    /** Writes a state tree into both parameter trees and the UI-state tree; presetLoad selects the
        preset rules (keep-list, preset UI filter), otherwise a host chunk restores everything. The
        UI part waits for the message thread when called elsewhere. */
    void applyPresetTree (const juce::ValueTree& tree, bool presetLoad);

    /** A copy of the state as presets store it: no MIDI-input switch, only the preset UI properties. */
    juce::ValueTree saveStateForPreset();

    /** The preset library's apply-state callback: false unless the object holds a state tree of this
        plug-in. Before the first prepareToPlay the tree applies at once, afterwards behind a fade. */
    bool applyPresetState (const juce::var& presetState);

    /** Message thread, every 20 ms from the timer: applies a queued tree once the output is silent, or
        60 ms after queueing when the audio thread never took the fade request (no audio running). */
    void applyPendingPresetTreeIfReady (double nowMs);

    bool hasPendingPresetTree() const;
    double getPresetQueuedAtMs() const;

    /** Resizes the host-bypass delay; message thread while processing is suspended, or prepareToPlay. */
    void configureHostBypassDelay (int latencySamples);

    std::array<std::atomic<bool>, 5> latencyChangePending {};

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    zorv::DummyProcessor hiddenCarrier;
    const juce::Identifier hiddenStateType { "HPARAMS" };
    juce::AudioProcessorValueTreeState hiddenParameters;
    vandrelith::UIState uiState;
    vandrelith::AudioDataBridge audioData;
    vandrelith::dsp::mix::Gain inputGain;
    vandrelith::LevelSource inputLevel, outputLevel;
    vandrelith::AutoGainMatcher autoGain;

    /** Non-zero while a state chunk or a preset tree is being applied; read from any thread. */
    std::atomic<int> loadingState { 0 };

    vandrelith::dsp::core::VandrelithProcessor engine;

    std::unique_ptr<plain_preset_manager::presets::PresetManager> presetManager;
    std::unique_ptr<vandrelith::GlobalSettings> globalSettings;

private:
    void initialisePresetLibrary();
    void createGlobalSettings();
    juce::ValueTree copyStatesInHostOrder();
    void applyTreeAsPresetLoad (const juce::ValueTree& tree);
    void queuePresetTree (const juce::ValueTree& tree);
    juce::ValueTree takePendingPresetTree();
    void applyPendingPresetTreeNow();
    void applyUiProperties (const juce::ValueTree& properties);
    void applyDeferredUiProperties();
    void overlayDeferredUiProperties (juce::ValueTree& stateCopy) const;
    void reloadPresetDatabaseAfterRestore();
    void runDeferredStateWork();
    /** Message thread: applies the latency-affecting changes flagged since the last call, with
        processing suspended; nothing when none is flagged. */
    void applyPendingLatencyChanges();

    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void recomputeLatency();
    void storeHostPlayState() noexcept;
    static bool containsNonFinite (const juce::AudioBuffer<float>& buffer) noexcept;

    std::atomic<float>* bypassParameter = nullptr;
    juce::dsp::DryWetMixer<float> bypassMixer { 48000 };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp;
    juce::AudioBuffer<float> hostBypassRing;
    int hostBypassDelay = 0;
    int hostBypassIndex = 0;
    juce::AudioProcessLoadMeasurer loadMeasurer;

    /** Serialises engine (re)configuration between the host's prepare/release/reset and the
        message thread's latency update; never taken on the audio thread. */
    std::recursive_mutex engineConfigurationLock;

    int preparedBlockSize = 0;
    vandrelith::MidiSlicer midiSlicer;

    // Cached "inOutLock": written by the message thread (UI-state listener), read by parameterChanged
    // on any thread.
    std::atomic<bool> inOutLock { true };
    // Set by the thread that applies a state or preset; read by parameterChanged on any thread.
    std::atomic<int> applyingState { 0 };
    // Serialises applying a state or preset tree with copying the state for a save (never the audio thread).
    juce::CriticalSection stateApplicationLock;
    std::atomic<bool> databaseReloadPending { false };

    // UI properties restored off the message thread, waiting for it (listeners of the UI-state tree
    // are views, the editor and the settings file). Host threads write, the message thread applies;
    // the lock also spans every copy of the state, so a save sees a restore whole or not at all.
    juce::CriticalSection deferredUiLock;
    juce::ValueTree deferredUiProperties;

    // The preset tree waiting for the fade. Message thread, and host threads that must not leave it
    // behind (releaseResources, get/setStateInformation); never the audio thread.
    juce::CriticalSection presetQueueLock;
    juce::ValueTree pendingPresetTree;
    double presetQueuedAtMs = 0.0;
    vandrelith::PresetSwitchFade presetFade;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
