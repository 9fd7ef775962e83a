#include "processor/PluginProcessor.h"

#include "gui/shell/PluginEditor.h"
#include "presets/PresetFileFormat.h"
#include "processor/DataPaths.h"
#include "processor/InitPresetFile.h"
#include "processor/PluginParameters.h"
#include "processor/StateXml.h"

#include <cmath>
#include <optional>
#include <utility>

namespace
{
constexpr auto pluginVersion = "1.0.2";
constexpr int bypassStepSamples = 16;
constexpr int midiBytesPerChunk = 32768;

juce::String lookUpId (const ParameterStruct& record) { return record.id.getParamID(); }

constexpr auto pluginName = "Vandrelith";
constexpr auto vendorName = "ZORV Audio";
constexpr auto factoryPackName = "Factory";
constexpr float startUpOutputGainDb = -5.0f;
constexpr double presetFallbackMs = 60.0;
constexpr int presetTimerIntervalMs = 20; // also how soon a latency-affecting change applies

bool isMessageThread()
{
    // Without a message manager nothing could be posted: the calling thread is the only one.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

/** Marks a state or preset apply for its length, so the parameter changes it makes mark nothing dirty.
    Applies from the host's thread and the message thread may overlap: the marks count depth, and the
    lock lets one apply finish before another starts or a save copies the state. */
class ScopedStateApplication
{
public:
    ScopedStateApplication (juce::CriticalSection& applicationLock, std::atomic<int>& applying, std::atomic<int>& loading)
        : lock (applicationLock), applyingDepth (applying), loadingDepth (loading)
    {
        applyingDepth.fetch_add (1);
        loadingDepth.fetch_add (1);
    }

    ~ScopedStateApplication()
    {
        loadingDepth.fetch_sub (1);
        applyingDepth.fetch_sub (1);
    }

private:
    const juce::ScopedLock lock;
    std::atomic<int>& applyingDepth;
    std::atomic<int>& loadingDepth;
};

/** The framework keeps "PARAM" children in the order of its own lookup table; saved states list them
    in host order, other children after them in their order. */
void putParametersInHostOrder (juce::ValueTree& state, const juce::StringArray& ids)
{
    struct HostOrder
    {
        const juce::StringArray& ids;

        int rank (const juce::ValueTree& child) const
        {
            const auto index = child.hasType ("PARAM") ? ids.indexOf (child.getProperty ("id").toString()) : -1;
            return index >= 0 ? index : ids.size();
        }

        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const { return rank (a) - rank (b); }
    };

    HostOrder order { ids };
    state.sort (order, nullptr, true);
}

/** Writes a value into the live parameter the way every programmatic write of the processor does. */
void writeParameter (juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter,
                     const juce::String& id, float plainValue, float normalised)
{
    AudioPluginAudioProcessor::syncStoredParameterValue (tree, id, plainValue);
    if (std::abs (parameter.getValue() - normalised) > 1.0e-6f)
        parameter.setValueNotifyingHost (normalised);
}
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "Vandrelith", PluginParameters::createParameterLayout()),
      hiddenParameters (hiddenCarrier, nullptr, hiddenStateType, PluginParameters::createHiddenParameterLayout()),
      uiState (parameters.state, &undoManager),
      inputGain (parameters.getRawParameterValue (lookUpId (PluginParameters::Mix::INPUT_GAIN)), -100.0f),
      engine (audioData, parameters, hiddenParameters)
{
    for (auto& flag : latencyChangePending)
        flag.store (false, std::memory_order_relaxed);

    bypassParameter = parameters.getRawParameterValue (lookUpId (PluginParameters::Mix::BYPASS));
    jassert (bypassParameter != nullptr);

    for (const auto& id : PluginParameters::parameterList)
        parameters.addParameterListener (id, this);
    for (const auto& id : PluginParameters::hiddenParameterList)
        hiddenParameters.addParameterListener (id, this);
    uiState.tree.addListener (this);

    inOutLock.store (static_cast<bool> (uiState.get (vandrelith::UIState::IN_OUT_LOCK)));
    initialisePresetLibrary();
    createGlobalSettings();

    // Runs for the processor's life, started once the library exists: it applies queued preset trees
    // and tells the library's listeners of dirty flips made on other threads.
    startTimer (presetTimerIntervalMs);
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
const juce::String AudioPluginAudioProcessor::getName() const { return "Vandrelith"; }
double AudioPluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool AudioPluginAudioProcessor::acceptsMidi() const { return true; }
bool AudioPluginAudioProcessor::producesMidi() const { return false; }
bool AudioPluginAudioProcessor::isMidiEffect() const { return false; }
juce::AudioProcessorParameter* AudioPluginAudioProcessor::getBypassParameter() const { return nullptr; }
juce::AudioProcessorEditor* AudioPluginAudioProcessor::createEditor() { return new AudioPluginAudioProcessorEditor (*this); }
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
    {
        auto* value = parameters.getRawParameterValue (id);
        if (value == nullptr)
            value = hiddenParameters.getRawParameterValue (id);
        if (value != nullptr)
            engine.applyLatencyAffectingChange (id, value->load());
    }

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
    engine.getOutputSpectrum().stopThread (500);
    engine.getSubSpectrum().stopThread (500);
    engine.getPitchTracker().releaseResources();

    hostBypassIndex = 0;
    hostBypassRing.clear();

    // A preset queued behind the fade must not wait for blocks that may never come again.
    applyPendingPresetTreeNow();
    presetFade.resetToRest();
}

void AudioPluginAudioProcessor::reset()
{
    const std::scoped_lock configuring (engineConfigurationLock);
    engine.reset();
    hostBypassIndex = 0;
    hostBypassRing.clear();
}

void AudioPluginAudioProcessor::recomputeLatency()
{
    engine.updateLatency();

    // The limiter's lookahead delays the output on top of the engine, so the host hears both.
    auto* limiterLookahead = hiddenParameters.getRawParameterValue ("out_limiter_lookahead");
    const auto lookaheadMs = limiterLookahead != nullptr ? limiterLookahead->load() : 0.0f;
    const auto latency = engine.getLimiter().lookaheadSamplesFor (lookaheadMs) + engine.getTotalLatency();

    setLatencySamples (latency);
    bypassMixer.setWetLatency ((float) latency);
    configureHostBypassDelay (latency);
    autoGain.setDryDelay (latency);
}

void AudioPluginAudioProcessor::configureHostBypassDelay (int latencySamples)
{
    const auto channels = juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels(), 1);
    const auto length = juce::jmax (1, latencySamples);
    const auto delay = juce::jmax (0, latencySamples);

