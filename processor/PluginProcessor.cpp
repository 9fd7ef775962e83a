#include "processor/PluginProcessor.h"

#include "gui/shell/EditorFactory.h"
#include "presets/PresetFileFormat.h"
#include "processor/DataPaths.h"
#include "processor/InitPresetFile.h"
#include "processor/ParameterHelpers.h"
#include "processor/PluginParameters.h"
#include "processor/StateXml.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
constexpr int bypassStepSamples = 16;
constexpr int midiBytesPerChunk = 32768;

juce::String lookUpId (const ParameterStruct& record) { return record.id.getParamID(); }

constexpr auto pluginName = "Vandrelith";
constexpr auto vendorName = "ZORV Audio";
constexpr auto factoryPackName = "Factory";
constexpr float startUpOutputGainDb = -5.0f;
constexpr int timerIntervalMs = 20; // how soon a queued preset or a latency-affecting change applies

bool isMessageThread()
{
    // Without a message manager nothing could be posted: the calling thread is the only one.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, vandrelith::PluginState::stateType, PluginParameters::createParameterLayout()),
      hiddenParameters (hiddenCarrier, nullptr, vandrelith::PluginState::hiddenStateType, PluginParameters::createHiddenParameterLayout()),
      uiState (parameters.state, &undoManager),
      state (parameters, hiddenParameters, uiState, [this] { triggerAsyncUpdate(); }),
      inputGain (parameters.getRawParameterValue (lookUpId (PluginParameters::Mix::INPUT_GAIN)), -100.0f),
      engine (audioData, parameters, hiddenParameters),
      presetSwitch ([this] (const juce::ValueTree& tree) { applyTreeAsPresetLoad (tree); })
{
    static_assert (bypassMixerCapacity >= vandrelith::dsp::core::VandrelithProcessor::maximumDelay,
                   "the bypass mixer delays the dry signal by the whole engine latency");

    bypassParameter = parameters.getRawParameterValue (lookUpId (PluginParameters::Mix::BYPASS));
    jassert (bypassParameter != nullptr);

    for (const auto& id : PluginParameters::parameterList)
        parameters.addParameterListener (id, this);
    for (const auto& id : PluginParameters::hiddenParameterList)
        hiddenParameters.addParameterListener (id, this);
    uiState.tree.addListener (this);

    state.setInOutLock (static_cast<bool> (uiState.get (vandrelith::UIState::IN_OUT_LOCK)));
    initialisePresetLibrary();
    createGlobalSettings();

    // Runs for the processor's life, started once the library exists: it applies queued preset trees
    // and latency-affecting changes, and tells the library's listeners of dirty flips made on other threads.
    startTimer (timerIntervalMs);
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    stopTimer();
    uiState.tree.removeListener (this);
    for (const auto& id : PluginParameters::parameterList)
        parameters.removeParameterListener (id, this);
    for (const auto& id : PluginParameters::hiddenParameterList)
        hiddenParameters.removeParameterListener (id, this);
    cancelPendingUpdate();
}

//==============================================================================
const juce::String AudioPluginAudioProcessor::getName() const { return pluginName; }
double AudioPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool AudioPluginAudioProcessor::acceptsMidi() const { return true; }
bool AudioPluginAudioProcessor::producesMidi() const { return false; }
bool AudioPluginAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorParameter* AudioPluginAudioProcessor::getBypassParameter() const { return nullptr; }
juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor() { return vandrelith::createPluginEditor (*this); }

bool AudioPluginAudioProcessor::hasEditor() const { return true; }
int AudioPluginAudioProcessor::getNumPrograms() { return 1; }
int AudioPluginAudioProcessor::getCurrentProgram() { return 0; }
void AudioPluginAudioProcessor::setCurrentProgram (int) {}
const juce::String AudioPluginAudioProcessor::getProgramName (int) { return "Default"; }
void AudioPluginAudioProcessor::changeProgramName (int, const juce::String&) {}
void AudioPluginAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept
{
    juce::AudioProcessor::setNonRealtime (isNonRealtime);
    // Offline renders wait for every pitch frame instead of skipping late ones.
    engine.getPitchTracker().setNonRealtime (isNonRealtime);
}

bool AudioPluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto output = layouts.getMainOutputChannelSet();

    if (input.size() == 0)
        return false;
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return input == output;
}

