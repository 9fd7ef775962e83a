#include "dsp/core/VandrelithProcessor.h"

#include "dsp/HelperFunctions.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace vandrelith::dsp::core
{
namespace
{
float load (const std::atomic<float>* parameter, float fallback) noexcept
{
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : fallback;
}

constexpr float outputGainFloorDb = -24.0f;
constexpr float silenceThreshold = 0.003f;
constexpr float quietDryLeg = 0.001f;

void sizeAndClear (juce::AudioBuffer<float>& buffer, int channels, int samples)
{
    buffer.setSize (channels, samples, false, true, true);
    buffer.clear();
}
} // namespace

VandrelithProcessor::VandrelithProcessor (AudioDataBridge& bridge,
                                          juce::AudioProcessorValueTreeState& mainParameters,
                                          juce::AudioProcessorValueTreeState& hidden)
    : audioData (bridge),
      parameters (mainParameters),
      hiddenParameters (hidden),
      mixParameter (mainParameters.getRawParameterValue ("out_mix")),
      soloParameter (mainParameters.getRawParameterValue ("sub_solo")),
      slopeParameter (mainParameters.getRawParameterValue ("sub_slope")),
      widthLowParameter (mainParameters.getRawParameterValue ("sub_width_low")),
      widthHighParameter (mainParameters.getRawParameterValue ("sub_width_high")),
      pitchTracker (mainParameters, bridge),
      polyphony (bridge),
      subExtraction (pitchTracker, mainParameters),
      envelopeFollower (mainParameters),
      saturation (mainParameters),
      resonance (mainParameters),
      rootBoost (mainParameters),
      compressor (mainParameters),
      outputGain (mainParameters.getRawParameterValue ("out_gain"), outputGainFloorDb),
      limiter (mainParameters, hidden),
      transientShaper (mainParameters),
      monoBass (mainParameters),
      bandLevels (mainParameters)
{
    if (auto* mode = hidden.getParameter ("processing_mode"))
        processingMode = (int) mode->convertFrom0to1 (mode->getDefaultValue());

    subExtraction.getGenerator().setProcessingMode (processingMode);
    subExtraction.getGenerator().setRealignEnabled (true);

    percussiveParameter = mainParameters.getRawParameterValue ("sub_percussive");
    subActiveParameter = mainParameters.getRawParameterValue ("sub_active");
    subGainParameter = mainParameters.getRawParameterValue ("sub_gain");
    dryAllpassOn = dryAllpassRule();
}

VandrelithProcessor::~VandrelithProcessor()
{
    subSpectrum.requestStop();
    outputSpectrum.requestStop();
    subSpectrum.stopThread (500);
    outputSpectrum.stopThread (500);
}

//==============================================================================
bool VandrelithProcessor::dryAllpassRule() const noexcept
{
    return percussiveParameter != nullptr && subActiveParameter != nullptr && subGainParameter != nullptr
        && load (percussiveParameter, 0.0f) < 0.5f && load (subActiveParameter, 1.0f) > 0.5f
        && load (subGainParameter, 0.0f) > -99.0f;
}

float VandrelithProcessor::mixTarget() const noexcept
{
    return load (soloParameter, 0.0f) > 0.5f ? 1.0f : load (mixParameter, 1.0f);
}

float VandrelithProcessor::midiFadeTarget() const noexcept
{
    const auto midiMode = pitchTracker.getSourceMode() == analysis::PitchTracker::midiSourceMode;
    return midiMode && ! pitchTracker.isMidiNoteHeld() ? 0.0f : 1.0f;
}

void VandrelithProcessor::clearDryBuffers() noexcept
{
    dryCopy.clear();
    dryLeg.clear();
    monoBuffer.clear();
}

//==============================================================================
void VandrelithProcessor::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = spec.sampleRate;
    preparedBlockSize = (int) juce::jmax (1u, spec.maximumBlockSize);
    preparedChannels = juce::jlimit (1, maxChannels, (int) spec.numChannels);
    const auto blockSize = preparedBlockSize;

    dryLegPeak = 0.0f;
    dryAllpassOn = dryAllpassRule();
    switchCounter = -1;

    sizeAndClear (dryCopy, preparedChannels, blockSize);
    sizeAndClear (dryLeg, preparedChannels, blockSize);
    sizeAndClear (monoBuffer, 1, blockSize);

    const juce::dsp::ProcessSpec engineSpec { sampleRate, (juce::uint32) blockSize, (juce::uint32) preparedChannels };
    dryLegDelay.prepare (engineSpec);
    mixDelay.prepare (engineSpec);

    mixRamp.reset (sampleRate, 0.03);
    mixRamp.setCurrentAndTargetValue (mixTarget());
    midiFade.prepare (sampleRate, maximumDelay, midiFadeTarget() > 0.5f);

    pitchTracker.prepare (sampleRate, blockSize);
    polyphony.prepare (sampleRate);
    silenceLevel = 0.0f;
    inputSilent = true;

    subExtraction.prepare (sampleRate, blockSize);
    envelopeFollower.prepare (sampleRate, blockSize);
    dryLegAllpass.prepare (sampleRate, blockSize, preparedChannels);
    mixAllpass.prepare (sampleRate, blockSize, preparedChannels);

    saturation.prepare (engineSpec);
    resonance.setTrackedPitch (pitchTracker.getPitch (PitchConsumer::Resonance));
    resonance.prepare (engineSpec);
    rootBoost.setTrackedPitch (pitchTracker.getPitch (PitchConsumer::RootBoost));
    rootBoost.prepare (engineSpec);
    compressor.prepare (engineSpec);
    monoBass.prepare (engineSpec);
    outputGain.prepare (engineSpec);
    limiter.prepare (engineSpec);
    bandLevels.prepare (engineSpec);
    transientShaper.prepare ({ sampleRate, (juce::uint32) blockSize, 1 });

    sizeAndClear (detectionBuffer, 1, blockSize);
    sizeAndClear (gateInput, 1, blockSize);
    sizeAndClear (centreBuffer, 1, blockSize);
    resonancePitch.assign ((size_t) blockSize, 0.0f);
    rootBoostPitch.assign ((size_t) blockSize, 0.0f);

    outputSpectrum.prepare (sampleRate, blockSize);
    subSpectrum.prepare (sampleRate, blockSize);

    updateLatency();
}

