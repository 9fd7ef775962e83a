/*
 * Gives each pitch consumer a frequency to follow, taken from MIDI notes or the model's estimate,
 * and a fallback when there is no usable pitch. A block runs in order: beginBlock reads the
 * parameters and feeds the sources, finishBlock has the active source fill its track, and then
 * getPitchAtSample can be called for the samples in turn. That call moves a per-consumer state
 * machine, which decides how the pitch leaves a lost note. getPitch gives one value for the whole
 * block without touching that state, and updateBridge publishes it.
 */
#include "pitch/PitchTracker.h"

#include "dsp/Scale.h"

#include <algorithm>
#include <cmath>

namespace vandrelith::dsp::analysis
{
namespace
{
float load (const std::atomic<float>* parameter) noexcept
{
    jassert (parameter != nullptr);
    return parameter != nullptr ? parameter->load (std::memory_order_relaxed) : 0.0f;
}

constexpr std::array<int, 7> majorSteps { 0, 2, 4, 5, 7, 9, 11 };
constexpr std::array<int, 7> minorSteps { 0, 2, 3, 5, 7, 8, 10 };

std::uint16_t scaleMaskFor (const std::array<int, 7>& steps, int root) noexcept
{
    std::uint16_t mask = 0;

    // Adding 12 between the two remainders keeps a negative root in range. Root 2 with step 11
    // gives 13, so bit 1; root -1 with step 0 gives -1, so bit 11.
    for (const auto step : steps)
        mask = (std::uint16_t) (mask | (1u << (unsigned) (((root + step) % 12 + 12) % 12)));

    return mask;
}

bool allows (std::uint16_t mask, int note) noexcept
{
    return (mask & (1u << (unsigned) (note % 12))) != 0;
}

// Lengths in samples: 1440, 9600 and 14400 at 48 kHz. The floor of 1 matters most for the hold,
// because a hold counter that starts at 0 would never end.
int manualRampSamples (double fs) noexcept { return std::max (1, (int) (0.03 * fs)); }
int hybridRampSamples (double fs) noexcept { return std::max (1, (int) (0.2 * fs)); }
int hybridHoldSamples (double fs) noexcept { return std::max (1, (int) (0.3 * fs)); }
} // namespace

PitchTracker::PitchTracker (juce::AudioProcessorValueTreeState& parameters, AudioDataBridge& dataBridge)
    : confidenceParameter (parameters.getRawParameterValue ("pitch_confidence")),
      minParameter (parameters.getRawParameterValue ("pitch_min")),
      maxParameter (parameters.getRawParameterValue ("pitch_max")),
      noiseGateParameter (parameters.getRawParameterValue ("pitch_noise_gate")),
      viterbiParameter (parameters.getRawParameterValue ("pitch_viterbi")),
      smoothingParameter (parameters.getRawParameterValue ("pitch_smoothing")),
      octaveGuardParameter (parameters.getRawParameterValue ("pitch_octave_guard")),
      confirmCountParameter (parameters.getRawParameterValue ("pitch_confirm_count")),
      fallbackModeParameter (parameters.getRawParameterValue ("pitch_fallback_mode")),
      scaleTypeParameter (parameters.getRawParameterValue ("pitch_scale_type")),
      scaleRootParameter (parameters.getRawParameterValue ("pitch_scale_root")),
      bridge (dataBridge)
{
    // The rows follow the values of PitchConsumer, because the per-consumer arrays are indexed by
    // that value; the columns are the auto switch, the offset in semitones and the fallback in Hz.
    static constexpr std::array<std::array<const char*, 3>, numPitchConsumers> consumerIds { {
        { "sub_auto_freq", "sub_tracking_offset", "sub_freq" },
        { "reso_auto_freq", "reso_tracking_offset", "reso_freq" },
        { "root_auto_freq", "root_tracking_offset", "root_freq" },
    } };

    for (size_t c = 0; c < consumerIds.size(); ++c)
    {
        consumerParameters[c].autoFrequency = parameters.getRawParameterValue (consumerIds[c][0]);
        consumerParameters[c].offsetSemitones = parameters.getRawParameterValue (consumerIds[c][1]);
        consumerParameters[c].fallbackHz = parameters.getRawParameterValue (consumerIds[c][2]);
    }

    modelSource.setDecodingSettings (decodingSettings);
}

//==============================================================================
void PitchTracker::prepare (double newSampleRate, int blockSize)
{
    sampleRate = newSampleRate;
    modelSource.prepare (newSampleRate, blockSize);
    midiSource.prepare (newSampleRate, blockSize);

    if (substitute != nullptr)
        substitute->prepare (newSampleRate, blockSize);

    for (auto& record : records)
    {
        record.manualRampLength = manualRampSamples (newSampleRate);
        record.hybridRampLength = hybridRampSamples (newSampleRate);
        record.hybridHoldLength = hybridHoldSamples (newSampleRate);
        restartFallback (record);
    }

    hadDetection.fill (false);
    updateParameters();
}

void PitchTracker::reset()
{
    modelSource.reset();
    midiSource.reset();

    if (substitute != nullptr)
        substitute->reset();

    for (auto& record : records)
        restartFallback (record);

    hadDetection.fill (false);
    silenceLevel = 0.0f;
    inputSilent = true;
}

void PitchTracker::releaseResources()
{
    // The session goes first, so the reset below has nothing to re-open offline.
    modelSource.releaseResources();
    reset();
}

// Forgets the last good pitch but leaves the mode and the lengths alone: updateParameters writes
// the mode only when the parameter changes, so a mode cleared here would stay lost.
void PitchTracker::restartFallback (FallbackRecord& record) const noexcept
{
    record.state = atFallback;
    record.lastGood = 0.0f;
    record.trackedOnce = false;
    record.output = 0.0f;
    record.holdCounter = 0;
    record.rampCounter = 0;
    record.rampStart = 0.0f;
}

void PitchTracker::setInputSilence (float level, bool silent) noexcept
{
    silenceLevel = level;
    inputSilent = silent;
}

//==============================================================================
PitchSourceBase& PitchTracker::getActiveSource() noexcept
{
    return sourceMode == midiSourceMode ? static_cast<PitchSourceBase&> (midiSource) : modelPath();
}

const PitchSourceBase& PitchTracker::getActiveSource() const noexcept
{
    return sourceMode == midiSourceMode ? static_cast<const PitchSourceBase&> (midiSource) : modelPath();
}

void PitchTracker::beginBlock (const juce::MidiBuffer& midi, float* const* detectionChannels, int numSamples)
{
    updateParameters();
    updateBridge();
    // Runs whichever source is active, and even with detection off, so no note-off is missed and
    // the held notes are right when the source changes.
    midiSource.processMidi (midi);

    if (detectionEnabled)
        getActiveSource().pushAudio (detectionChannels, (size_t) std::max (0, numSamples));
}

void PitchTracker::finishBlock (float* const* monoChannels, int numSamples)
{
    if (detectionEnabled)
        getActiveSource().retrievePitch (monoChannels, (size_t) std::max (0, numSamples));

    updateBridge();
}

//==============================================================================
void PitchTracker::updateParameters() noexcept
{
    threshold = load (confidenceParameter);
    minHz = load (minParameter);
    maxHz = load (maxParameter);

    for (size_t c = 0; c < consumerParameters.size(); ++c)
    {
        autoOn[c] = load (consumerParameters[c].autoFrequency) > 0.5f;
        offsetSemitones[c] = load (consumerParameters[c].offsetSemitones);
        // Semitones to a frequency ratio: 12 gives 2, -12 gives 0.5.
        offsetFactor[c] = std::exp2 (offsetSemitones[c] / 12.0f);
        fallbackHz[c] = load (consumerParameters[c].fallbackHz);
    }

    // Decibels to a linear level: -80 dB gives 0.0001.
    decodingSettings.silenceGate = std::pow (10.0f, load (noiseGateParameter) / 20.0f);
    decodingSettings.viterbiOn = load (viterbiParameter) > 0.5f;
    decodingSettings.smoothingLength = std::clamp ((int) load (smoothingParameter), 0, 50);
    decodingSettings.octaveGuardOn = load (octaveGuardParameter) > 0.5f;
    decodingSettings.confirmationCount = std::clamp ((int) load (confirmCountParameter), 0, 10);

    const auto fallbackMode = (int) load (fallbackModeParameter);

    // Written only on a change. A record already in an endless hold keeps it after a switch to
    // another mode, until a good sample or a restart moves it on.
    if (fallbackMode != lastFallbackMode)
    {
        for (auto& record : records)
            record.mode = fallbackMode;

        lastFallbackMode = fallbackMode;
    }

    // The scale only shapes the model path; MIDI input and the source mode belong to the
    // latency-affecting change alone, so picking a scale never switches MIDI off.
    const auto scaleType = (int) load (scaleTypeParameter);
    const auto scaleRoot = (int) load (scaleRootParameter);
    decodingSettings.chromaticSnap = scaleType == 1;

    // Types 2 and 3, major and minor, are snapped here through the mask; type 1 leaves the
    // snapping to the model source, and other values allow every pitch class.
    if (scaleType == 2 || scaleType == 3)
    {
        scaleMask = scaleMaskFor (scaleType == 2 ? majorSteps : minorSteps, scaleRoot);
        snapActive = scaleMask != 0 && scaleMask != allPitchClasses;
    }
    else
    {
        scaleMask = allPitchClasses;
        snapActive = false;
    }

    modelSource.setDecodingSettings (decodingSettings);

    const auto newMidiMode = sourceMode == midiSourceMode;

    // The eased threshold was earned with the other source, so a switch must not carry it over.
    if (newMidiMode != midiMode)
        hadDetection.fill (false);

    midiMode = newMidiMode;

    for (size_t c = 0; c < autoOn.size(); ++c)
        if (! autoOn[c])
            hadDetection[c] = false;

    sourceValid = detectionEnabled;
}

void PitchTracker::updateBridge() noexcept
{
    const auto& source = getActiveSource();
    const auto pitch = source.getCurrentPitch();
    // Taking min and max accepts range limits set the wrong way round. Out of range, the bridge
    // gets 0 Hz but still the source's confidence.
    const auto valid = midiMode ? midiSource.isNoteHeld()
                                : (std::min (minHz, maxHz) <= pitch && pitch <= std::max (minHz, maxHz));

    bridge.detectedPitchHz.store (valid ? pitch : 0.0f, std::memory_order_relaxed);
    bridge.confidence.store (source.getCurrentConfidence(), std::memory_order_relaxed);
    bridge.subLayerPitchHz.store (getPitch (PitchConsumer::SubLayer), std::memory_order_relaxed);
    bridge.resonancePitchHz.store (getPitch (PitchConsumer::Resonance), std::memory_order_relaxed);
    bridge.rootBoostPitchHz.store (getPitch (PitchConsumer::RootBoost), std::memory_order_relaxed);
    bridge.pitchLive.store (sourceMode != midiSourceMode || midiSource.isNoteHeld(), std::memory_order_relaxed);
}

//==============================================================================
float PitchTracker::snapToScale (float hz, std::uint16_t mask) noexcept
{
    using scale::detail::kMidiHz;

    const auto nearest = scale::nearestMidiNote (hz);

    if (allows (mask, nearest))
        return kMidiHz[(size_t) nearest];

    // Searches outwards for the closest allowed note on each side. With none on a side, below ends
    // at -1 or above at the table size, and the checks that follow catch this before any lookup.
    int below = nearest - 1;
    while (below >= 0 && ! allows (mask, below))
        --below;

    int above = nearest + 1;
    while (above < (int) kMidiHz.size() && ! allows (mask, above))
        ++above;

    const auto hasBelow = below >= 0;
    const auto hasAbove = above < (int) kMidiHz.size();

    if (! hasBelow && ! hasAbove)
        return hz;

    if (! hasAbove)
        return kMidiHz[(size_t) below];

    if (! hasBelow)
        return kMidiHz[(size_t) above];

    // The geometric mean is the middle in pitch, and a tie goes up. In C major, 279 Hz is nearest
    // to C sharp (277.18 Hz), which is not allowed; its neighbours at 261.63 and 293.66 Hz have
    // their mean at 277.18, so the result is 293.66 Hz.
    const auto midpoint = std::sqrt (kMidiHz[(size_t) below] * kMidiHz[(size_t) above]);
    return midpoint > hz ? kMidiHz[(size_t) below] : kMidiHz[(size_t) above];
}

float PitchTracker::clampOutput (float hz) const noexcept
{
    // Written as "not at least 20" so that a NaN lands on the floor too.
    return hz >= 20.0f ? std::min (hz, 0.45f * (float) sampleRate) : 20.0f;
}

float PitchTracker::confidenceThreshold (int consumer) const noexcept
{
    // Hysteresis: with a threshold of 0.5, detection starts above 0.5 and lasts while the
    // confidence stays above 0.425, so a value hovering near the threshold does not flicker.
    return hadDetection[(size_t) consumer] ? threshold * 0.85f : threshold;
}

// Works from the source's current estimate. It uses neither the hold nor the ramp and reads
// hadDetection without changing it, so it can differ from what getPitchAtSample returns.
float PitchTracker::getPitch (PitchConsumer consumer) const noexcept
{
    const auto c = (int) consumer;
    jassert (c >= 0 && c < numPitchConsumers);

    if (! autoOn[(size_t) c] || ! sourceValid)
        return clampOutput (fallbackHz[(size_t) c]);

    const auto& source = getActiveSource();
    auto pitch = source.getCurrentPitch();
    const auto confidence = source.getCurrentConfidence();

    if (midiMode)
        return clampOutput (confidence > 0.0f ? pitch * offsetFactor[(size_t) c] : fallbackHz[(size_t) c]);

    if (pitch > std::max (minHz, maxHz) || confidence <= confidenceThreshold (c) || pitch < std::min (minHz, maxHz))
        return clampOutput (fallbackHz[(size_t) c]);

    if (snapActive && pitch > 0.0f)
        pitch = snapToScale (pitch, scaleMask);

    return clampOutput (pitch * offsetFactor[(size_t) c]);
}

// Call it once per sample, in order, for each consumer: a call without a good pitch can use up one
// step of the hold or ramp, so repeated calls on one sample would shorten them.
float PitchTracker::getPitchAtSample (PitchConsumer consumer, int sampleIndex) const noexcept
{
    const auto c = (int) consumer;
    jassert (c >= 0 && c < numPitchConsumers);
    const auto fallback = fallbackHz[(size_t) c];

    if (! autoOn[(size_t) c] || ! sourceValid)
        return clampOutput (fallback);

    const auto& output = getActiveSource().getOutput();
    const auto inBlock = sampleIndex >= 0 && sampleIndex < output.getNumSamples();
    jassert (inBlock);
    auto pitch = inBlock ? output.getReadPointer (PitchSourceBase::pitchChannel)[sampleIndex] : 0.0f;
    const auto confidence = inBlock ? output.getReadPointer (PitchSourceBase::confidenceChannel)[sampleIndex] : 0.0f;

    bool good = false;

    if (midiMode)
    {
        good = confidence > 0.0f;
    }
    else
    {
        const auto trustThreshold = confidenceThreshold (c);
        // Follows the confidence alone: a confident pitch outside the range is refused on the next
        // line but still keeps the eased threshold.
        hadDetection[(size_t) c] = confidence > trustThreshold;
        good = confidence > trustThreshold && std::min (minHz, maxHz) <= pitch && pitch <= std::max (minHz, maxHz);

        // MIDI notes are taken as played; only the model's estimate follows the scale.
        if (snapActive && pitch > 0.0f)
            pitch = snapToScale (pitch, scaleMask);
    }

    const auto factor = offsetFactor[(size_t) c];
    auto& record = records[(size_t) c];

    if (good)
    {
        const auto value = pitch * factor;
        // Stored with the offset applied and before clamping, so a later offset change does not
        // move a pitch being held.
        record.lastGood = value;
        record.trackedOnce = true;
        record.state = tracking;
        record.output = value;
        return clampOutput (value);
    }

    if (! record.trackedOnce && fallback * factor > 0.0f)
    {
        record.output = fallback * factor;
        return clampOutput (record.output);
    }

    // In silence the last output is repeated and no counter moves, so a hold resumes with its
    // remaining time once sound returns.
    if (confidence <= 0.0f && inputSilent)
        return clampOutput (record.output > 0.0f ? record.output : fallback);

    record.output = advanceFallback (record, fallback);
    return clampOutput (record.output);
}

float PitchTracker::advanceFallback (FallbackRecord& record, float fallback) const noexcept
{
    switch (record.state)
    {
        case tracking:
            if (! record.trackedOnce)
            {
                record.state = atFallback;
                return fallback;
            }

            switch (record.mode)
            {
                case manualFallback:
                    // The first step has weight 0 and returns lastGood, so the ramp starts without
                    // a jump.
                    record.state = ramping;
                    record.rampLength = record.rampCounter = record.manualRampLength;
                    record.rampStart = record.lastGood;
                    return rampStep (record, fallback);

                case holdFallback:
                    record.state = holding;
                    // holdStep does not count down from 0 or less, so -1 holds until a good sample
                    // or a restart.
                    record.holdCounter = -1;
                    return record.lastGood;

                case hybridFallback:
                    record.state = holding;
                    record.holdCounter = record.hybridHoldLength;
                    return holdStep (record);

                default:
                    return fallback;
            }

        case holding:
            return holdStep (record);

        case ramping:
            return rampStep (record, fallback);

        case atFallback:
        default:
            return fallback;
    }
}

float PitchTracker::holdStep (FallbackRecord& record) noexcept
{
    if (record.holdCounter <= 0)
        return record.lastGood;

    // The sample that ends the count still returns lastGood; the ramp begins on the next call. If
    // the mode has left hybrid by then, the count rests at 0 and the hold becomes endless.
    if (--record.holdCounter == 0 && record.mode == hybridFallback)
    {
        record.state = ramping;
        record.rampLength = record.rampCounter = record.hybridRampLength;
        record.rampStart = record.lastGood;
    }

    return record.lastGood;
}

float PitchTracker::rampStep (FallbackRecord& record, float fallback) noexcept
{
    if (record.rampCounter <= 0)
    {
        record.state = atFallback;
        return fallback;
    }

    // From 110 Hz to 50 Hz over 4 samples the results are 110, 95, 80 and 65; the fifth call
    // returns 50 and ends the ramp. The fallback is passed in on each call, so moving it during a
    // ramp bends the path towards the new target.
    const auto w = 1.0f - (float) record.rampCounter / (float) record.rampLength;
    --record.rampCounter;
    return record.rampStart + (fallback - record.rampStart) * w;
}

PitchTracker::FallbackState PitchTracker::getFallbackState (PitchConsumer consumer) const noexcept
{
    return (FallbackState) records[(size_t) consumer].state;
}
} // namespace vandrelith::dsp::analysis