    if (delay == hostBypassDelay && channels == hostBypassRing.getNumChannels() && length == hostBypassRing.getNumSamples())
        return;

    hostBypassDelay = delay;
    hostBypassIndex = 0;
    if (channels != hostBypassRing.getNumChannels() || length != hostBypassRing.getNumSamples())
        hostBypassRing.setSize (channels, length);
    hostBypassRing.clear();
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
    const auto channels = buffer.getNumChannels();

    {
        juce::AudioProcessLoadMeasurer::ScopedTimer timer (loadMeasurer, n);

        // A non-finite input would otherwise live on in the dry delay and the meters long after this block.
        const auto inputWasNonFinite = containsNonFinite (buffer);
        if (inputWasNonFinite)
            buffer.clear();

        if (hostBypassDelay > 0 && hostBypassRing.getNumSamples() > 0 && n > 0)
        {
            const auto ringLength = hostBypassRing.getNumSamples();
            const auto common = juce::jmin (channels, hostBypassRing.getNumChannels());
            for (int c = 0; c < common; ++c)
            {
                const auto* in = buffer.getReadPointer (c);
                auto* ring = hostBypassRing.getWritePointer (c);
                auto index = hostBypassIndex;
                for (int i = 0; i < n; ++i)
                {
                    ring[index] = in[i];
                    if (++index == ringLength)
                        index = 0;
                }
            }
            hostBypassIndex = (hostBypassIndex + n) % ringLength;
        }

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

    presetFade.process (buffer, n, getSampleRate());
}

void AudioPluginAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    storeHostPlayState();

    const auto n = buffer.getNumSamples();
    if (hostBypassDelay <= 0 || hostBypassRing.getNumSamples() == 0 || n <= 0)
        return;

    const auto ringLength = hostBypassRing.getNumSamples();
    const auto common = juce::jmin (buffer.getNumChannels(), hostBypassRing.getNumChannels());

    for (int c = 0; c < common; ++c)
    {
        auto* io = buffer.getWritePointer (c);
        auto* ring = hostBypassRing.getWritePointer (c);
        auto index = hostBypassIndex;
        for (int i = 0; i < n; ++i)
        {
            std::swap (io[i], ring[index]);
            if (++index == ringLength)
                index = 0;
        }
    }

    for (int c = common; c < buffer.getNumChannels(); ++c)
        buffer.clear (c, 0, n);