void VandrelithProcessor::reset()
{
    dryLegDelay.reset();
    mixDelay.reset();

    dryLegPeak = 0.0f;
    dryAllpassOn = dryAllpassRule();
    switchCounter = -1;

    mixRamp.setCurrentAndTargetValue (mixTarget());
    clearDryBuffers();

    pitchTracker.reset();
    midiFade.clearHistory (midiFadeTarget() > 0.5f);
    polyphony.reset();
    silenceLevel = 0.0f;
    inputSilent = true;

    subExtraction.reset();
    dryLegAllpass.reset();
    mixAllpass.reset();
    saturation.reset();
    envelopeFollower.reset();

    resonance.setTrackedPitch (pitchTracker.getPitch (PitchConsumer::Resonance));
    resonance.reset();
    rootBoost.setTrackedPitch (pitchTracker.getPitch (PitchConsumer::RootBoost));
    rootBoost.reset();
    compressor.reset();
    audioData.compressionGainReductionDb.store (0.0f, std::memory_order_relaxed);
    monoBass.reset();
    limiter.reset();
    bandLevels.reset();
    transientShaper.reset();
    detectionBuffer.clear();
}

//==============================================================================
int VandrelithProcessor::reportedHalfWindow (double fs) noexcept
{
    // The nominal 80 ms window in double precision: 1764 samples at 44.1 kHz, 1920 at 48 kHz. The
    // shifter sizes its own window from the single-precision constant (3527 at 44.1 kHz); the half
    // sample between them is far below what the dry path's alignment can hear.
    return (int) (0.08 * fs) / 2;
}