//==============================================================================
void AudioPluginAudioProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    const std::scoped_lock configuring (engineConfigurationLock);
    audioData.sampleRate.store (sampleRate, std::memory_order_relaxed);
    loadMeasurer.reset (sampleRate, maximumBlockSize);

    preparedBlockSize = juce::jmax (1, maximumBlockSize);
    const auto processingChannels = (juce::uint32) juce::jmax (1, getTotalNumInputChannels(), getTotalNumOutputChannels());
    const juce::dsp::ProcessSpec spec { sampleRate, (juce::uint32) preparedBlockSize, processingChannels };

    inputGain.prepare (spec);
    engine.prepare (spec);

    const auto bypassedNow = bypassParameter->load (std::memory_order_relaxed) > 0.5f;
    bypassMixer.setWetMixProportion (bypassedNow ? 0.0f : 1.0f);
    bypassMixer.prepare (spec);
    bypassRamp.reset ((double) juce::jmax (1, (int) std::floor (0.1 * sampleRate)), 1.0);
    bypassRamp.setCurrentAndTargetValue (bypassedNow ? 0.0f : 1.0f);

    for (const auto& id : PluginParameters::getLatencyAffectingIds())
        applyLatencyAffectingChange (id);

    inputLevel.prepare (juce::jmax (1, getTotalNumInputChannels()), sampleRate, 0.1);
    outputLevel.prepare (juce::jmax (1, getTotalNumOutputChannels()), sampleRate, 0.1);
    outputLevel.setReleaseTimeMs (100);

    autoGain.prepare (sampleRate, getTotalNumInputChannels(), preparedBlockSize);

    midiSlicer.prepare (midiBytesPerChunk);

    recomputeLatency();
}

void AudioPluginAudioProcessor::releaseResources()
{
    const std::scoped_lock configuring (engineConfigurationLock);
    // Every engine thread is asked to stop before any is waited for, so that their stops overlap.
    engine.getOutputSpectrum().requestStop();
    engine.getSubSpectrum().requestStop();
    engine.getPitchTracker().releaseResources();
    engine.getOutputSpectrum().stopThread (500);
    engine.getSubSpectrum().stopThread (500);

    hostBypassDelay.clear();

    // A preset queued behind the fade must not wait for blocks that may never come again.
    presetSwitch.applyNow();
    presetSwitch.resetFade();
}

void AudioPluginAudioProcessor::reset()
{
    const std::scoped_lock configuring (engineConfigurationLock);
    engine.reset();
    hostBypassDelay.clear();
}

//==============================================================================
void AudioPluginAudioProcessor::configureHostBypassDelay (int delaySamples)
{
    hostBypassDelay.configure (delaySamples, juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 1));
}

void AudioPluginAudioProcessor::applyLatencyAffectingChange (const juce::String& id)
{
    if (auto* tree = ParameterHelpers::treeHolding (id, parameters, hiddenParameters))
        engine.applyLatencyAffectingChange (id, tree->getRawParameterValue (id)->load());
}

void AudioPluginAudioProcessor::recomputeLatency()
{
    engine.updateLatency();

    // The limiter's lookahead delays the output on top of the engine, so the host hears both.
    auto* limiterLookahead = hiddenParameters.getRawParameterValue (lookUpId (PluginParameters::Mix::LIMITER_LOOKAHEAD));
    const auto lookaheadMs = limiterLookahead != nullptr ? limiterLookahead->load() : 0.0f;
    const auto latency = engine.getLimiter().lookaheadSamplesFor (lookaheadMs) + engine.getTotalLatency();

    setLatencySamples (latency);
    bypassMixer.setWetLatency ((float) latency);
    configureHostBypassDelay (latency);
    autoGain.setDryDelay (latency);
}