    hostBypassIndex = (hostBypassIndex + n) % ringLength;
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
            applyPendingPresetTreeNow();
            return vandrelith::StateXml::toPresetStateObject (saveStateForPreset());
        },
        [this] (const juce::var& state) { return applyPresetState (state); });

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

    const ScopedStateApplication applying (stateApplicationLock, applyingState, loadingState);
    const auto id = lookUpId (PluginParameters::Mix::OUTPUT_GAIN);
    if (auto* outputGain = parameters.getParameter (id))
        writeParameter (parameters, *outputGain, id, startUpOutputGainDb, outputGain->convertTo0to1 (startUpOutputGainDb));
}

//==============================================================================
void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // A project saved now must not store the old values under the new preset's name.
    applyPendingPresetTreeNow();

    auto state = copyStatesInHostOrder();
    if (auto ui = state.getChildWithName (vandrelith::UIState::TREE_TYPE); ui.isValid())
        vandrelith::UIState::removePropertiesNotInChunk (ui);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = vandrelith::StateXml::fromBinaryChunk (data, sizeInBytes);
    if (xml == nullptr)
        return;

    // Another plug-in's chunk changes nothing, the preset's dirty flag included.
    const auto tree = juce::ValueTree::fromXml (*xml);
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    // The host's state wins over a preset still waiting for its fade.
    if (takePendingPresetTree().isValid())
        presetFade.requestFadeIn();

    {
        const ScopedStateApplication applying (stateApplicationLock, applyingState, loadingState);
        applyPresetTree (tree, false);
    }

    if (isMessageThread())
    {
        reloadPresetDatabaseAfterRestore();
    }
    else
    {
        databaseReloadPending.store (true);
        triggerAsyncUpdate();
    }
}

void AudioPluginAudioProcessor::reloadPresetDatabaseAfterRestore()
{
    if (presetManager != nullptr && presetManager->getCurrentPreset() != nullptr)
    {
        presetManager->reloadDatabase();
        presetManager->setDirty (false);
    }
}

juce::ValueTree AudioPluginAudioProcessor::copyStatesInHostOrder()
{
    // Held while copying, so a restore that is half-way onto the live trees is never saved half.
    const juce::ScopedLock applying (stateApplicationLock);
    const juce::ScopedLock lock (deferredUiLock);

    auto state = parameters.copyState();
    overlayDeferredUiProperties (state);
    putParametersInHostOrder (state, PluginParameters::parameterList);

    auto hidden = hiddenParameters.copyState();
    putParametersInHostOrder (hidden, PluginParameters::hiddenParameterList);
    state.appendChild (hidden, nullptr);
    return state;
}

juce::ValueTree AudioPluginAudioProcessor::saveStateForPreset()
{
    auto state = copyStatesInHostOrder();

    const auto midiInputId = lookUpId (PluginParameters::Analysis::MIDI_INPUT);
    for (auto i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty ("id").toString() == midiInputId)
            state.removeChild (i, nullptr);

    if (auto ui = state.getChildWithName (vandrelith::UIState::TREE_TYPE); ui.isValid())
        vandrelith::UIState::removePropertiesNotInPresets (ui);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);
    return state;
}

void AudioPluginAudioProcessor::syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto child = tree.state.getChildWithProperty ("id", id);
    if (child.isValid())
        child.setProperty ("value", value, nullptr);
}

bool AudioPluginAudioProcessor::shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool lockInputAndOutput)
{
    if (lockInputAndOutput && (id == lookUpId (PluginParameters::Mix::INPUT_GAIN) || id == lookUpId (PluginParameters::Mix::OUTPUT_GAIN)))
        return true;

    return id == lookUpId (PluginParameters::Analysis::MIDI_INPUT)
        || id == lookUpId (PluginParameters::Analysis::SCALE_TYPE)
        || id == lookUpId (PluginParameters::Analysis::SCALE_ROOT)
        || id == lookUpId (PluginParameters::Settings::PROCESSING_MODE);
}