void VandrelithProcessor::applyLatencyAffectingChange (const juce::String& id, float value)
{
    if (id == "pitch_midi_input")
    {
        pitchTracker.setSourceMode (value != 0.0f ? analysis::PitchTracker::midiSourceMode
                                                  : analysis::PitchTracker::modelSourceMode);
    }
    else if (id == "processing_mode")
    {
        processingMode = (int) value;
        subExtraction.getGenerator().setProcessingMode (processingMode);
    }
    else if (id == "pitch_lookahead")
    {
        subExtraction.setLookahead (value);
    }
    else if (id == "sat_quality")
    {
        saturation.applyQualityChangeNow();
    }
    else
    {
        return;
    }

    pitchTracker.setDetectionEnabled (processingMode == pitchTrackedMode
                                      || pitchTracker.getSourceMode() == analysis::PitchTracker::midiSourceMode);
    updateLatency();
}

void VandrelithProcessor::updateLatency()
{
    auto pathLatency = 0.0f;
    auto gateDelay = 0.0f;

    if (processingMode == pitchTrackedMode)
    {
        const auto sourceLatency = (float) pitchTracker.getLatency();
        const auto halfWindow = subExtraction.getGenerator().getProcessingMode() != zeroLatencyMode ? reportedHalfWindow (sampleRate) : 0;
        gateDelay = (float) (subExtraction.getLookaheadSamples() + (std::size_t) halfWindow);
        pathLatency = std::max (gateDelay, sourceLatency);
    }

    const auto total = pathLatency + saturation.getLatencyInSamples();
    pitchPathLatency = pathLatency;
    totalLatency = (std::size_t) total;

    dryLegDelay.setDelay (pathLatency);
    mixDelay.setDelay (total);
    envelopeFollower.setGateDelay (gateDelay);

    // The shifter's output is late by half its window: played notes reach the pitch-following
    // stages as late, as the model's pitch does (its latency is about the same). The generated sub
    // is late by the lookahead on top, and so are the held notes that fade it.
    pitchTracker.getMidiSource().setTrackDelay (processingMode == pitchTrackedMode ? reportedHalfWindow (sampleRate) : 0);
    midiFade.setDelay ((int) subExtraction.getLookaheadSamples());

    if (! (total > 0.0f))
    {
        dryLegDelay.reset();
        mixDelay.reset();
        envelopeFollower.reset();
        clearDryBuffers();
    }
}

//==============================================================================
void VandrelithProcessor::runDelay (LinearDelay& line, juce::AudioBuffer<float>& target, int numChannels, int numSamples) noexcept
{
    for (int c = 0; c < numChannels; ++c)
        line.process (c, target.getWritePointer (c), numSamples);
}

void VandrelithProcessor::fillPitchFeed (PitchConsumer consumer, std::vector<float>& feed, int numSamples) noexcept
{
    // Each consumer's fallback state advances once per sample, in order, whether or not its
    // module uses every value.
    for (int i = 0; i < numSamples; ++i)
        feed[(size_t) i] = pitchTracker.getPitchAtSample (consumer, i);
}