void AudioPluginAudioProcessor::applyPendingLatencyChanges()
{
    const auto taken = latencyChangePending.takeAll();
    if (std::none_of (taken.begin(), taken.end(), [] (bool flagged) { return flagged; }))
        return;

    // The host may prepare or release on its own thread while this runs on the message thread.
    const std::scoped_lock configuring (engineConfigurationLock);
    suspendProcessing (true);

    const auto& ids = PluginParameters::getLatencyAffectingIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (taken[i])
            applyLatencyAffectingChange (ids[i]);

    recomputeLatency();
    suspendProcessing (false);
}

//==============================================================================
void AudioPluginAudioProcessor::storeHostPlayState() noexcept
{
    bool playing = false;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            playing = position->getIsPlaying();

    audioData.hostPlaying.store (playing, std::memory_order_relaxed);
    audioData.lastBlockMillis.store (juce::Time::getMillisecondCounter(), std::memory_order_relaxed);
}

bool AudioPluginAudioProcessor::containsNonFinite (const juce::AudioBuffer<float>& buffer) noexcept
{
    if (buffer.hasBeenCleared())
        return false;

    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        const auto* samples = buffer.getReadPointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (samples[i]))
                return true;
    }
    return false;
}

void AudioPluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    storeHostPlayState();

    const auto total = buffer.getNumSamples();
    if (total == 0)
        return; // nothing to do, and the load meter cannot time a block of no samples

    if (preparedBlockSize <= 0)
    {
        buffer.clear();
        return;
    }

    if (total <= preparedBlockSize)
    {
        processChunk (buffer, midi);
        return;
    }

    // A host may send more than it announced: work through it in pieces the stages were sized for,
    // each with its own MIDI re-timed; a piece ends early where its MIDI would outgrow the reserve.
    midiSlicer.begin (midi, total);
    for (int start = 0; start < total;)
    {
        const auto length = midiSlicer.fill (start, juce::jmin (preparedBlockSize, total - start));
        if (length == 0)
        {
            // More events on one sample than the reserve holds: the engine takes them without audio.
            engine.process (buffer, midiSlicer.slice(), 0);
            continue;
        }

        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processChunk (piece, midiSlicer.slice());
        start += length;
    }
}

void AudioPluginAudioProcessor::processChunk (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const auto n = buffer.getNumSamples();

    {
        juce::AudioProcessLoadMeasurer::ScopedTimer timer (loadMeasurer, n);

        // A non-finite input would otherwise live on in the dry delay and the meters long after this block.
        const auto inputWasNonFinite = containsNonFinite (buffer);
        if (inputWasNonFinite)
            buffer.clear();

        hostBypassDelay.feed (buffer, n);

        juce::dsp::AudioBlock<float> block (buffer);
        bypassMixer.pushDrySamples (block);

        autoGain.feedDry (buffer, n);
        const auto matchingGain = autoGain.isActive();

        inputGain.process (buffer, n);
        inputLevel.measureBlock (buffer);

        engine.process (buffer, midi, n);

        const auto bypassTarget = bypassParameter->load (std::memory_order_relaxed) > 0.5f ? 0.0f : 1.0f;
        if (! juce::approximatelyEqual (bypassTarget, bypassRamp.getTargetValue()))
            bypassRamp.setTargetValue (bypassTarget);

        for (int start = 0; start < n; start += bypassStepSamples)
        {
            const auto length = juce::jmin (bypassStepSamples, n - start);
            bypassRamp.skip (length);
            bypassMixer.setWetMixProportion (bypassRamp.getCurrentValue());
            bypassMixer.mixWetSamples (block.getSubBlock ((size_t) start, (size_t) length));
        }

        // Checked before the output meter so that a bad block never leaves a meter at NaN.
        if (inputWasNonFinite || containsNonFinite (buffer))
        {
            engine.reset();
            buffer.clear();
        }

        outputLevel.measureBlock (buffer);

        if (matchingGain)
            autoGain.measure (buffer, n);
    }

    audioData.loadPercent.store ((float) loadMeasurer.getLoadAsPercentage(), std::memory_order_relaxed);

    presetSwitch.process (buffer, n, getSampleRate());
}

void AudioPluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    storeHostPlayState();
    hostBypassDelay.processBypassed (buffer);
}

//==============================================================================
void AudioPluginAudioProcessor::createGlobalSettings()
{
    globalSettings = std::make_unique<vandrelith::GlobalSettings> (
        vandrelith::DataPaths::settingsFolder (pluginName).getChildFile ("settings.zorv"), uiState.tree);
}

void AudioPluginAudioProcessor::initialisePresetLibrary()
{
    using plain_preset_manager::presets::PresetManager;

    plain_preset_manager::presets::presetsFormat.store (1);

    PresetManager::Options options;
    options.pluginName = pluginName;
    options.vendor = vendorName;
    options.extension = ".zorv";
    options.presetsFolder = vandrelith::DataPaths::presetsFolder (pluginName);
    options.settingsFolder = vandrelith::DataPaths::settingsFolder (pluginName);
    options.metadataFile = options.settingsFolder.getChildFile ("preset_metadata.xml");
    options.initPresetName = "INIT";
    options.stockPacks = { factoryPackName };
    options.packOrder = { factoryPackName, "User" };

    presetManager = std::make_unique<PresetManager> (
        options,
        [this]
        {
            // A preset saved right after a load must hold the loaded values, not those still playing.
            presetSwitch.applyNow();
            return vandrelith::StateXml::toPresetStateObject (saveStateForPreset());
        },
        [this] (const juce::var& presetState) { return applyPresetState (presetState); });

    // Written before any preset is applied and before the settings file is read: every parameter at
    // its default and the preset UI properties at their built-in defaults.
    vandrelith::InitPresetFile::write (presetManager->getOptions(), saveStateForPreset());
    presetManager->initialise();

    // A copy of the record: the pack list belongs to the library, which may rebuild it during the load.
    std::optional<plain_preset_manager::presets::PresetInfo> first;
    for (const auto& pack : presetManager->getPacks())
    {
        if (pack.name.equalsIgnoreCase (factoryPackName))
        {
            if (! pack.presets.empty())
                first = pack.presets.front();
            break;
        }
    }

    if (! first || ! presetManager->loadPreset (*first))
        return;

    uiState.set (vandrelith::UIState::CURRENT_PRESET_NAME, first->name);

    const vandrelith::PluginState::ScopedApplication applying (state);
    vandrelith::PluginState::writeParameter (parameters, lookUpId (PluginParameters::Mix::OUTPUT_GAIN), startUpOutputGainDb);
}

//==============================================================================
void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A project saved now must not store the old values under the new preset's name.
    presetSwitch.applyNow();

    if (auto xml = state.copyForChunk().createXml())
        copyXmlToBinary (*xml, destData);
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = vandrelith::StateXml::fromBinaryChunk (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Another plug-in's chunk changes nothing, the preset's dirty flag included.
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || ! tree.hasType (vandrelith::PluginState::stateType))
        return;

    // The host's state wins over a preset still waiting for its fade.
    presetSwitch.dropQueued();

    {
        const vandrelith::PluginState::ScopedApplication applying (state);
        state.apply (tree, false);
    }

    if (isMessageThread())
    {
        followRestoredPresetName();
    }
    else
    {
        databaseReloadPending.store (true);
        triggerAsyncUpdate();
    }
}

