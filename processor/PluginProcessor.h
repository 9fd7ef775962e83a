#pragma once

#include "dsp/analysis/AutoGainMatcher.h"
#include "dsp/analysis/LevelSource.h"
#include "dsp/DelayCapacity.h"
#include "dsp/core/VandrelithProcessor.h"
#include "dsp/mix/Gain.h"
#include "presets/PresetManager.h"
#include "processor/AudioDataBridge.h"
#include "processor/DummyProcessor.h"
#include "processor/GlobalSettings.h"
#include "processor/HostBypassDelay.h"
#include "processor/LatencyChangeFlags.h"
#include "processor/MidiSlicer.h"
#include "processor/PluginState.h"
#include "processor/PresetSwitch.h"
#include "processor/UIState.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <memory>
#include <mutex>

/** The object the host talks to: owns the parameter trees, the engine, the meters, the bypass path,
    the state and the preset library, and answers the host's questions about the plug-in.

    An editor reaches it only through the members and functions under "For the editor": the two
    parameter trees, the undo manager, the UI-state tree, the data bridge, the two spectrum feeds,
    the level meters, the band meter, the loudness matcher, the preset library and two flags.
    Everything there is owned here and outlives every editor. */
class AudioPluginAudioProcessor : public juce::AudioProcessor,
                                  public juce::AudioProcessorValueTreeState::Listener,
                                  public juce::ValueTree::Listener,
                                  public juce::AsyncUpdater,
                                  public juce::Timer
{
public:
    AudioPluginAudioProcessor();
    ~AudioPluginAudioProcessor() override;

    //==============================================================================
    // For the host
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

    //==============================================================================
    // For the editor (message thread unless a comment says otherwise). Which of the two trees holds
    // a parameter id: ParameterHelpers::treeHolding.

    /** The spectrum feed of the final output (after the limiter); the editor only reads it. */
    SpectrumProcessor& getOutputSpectrum() noexcept { return engine.getOutputSpectrum(); }

    /** The spectrum feed of the generated sub layer (after its band-pass and gain, before the gate
        and the envelope depth); the editor only reads it. */
    SpectrumProcessor& getSubSpectrum() noexcept { return engine.getSubSpectrum(); }

    /** The levels of the sub, low and high output bands; the editor only reads them. */
    vandrelith::BandLevelAnalyser& getBandLevels() noexcept { return engine.getBandLevels(); }

    /** True while a state chunk or a preset tree is being written into the trees ("loadingState"):
        the compression-style link's predicate. Any thread. */
    bool isLoadingState() const noexcept { return state.isLoading(); }

    /** For as long as the returned object lives, parameter changes mark the current preset not dirty
        ("suppressDirty", the same mark as a state apply's "applyingState"); the editor's reset to
        defaults holds one around its parameter writes. Any thread; scopes may nest. */
    [[nodiscard]] vandrelith::PluginState::ScopedDirtySuppression suppressDirty() noexcept
    {
        return vandrelith::PluginState::ScopedDirtySuppression (state);
    }

    //==============================================================================
    // State and presets: the host's chunk above, the preset library's two callbacks and the rules
    // every programmatic parameter write follows.

    /** Writes a parameter's stored "value" straight into its tree child, without undo. */
    static void syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);

    /** The parameters that preset loads leave alone: the MIDI input, scale and processing-mode
        settings always, the input and output gain while "inOutLock" is on. */
    static bool shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool inOutLock);

    /** Writes a state tree into both parameter trees and the UI-state tree; presetLoad selects the
        preset rules (keep-list, preset UI filter), otherwise a host chunk restores everything. Called
        elsewhere than on the message thread, the parameters change at once and the trees (stored
        values, UI properties) follow there. */
    void applyPresetTree (const juce::ValueTree& tree, bool presetLoad);

    /** A copy of the state as presets store it: no MIDI-input switch, only the preset UI properties. */
    juce::ValueTree saveStateForPreset();

    /** The preset library's apply-state callback: false unless the object holds a state tree of this
        plug-in. Before the first prepareToPlay the tree applies at once, afterwards behind a fade. */
    bool applyPresetState (const juce::var& presetState);

    /** Message thread, every 20 ms from the timer: applies a queued tree once the output is silent, or
        60 ms after queueing when the audio thread never took the fade request (no audio running). */
    void applyPendingPresetTreeIfReady (double nowMs);

    //==============================================================================
    // The processor's own listener, update and timer callbacks.
    void parameterChanged (const juce::String& parameterID, float newValue) override;
    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

private:
    // Tests look at the internals through this one declared door.
    friend struct ProcessorInternals;

    void initialisePresetLibrary();
    void createGlobalSettings();
    void applyTreeAsPresetLoad (const juce::ValueTree& tree);
    void followRestoredPresetName();
    void runDeferredStateWork();
    /** Message thread: applies the latency-affecting changes flagged since the last call, with
        processing suspended; nothing when none is flagged. */
    void applyPendingLatencyChanges();
    void applyLatencyAffectingChange (const juce::String& id);
    void recomputeLatency();
    /** Resizes the host-bypass delay; message thread while processing is suspended, or prepareToPlay. */
    void configureHostBypassDelay (int delaySamples);

    void processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void storeHostPlayState() noexcept;
    static bool containsNonFinite (const juce::AudioBuffer<float>& buffer) noexcept;

    // Carries the hidden tree, which the host never sees; declared first so it outlives that tree.
    zorv::DummyProcessor hiddenCarrier;

public:
    //==============================================================================
    // For the editor: owned here, outliving every editor.
    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;       // the host parameters, state type "Vandrelith"
    juce::AudioProcessorValueTreeState hiddenParameters; // "HPARAMS": parameters the host never sees
    vandrelith::UIState uiState;
    vandrelith::AudioDataBridge audioData;
    vandrelith::LevelSource inputLevel, outputLevel;
    vandrelith::AutoGainMatcher autoGain;

private:
    vandrelith::PluginState state;
    vandrelith::LatencyChangeFlags latencyChangePending;
    vandrelith::dsp::mix::Gain inputGain;
    vandrelith::dsp::core::VandrelithProcessor engine;

public:
    /** The preset library, which an editor treats as possibly absent (null). */
    std::unique_ptr<plain_preset_manager::presets::PresetManager> presetManager;

private:
    std::unique_ptr<vandrelith::GlobalSettings> globalSettings;
    vandrelith::PresetSwitch presetSwitch;

    std::atomic<float>* bypassParameter = nullptr;
    static constexpr int bypassMixerCapacity = vandrelith::dsp::maximumDelaySamples;
    juce::dsp::DryWetMixer<float> bypassMixer { bypassMixerCapacity };
    juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear> bypassRamp;
    vandrelith::HostBypassDelay hostBypassDelay;
    juce::AudioProcessLoadMeasurer loadMeasurer;

    /** Serialises engine (re)configuration between the host's prepare/release/reset and the
        message thread's latency update; never taken on the audio thread. */
    std::recursive_mutex engineConfigurationLock;

    int preparedBlockSize = 0;
    vandrelith::MidiSlicer midiSlicer;

    // A restore off the message thread asks it to bring the preset library up to date.
    std::atomic<bool> databaseReloadPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
