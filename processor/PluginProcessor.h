#pragma once

#include "dsp/analysis/LevelSource.h"
#include "dsp/core/VandrelithProcessor.h"
#include "dsp/mix/Gain.h"
#include "processor/AudioDataBridge.h"
#include "processor/DummyProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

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

    /** Writes a state tree into both parameter trees; presetLoad selects the preset rules. */
    void applyPresetTree (const juce::ValueTree& tree, bool presetLoad);

    /** Resizes the host-bypass delay; message thread while processing is suspended, or prepareToPlay. */
    void configureHostBypassDelay (int latencySamples);

    std::array<std::atomic<bool>, 5> latencyChangePending {};

    juce::UndoManager undoManager { 30000, 30 };
    juce::AudioProcessorValueTreeState parameters;
    zorv::DummyProcessor hiddenCarrier;
    const juce::Identifier hiddenStateType { "HPARAMS" };
    juce::AudioProcessorValueTreeState hiddenParameters;
    vandrelith::AudioDataBridge audioData;
    vandrelith::dsp::mix::Gain inputGain;
    vandrelith::LevelSource inputLevel, outputLevel;

    /** True while a state chunk or a preset tree is being applied; read from any thread. */
    std::atomic<bool> loadingState { false };

    vandrelith::dsp::core::VandrelithProcessor engine;

private:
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

    int preparedBlockSize = 0;
    juce::MidiBuffer chunkMidi;

    bool applyingState = false;
    std::atomic<bool> databaseReloadPending { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioPluginAudioProcessor)
};
