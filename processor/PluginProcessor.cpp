#include "processor/PluginProcessor.h"

#include "gui/shell/PluginEditor.h"
#include "processor/PluginParameters.h"

#include <cmath>

namespace
{
constexpr auto pluginVersion = "1.0.2";
constexpr int bypassStepSamples = 16;
constexpr int midiBytesPerChunk = 32768;

juce::String lookUpId (const ParameterStruct& record) { return record.id.getParamID(); }
} // namespace

AudioPluginAudioProcessor::AudioPluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, "Vandrelith", PluginParameters::createParameterLayout()),
      hiddenParameters (hiddenCarrier, nullptr, hiddenStateType, PluginParameters::createHiddenParameterLayout()),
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

    startTimer (20);
}

AudioPluginAudioProcessor::~AudioPluginAudioProcessor()
{
    stopTimer();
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
void AudioPluginAudioProcessor::setNonRealtime (bool isNonRealtime) noexcept { juce::AudioProcessor::setNonRealtime (isNonRealtime); }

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

    chunkMidi.ensureSize (midiBytesPerChunk);

    recomputeLatency();
}

void AudioPluginAudioProcessor::releaseResources()
{
    engine.getOutputSpectrum().stopThread (500);
    engine.getSubSpectrum().stopThread (500);
    engine.getPitchTracker().reset();

    hostBypassIndex = 0;
    hostBypassRing.clear();
}

void AudioPluginAudioProcessor::reset()
{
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

    // A host may send more than it announced: work through it in pieces the stages were sized for.
    for (int start = 0; start < total; start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, total - start);
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        chunkMidi.clear();
        chunkMidi.addEvents (midi, start, length, -start);
        processChunk (piece, chunkMidi);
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
    }

    audioData.loadPercent.store ((float) loadMeasurer.getLoadAsPercentage(), std::memory_order_relaxed);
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
void AudioPluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    auto state = parameters.copyState();
    state.appendChild (hiddenParameters.copyState(), nullptr);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);

    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void AudioPluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr)
        return;

    applyingState = true;
    const auto wasLoading = loadingState.exchange (true);
    applyPresetTree (juce::ValueTree::fromXml (*xml), false);
    loadingState.store (wasLoading);
    applyingState = false;
}

void AudioPluginAudioProcessor::syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto child = tree.state.getChildWithProperty ("id", id);
    if (child.isValid())
        child.setProperty ("value", value, nullptr);
}

void AudioPluginAudioProcessor::applyPresetTree (const juce::ValueTree& tree, bool presetLoad)
{
    juce::ignoreUnused (presetLoad);

    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    const auto applyFrom = [] (juce::AudioProcessorValueTreeState& target, const juce::ValueTree& source, const juce::StringArray& ids)
    {
        for (const auto& id : ids)
        {
            const auto child = source.getChildWithProperty ("id", id);
            auto* parameter = target.getParameter (id);
            if (! child.isValid() || ! child.hasProperty ("value") || parameter == nullptr)
                continue;

            const auto value = (float) child.getProperty ("value");
            if (! std::isfinite (value))
                continue;

            const auto normalised = juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value));
            syncStoredParameterValue (target, id, value);
            if (std::abs (parameter->getValue() - normalised) > 1.0e-6f)
                parameter->setValueNotifyingHost (normalised);
        }
    };

    applyFrom (parameters, tree, PluginParameters::parameterList);

    const auto hiddenSource = tree.getChildWithName (hiddenStateType);
    applyFrom (hiddenParameters, hiddenSource.isValid() ? hiddenSource : tree, PluginParameters::hiddenParameterList);
}

//==============================================================================
void AudioPluginAudioProcessor::parameterChanged (const juce::String& parameterID, float)
{
    const auto& ids = PluginParameters::getLatencyAffectingIds();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        if (ids[i] == parameterID)
        {
            latencyChangePending[i].store (true);
            triggerAsyncUpdate();
            return;
        }
    }
}

void AudioPluginAudioProcessor::valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) {}

void AudioPluginAudioProcessor::handleAsyncUpdate()
{
    databaseReloadPending.store (false);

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
    // Nothing is ever queued yet: the preset switch uses this timer.
    stopTimer();
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new AudioPluginAudioProcessor();
}