void VandrelithProcessor::processSub (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept
{
    const auto n = juce::jlimit (0, preparedBlockSize, numSamples);
    const auto channels = buffer.getNumChannels();
    auto* mono = monoBuffer.getWritePointer (0);

    // The mono sum of the input.
    if (n > 0 && channels > 0)
    {
        if (channels == 1)
            juce::FloatVectorOperations::copy (mono, buffer.getReadPointer (0), n);
        else
        {
            juce::FloatVectorOperations::add (mono, buffer.getReadPointer (0), buffer.getReadPointer (1), n);
            juce::FloatVectorOperations::multiply (mono, 0.5f, n);
        }
    }
    else if (n > 0)
    {
        juce::FloatVectorOperations::clear (mono, n);
    }

    // The silence follower, and the undelayed copy the gate listens to.
    auto* gate = gateInput.getWritePointer (0);
    if (n > 0)
        juce::FloatVectorOperations::copy (gate, mono, n);
    const auto fs = (float) sampleRate;
    silenceLevel = std::max (silenceLevel * std::exp (-(float) n / (0.05f * fs)), helpers::peakMagnitude (mono, n));
    inputSilent = silenceLevel < silenceThreshold;
    pitchTracker.setInputSilence (silenceLevel, inputSilent);

    // The detection signal: the mono sum through the transient shaper.
    auto* detection = detectionBuffer.getWritePointer (0);
    if (n > 0)
        juce::FloatVectorOperations::copy (detection, mono, n);
    transientShaper.process (detectionBuffer, n);

    // The pitch layer's first half: MIDI and the detection signal go in.
    pitchTracker.beginBlock (midi, detectionBuffer.getArrayOfWritePointers(), n);

    // The raw sub: shifter or octave divider, in the mode last applied.
    subExtraction.generate (mono, n);

    // The pitch layer's second half: the pitch comes out (the model source delays the mono buffer in place).
    pitchTracker.finishBlock (monoBuffer.getArrayOfWritePointers(), n);

    // Polyphony analysis, in every mode.
    const auto& source = pitchTracker.getActiveSource();
    polyphony.process (mono, n, source.getCurrentPitch(), source.getCurrentConfidence());

    // Gate and envelope of the input, delayed to meet the sub.
    envelopeFollower.analyse (gate, n);

    // The sub layer's lookahead delay.
    subExtraction.applyLookahead (n);

    // Band-pass around the sub frequency, then the sub gain.
    if (n > 0)
        juce::FloatVectorOperations::clear (mono, n);
    subExtraction.extract (centreBuffer.getWritePointer (0), n);

    // The sub spectrum sees the sub before the gate and the envelope.
    if (n > 0)
        juce::FloatVectorOperations::add (mono, subExtraction.getSub().getReadPointer (0), n);
    subSpectrum.processBlock (monoBuffer, n);

    // Gate and envelope depth.
    envelopeFollower.apply (mono, n);

    // The sub replaces the input on the first two channels.
    for (int c = 0; c < std::min (channels, 2); ++c)
        if (n > 0)
            buffer.copyFrom (c, 0, monoBuffer, 0, 0, n);

    // With MIDI input on, the sub fades out while no note is held, as late as the sub itself
    // (the MIDI track is already late by the shifter's half window).
    const auto midiMode = pitchTracker.getSourceMode() == analysis::PitchTracker::midiSourceMode;
    const auto* held = midiMode ? pitchTracker.getMidiSource().getOutput().getReadPointer (PitchSourceBase::confidenceChannel) : nullptr;
    midiFade.process (buffer, held, n);
}

void VandrelithProcessor::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int numSamples) noexcept
{
    const auto n = juce::jlimit (0, preparedBlockSize, numSamples);
    const auto channels = std::min (buffer.getNumChannels(), preparedChannels);

    // The dry copy for the final mix, and the dry leg delayed to meet the sub.
    if (channels > 0 && n > 0)
    {
        for (int c = 0; c < channels; ++c)
        {
            if (buffer.hasBeenCleared())
                dryCopy.clear (c, 0, n);
            else
                dryCopy.copyFrom (c, 0, buffer, c, 0, n);
            dryLeg.copyFrom (c, 0, buffer, c, 0, n);
        }
        runDelay (dryLegDelay, dryLeg, channels, n);
    }

    // The sub layer replaces the input.
    processSub (buffer, midi, n);

    // The dry leg's peak, with a 20 ms decay between blocks.
    auto blockPeak = 0.0f;
    if (! dryLeg.hasBeenCleared())
        for (int c = 0; c < std::min (channels, 2); ++c)
            blockPeak = std::max (blockPeak, helpers::peakMagnitude (dryLeg.getReadPointer (c), n));
    dryLegPeak = std::max (dryLegPeak * std::exp ((float) n / (-0.02f * (float) sampleRate)), blockPeak);

    // A dry all-pass change waits until the dry leg is quiet, or 1.5 s at most.
    const auto desired = dryAllpassRule();
    if (desired == dryAllpassOn)
    {
        switchCounter = -1;
    }
    else
    {
        switchCounter = std::max (switchCounter, 0) + n;
        if (dryLegPeak < quietDryLeg || switchCounter > (int) std::floor (1.5 * sampleRate))
        {
            dryAllpassOn = desired;
            switchCounter = -1;
        }
    }

    // The dry leg gets the sub band-pass's phase turn.
    const sublayer::SubDryAllpass::Settings allpassSettings {
        dryAllpassOn,
        std::clamp ((int) load (slopeParameter, 1.0f), 0, 3) + 1,
        load (widthLowParameter, 10.0f),
        load (widthHighParameter, 10.0f)
    };
    const std::span<const float> centres (centreBuffer.getReadPointer (0), (size_t) n);
    dryLegAllpass.process (dryLeg, centres, allpassSettings);

    // Saturation sums the dry leg into the sub.
    saturation.process (dryLeg, buffer, n);

    // Resonance, root boost and compressor, the first two on their tracked frequencies.
    fillPitchFeed (PitchConsumer::Resonance, resonancePitch, n);
    resonance.setTrackedPitch (pitchTracker.getPitch (PitchConsumer::Resonance), { resonancePitch.data(), (size_t) n });
    resonance.process (buffer, n);
    fillPitchFeed (PitchConsumer::RootBoost, rootBoostPitch, n);
    rootBoost.setTrackedPitch (pitchTracker.getPitch (PitchConsumer::RootBoost), { rootBoostPitch.data(), (size_t) n });
    rootBoost.process (buffer, n);
    compressor.process (buffer, n);

    // The gain reduction for the editor's meter.
    audioData.compressionGainReductionDb.store (compressor.getGainReductionDb(), std::memory_order_relaxed);

    // The mix target: the wet path alone while the sub is soloed.
    const auto target = mixTarget();
    if (! juce::approximatelyEqual (target, mixRamp.getTargetValue()))
        mixRamp.setTargetValue (target);

    // The dry copy, delayed by the whole engine latency and phase-matched.
    if (channels > 0 && n > 0)
        runDelay (mixDelay, dryCopy, channels, n);
    mixAllpass.process (dryCopy, centres, allpassSettings);

    if (n > 0)
    {
        // The dry/wet crossfade.
        if (mixRamp.isSmoothing())
        {
            std::array<float*, maxChannels> wet {};
            std::array<const float*, maxChannels> dry {};
            const auto mixed = std::min (channels, maxChannels);
            for (int c = 0; c < mixed; ++c)
            {
                wet[(size_t) c] = buffer.getWritePointer (c);
                dry[(size_t) c] = dryCopy.getReadPointer (c);
            }

            for (int i = 0; i < n; ++i)
            {
                const auto w = mixRamp.getNextValue();
                for (int c = 0; c < mixed; ++c)
                    wet[(size_t) c][i] = dry[(size_t) c][i] * (1.0f - w) + wet[(size_t) c][i] * w;
            }
        }
        else
        {
            const auto w = mixRamp.getCurrentValue();
            for (int c = 0; c < channels; ++c)
            {
                auto* out = buffer.getWritePointer (c);
                const auto* dry = dryCopy.getReadPointer (c);
                for (int i = 0; i < n; ++i)
                    out[i] = dry[i] * (1.0f - w) + out[i] * w;
            }
        }

        // Band meters and the output equaliser.
        bandLevels.process (buffer, n);
    }

    // Mono bass and high-pass, output gain, limiter, output spectrum.
    monoBass.process (buffer, n);
    outputGain.process (buffer, n);
    limiter.process (buffer, n);
    outputSpectrum.processBlock (buffer, n);
}
} // namespace vandrelith::dsp::core