void AudioPluginAudioProcessor::applyPresetTree (const juce::ValueTree& tree, bool presetLoad)
{
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    const auto lock = inOutLock.load (std::memory_order_relaxed);
    const auto isInit = static_cast<bool> (tree.getProperty (vandrelith::InitPresetFile::initPresetProperty, false));
    const auto outputGainId = lookUpId (PluginParameters::Mix::OUTPUT_GAIN);

    const auto skipped = [&] (const juce::String& id)
    {
        // The INIT preset always sets the output gain, lock or not.
        return presetLoad && shouldKeepCurrentValueWhenLoadingPreset (id, lock) && ! (isInit && id == outputGainId);
    };

    if (presetLoad)
    {
        // Older presets lack this switch; it must not survive from the previous preset.
        const auto id = lookUpId (PluginParameters::SubLayer::PERCUSSIVE);
        if (auto* percussive = parameters.getParameter (id))
        {
            const auto normalisedDefault = percussive->getDefaultValue();
            writeParameter (parameters, *percussive, id, percussive->convertFrom0to1 (normalisedDefault), normalisedDefault);
        }
    }

    const auto applyFrom = [&skipped] (juce::AudioProcessorValueTreeState& target, const juce::ValueTree& source, const juce::StringArray& ids)
    {
        for (const auto& id : ids)
        {
            if (skipped (id))
                continue;

            const auto child = source.getChildWithProperty ("id", id);
            auto* parameter = target.getParameter (id);
            if (! child.isValid() || ! child.hasProperty ("value") || parameter == nullptr)
                continue;

            const auto value = (float) child.getProperty ("value");
            if (! std::isfinite (value))
                continue;

            writeParameter (target, *parameter, id, value, juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value)));
        }
    };

    applyFrom (parameters, tree, PluginParameters::parameterList);

    const auto hiddenSource = tree.getChildWithName (hiddenStateType);
    applyFrom (hiddenParameters, hiddenSource.isValid() ? hiddenSource : tree, PluginParameters::hiddenParameterList);

    const auto uiSource = tree.getChildWithName (vandrelith::UIState::TREE_TYPE);
    if (uiSource.isValid())
    {
        auto properties = uiSource.createCopy();
        if (presetLoad)
            vandrelith::UIState::removePropertiesNotInPresets (properties);
        else
            vandrelith::UIState::removePropertiesNotInChunk (properties);

        applyUiProperties (properties);
    }
}

void AudioPluginAudioProcessor::applyUiProperties (const juce::ValueTree& properties)
{
    if (isMessageThread())
    {
        // Older values still waiting from another thread must not land on top of these.
        applyDeferredUiProperties();
        for (int i = 0; i < properties.getNumProperties(); ++i)
        {
            const auto name = properties.getPropertyName (i);
            uiState.tree.setProperty (name, properties.getProperty (name), nullptr);
        }
        return;
    }

    {
        const juce::ScopedLock lock (deferredUiLock);
        if (! deferredUiProperties.isValid())
            deferredUiProperties = juce::ValueTree (vandrelith::UIState::TREE_TYPE);

        for (int i = 0; i < properties.getNumProperties(); ++i)
        {
            const auto name = properties.getPropertyName (i);
            deferredUiProperties.setProperty (name, properties.getProperty (name), nullptr);
        }
    }

    triggerAsyncUpdate();
}

void AudioPluginAudioProcessor::applyDeferredUiProperties()
{
    // The lock spans the writes: a host thread saving meanwhile sees either the values still
    // waiting here or the tree with all of them, never the tree half-way.
    const juce::ScopedLock lock (deferredUiLock);
    const auto properties = std::exchange (deferredUiProperties, {});
    if (! properties.isValid())
        return;

    for (int i = 0; i < properties.getNumProperties(); ++i)
    {
        const auto name = properties.getPropertyName (i);
        uiState.tree.setProperty (name, properties.getProperty (name), nullptr);
    }
}

void AudioPluginAudioProcessor::overlayDeferredUiProperties (juce::ValueTree& stateCopy) const
{
    const juce::ScopedLock lock (deferredUiLock);
    if (! deferredUiProperties.isValid())
        return;

    auto ui = stateCopy.getChildWithName (vandrelith::UIState::TREE_TYPE);
    if (! ui.isValid())
        return;

    for (int i = 0; i < deferredUiProperties.getNumProperties(); ++i)
    {
        const auto name = deferredUiProperties.getPropertyName (i);
        ui.setProperty (name, deferredUiProperties.getProperty (name), nullptr);
    }
}

void AudioPluginAudioProcessor::runDeferredStateWork()
{
    applyDeferredUiProperties();

    if (databaseReloadPending.exchange (false))
        reloadPresetDatabaseAfterRestore();
}

//==============================================================================
bool AudioPluginAudioProcessor::applyPresetState (const juce::var& presetState)
{
    // Only a tree of this plug-in counts as applied: the library would otherwise show a foreign or
    // broken preset as loaded and clean while nothing changed.
    const auto tree = vandrelith::StateXml::fromPresetStateObject (presetState, parameters.state.getType());
    if (! tree.isValid())
        return false;

    if (getSampleRate() > 0.0)
        queuePresetTree (tree);
    else
        applyTreeAsPresetLoad (tree);

    return true;
}

void AudioPluginAudioProcessor::applyTreeAsPresetLoad (const juce::ValueTree& tree)
{
    const ScopedStateApplication applying (stateApplicationLock, applyingState, loadingState);
    applyPresetTree (tree, true);
}