void AudioPluginAudioProcessor::followRestoredPresetName()
{
    if (presetManager == nullptr)
        return;

    // The restored state is the preset its name names, not the one loaded before it: the current
    // preset stays when it bears that name, otherwise the first preset with the name, or none.
    auto& library = *presetManager;
    const auto name = uiState.get (vandrelith::UIState::CURRENT_PRESET_NAME).toString().trim();
    const auto named = [&library, &name]() -> const plain_preset_manager::presets::PresetInfo*
    {
        const auto* current = library.getCurrentPreset();
        if (current != nullptr && name.isNotEmpty() && current->name.trim().equalsIgnoreCase (name))
            return current;
        return library.findPresetByName (name);
    };

    // The library as it is on disk now: another instance may have saved, added or removed presets
    // since. Through the scan cache that costs a look at each file; only what changed is read.
    if (library.getCurrentPreset() != nullptr || name.isNotEmpty())
        library.reloadDatabase();

    library.setCurrentPresetWithoutLoading (named());
    library.setDirty (false);
}

void AudioPluginAudioProcessor::runDeferredStateWork()
{
    state.catchUpOnMessageThread();

    if (databaseReloadPending.exchange (false))
        followRestoredPresetName();
}

juce::ValueTree AudioPluginAudioProcessor::saveStateForPreset()
{
    return state.copyForPreset();
}

void AudioPluginAudioProcessor::syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    vandrelith::PluginState::syncStoredParameterValue (tree, id, value);
}

bool AudioPluginAudioProcessor::shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool inOutLock)
{
    return vandrelith::PluginState::shouldKeepCurrentValueWhenLoadingPreset (id, inOutLock);
}

void AudioPluginAudioProcessor::applyPresetTree (const juce::ValueTree& tree, bool presetLoad)
{
    state.apply (tree, presetLoad);
}

//==============================================================================
bool AudioPluginAudioProcessor::applyPresetState (const juce::var& presetState)
{
    // Only a tree of this plug-in counts as applied: the library would otherwise show a foreign or
    // broken preset as loaded and clean while nothing changed.
    const auto tree = vandrelith::StateXml::fromPresetStateObject (presetState, vandrelith::PluginState::stateType);
    if (! tree.isValid())
        return false;

    if (getSampleRate() > 0.0)
        presetSwitch.queue (tree);
    else
        applyTreeAsPresetLoad (tree);

    return true;
}

void AudioPluginAudioProcessor::applyTreeAsPresetLoad (const juce::ValueTree& tree)
{
    const vandrelith::PluginState::ScopedApplication applying (state);
    state.apply (tree, true);
}

void AudioPluginAudioProcessor::applyPendingPresetTreeIfReady (double nowMs)
{
    presetSwitch.applyIfReady (nowMs);
}

//==============================================================================
void AudioPluginAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Any thread, the audio thread included: the flip only changes the library's flag, and the timer
    // tells its listeners on the message thread; a latency-affecting change only raises its flag for
    // the timer too. So automation never locks or posts from here.
    if (presetManager != nullptr && ! state.isApplying() && ! state.isLoading()
        && ! shouldKeepCurrentValueWhenLoadingPreset (parameterID, state.getInOutLock()))
        presetManager->setDirtyWithoutNotifying (true);

    latencyChangePending.raise (parameterID);
}

void AudioPluginAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == uiState.tree && property == vandrelith::UIState::IN_OUT_LOCK.key)
        state.setInOutLock (static_cast<bool> (uiState.get (vandrelith::UIState::IN_OUT_LOCK)));
}

void AudioPluginAudioProcessor::handleAsyncUpdate()
{
    // Preset-library rescan and UI-state restore asked for off the message thread.
    runDeferredStateWork();
    applyPendingLatencyChanges();
}

void AudioPluginAudioProcessor::timerCallback()
{
    presetSwitch.applyIfReady (juce::Time::getMillisecondCounterHiRes());

    applyPendingLatencyChanges();

    if (presetManager != nullptr)
        presetManager->deliverDirtyState();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