void AudioPluginAudioProcessor::queuePresetTree (const juce::ValueTree& tree)
{
    {
        const juce::ScopedLock lock (presetQueueLock);
        pendingPresetTree = tree;
        presetQueuedAtMs = juce::Time::getMillisecondCounterHiRes();
        presetFade.requestFadeOut();
    }
}

juce::ValueTree AudioPluginAudioProcessor::takePendingPresetTree()
{
    const juce::ScopedLock lock (presetQueueLock);
    auto tree = std::exchange (pendingPresetTree, {});
    if (tree.isValid())
        presetFade.clearProgress();
    return tree;
}

bool AudioPluginAudioProcessor::hasPendingPresetTree() const
{
    const juce::ScopedLock lock (presetQueueLock);
    return pendingPresetTree.isValid();
}

double AudioPluginAudioProcessor::getPresetQueuedAtMs() const
{
    const juce::ScopedLock lock (presetQueueLock);
    return presetQueuedAtMs;
}

void AudioPluginAudioProcessor::applyPendingPresetTreeIfReady (double nowMs)
{
    juce::ValueTree tree;
    {
        const juce::ScopedLock lock (presetQueueLock);
        if (! pendingPresetTree.isValid())
            return;

        // A fade that has started is always waited for; the time-out only covers an audio thread that
        // never took the request.
        const auto faded = presetFade.isSilent();
        const auto timedOut = ! presetFade.hasFadeStarted() && nowMs - presetQueuedAtMs > presetFallbackMs;
        if (! faded && ! timedOut)
            return;

        tree = std::exchange (pendingPresetTree, {});
        presetFade.clearProgress();
    }

    applyTreeAsPresetLoad (tree);

    // Also after the time-out: the audio thread may have taken the fade-out just now, and the output
    // must come back rather than stay silent.
    presetFade.requestFadeIn();
}

void AudioPluginAudioProcessor::applyPendingPresetTreeNow()
{
    const auto tree = takePendingPresetTree();
    if (! tree.isValid())
        return;

    applyTreeAsPresetLoad (tree);
    presetFade.requestFadeIn();
}

//==============================================================================
void AudioPluginAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    // Any thread, the audio thread included: the flip only changes the library's flag, and the timer
    // tells its listeners on the message thread; a latency-affecting change only raises its flag for
    // the timer too. So automation never locks or posts from here.
    if (presetManager != nullptr && applyingState.load() == 0 && loadingState.load() == 0
        && ! shouldKeepCurrentValueWhenLoadingPreset (parameterID, inOutLock.load (std::memory_order_relaxed)))
        presetManager->setDirtyWithoutNotifying (true);

    const auto& ids = PluginParameters::getLatencyAffectingIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == parameterID)
        {
            // Picked up by the timer: posting an update from here would lock the message queue.
            latencyChangePending[i].store (true);
            return;
        }
    }
}

void AudioPluginAudioProcessor::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    if (tree == uiState.tree && property == vandrelith::UIState::IN_OUT_LOCK.key)
        inOutLock.store (static_cast<bool> (uiState.get (vandrelith::UIState::IN_OUT_LOCK)), std::memory_order_relaxed);
}

void AudioPluginAudioProcessor::handleAsyncUpdate()
{
    // Preset-library rescan and UI-state restore asked for off the message thread.
    runDeferredStateWork();
    applyPendingLatencyChanges();
}

void AudioPluginAudioProcessor::applyPendingLatencyChanges()
{
    const auto& ids = PluginParameters::getLatencyAffectingIds();
    std::array<bool, 5> taken {};
    auto any = false;
    for (size_t i = 0; i < ids.size(); ++i)
    {
        taken[i] = latencyChangePending[i].exchange (false);
        any = any || taken[i];
    }

    if (! any)
        return;

    // The host may prepare or release on its own thread while this runs on the message thread.
    const std::scoped_lock configuring (engineConfigurationLock);
    suspendProcessing (true);

    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (! taken[i])
            continue;

        auto* value = parameters.getRawParameterValue (ids[i]);
        if (value == nullptr)
            value = hiddenParameters.getRawParameterValue (ids[i]);
        if (value != nullptr)
            engine.applyLatencyAffectingChange (ids[i], value->load());
    }

    recomputeLatency();
    suspendProcessing (false);
}

void AudioPluginAudioProcessor::timerCallback()
{
    applyPendingPresetTreeIfReady (juce::Time::getMillisecondCounterHiRes());

    applyPendingLatencyChanges();

    if (presetManager != nullptr)
        presetManager->deliverDirtyState();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
