/*
 * Builds the parameter layouts for the host-visible tree and the hidden tree from constant
 * records, and keeps the process-wide id lists in step with them. A record passes through the add
 * helper for its kind, which creates the framework parameter, and then through addGuarded, which
 * wraps it and appends it to a local vector. When the vector is complete, appendMissingIds copies
 * its ids into the shared list, and only then does makeLayout move the parameters out. That order
 * matters because the moved-from vector has nothing left to read. The array of latency ids stands
 * apart from this path: it is built once and afterwards only read.
 */
#include "processor/PluginParameters.h"

#include "processor/GuardedParameter.h"
#include "processor/ParameterAttributes.h"
#include "processor/ParameterRanges.h"

#include <mutex>

namespace PluginParameters
{
namespace
{
    using Parameters = std::vector<std::unique_ptr<juce::RangedAudioParameter>>;

    // Every parameter is guarded: a host may send any float, and a NaN would pass straight through.
    void addGuarded (Parameters& parameters, std::unique_ptr<juce::RangedAudioParameter> parameter)
    {
        // The wrapper takes ownership of the inner parameter, so the tree is given the guard and
        // not the bare framework object. The vector keeps insertion order, which later becomes the
        // order of both the layout and the id list.
        parameters.push_back (std::make_unique<vandrelith::GuardedParameter> (std::move (parameter)));
    }

    // The default goes in as a plain value, not as the host's 0 to 1 position: a record with
    // 2000.0f starts at 2000. It must therefore lie inside the range, also where several records
    // share one range.
    void addFloat (Parameters& parameters, const ParameterStruct& record,
                   const ParameterRanges::Range& range, const juce::AudioParameterFloatAttributes& attributes)
    {
        addGuarded (parameters, std::make_unique<juce::AudioParameterFloat> (record.id, record.name, range,
                                                                         record.defaultValue, attributes));
    }

    // The record's float is cast to an index that counts from zero, so 2.0f selects the third
    // entry. It must be less than the number of choices. Reordering a list, or inserting an entry
    // before the default one, changes what the same default means without any change to the
    // record.
    void addChoice (Parameters& parameters, const ParameterStruct& record, const juce::StringArray& choices)
    {
        addGuarded (parameters, std::make_unique<juce::AudioParameterChoice> (record.id, record.name, choices,
                                                                          (int) record.defaultValue));
    }

    // Only zero gives a default of off; 1.0f or another nonzero value gives on.
    void addBool (Parameters& parameters, const ParameterStruct& record)
    {
        addGuarded (parameters, std::make_unique<juce::AudioParameterBool> (record.id, record.name,
                                                                        record.defaultValue != 0.0f));
    }

    // Both bounds are inclusive. The cast drops a fraction toward zero, so 10.0f becomes 10 and
    // 10.9f would too; the default should be a whole number from minimum to maximum.
    void addInt (Parameters& parameters, const ParameterStruct& record, int minimum, int maximum,
                 const juce::AudioParameterIntAttributes& attributes)
    {
        addGuarded (parameters, std::make_unique<juce::AudioParameterInt> (record.id, record.name, minimum, maximum,
                                                                       (int) record.defaultValue, attributes));
    }

    /** Appends the ids the list lacks. Hosts build instances on their message thread, but the lock keeps
        two instances built at once on different threads from corrupting the shared list. */
    void appendMissingIds (juce::StringArray& ids, const Parameters& parameters)
    {
        // One mutex serves both id lists and all instances in the process, since a static local
        // exists once. The language makes its first initialisation thread-safe, so two
        // simultaneous first calls cannot build it twice.
        static std::mutex appendLock;
        // Held through the whole loop, so that testing for an id and inserting it are one step.
        // Otherwise two threads could both find an id missing and add it twice.
        const std::scoped_lock lock (appendLock);

        // The first call on an empty list copies the ids in parameter order, which puts
        // "pitch_min" at position 0 of the main list. A later call with the same ids finds them
        // present and adds nothing, so existing positions stay put. An id used by two parameters
        // would be listed once, and the positions after it would no longer equal the host index.
        for (const auto& parameter : parameters)
            if (! ids.contains (parameter->getParameterID()))
                ids.add (parameter->getParameterID());
    }

    // Taken by value so that the caller hands over its vector with std::move. The iterator form of
    // add moves the pointers out in sequence; afterwards the layout owns the parameters and the
    // vector holds only nulls until it is destroyed.
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout (Parameters parameters)
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        layout.add (parameters.begin(), parameters.end());
        return layout;
    }
}

// The order of the calls below decides the index, and the order of declaration in the header has
// no say: BellBoost takes 29 to 33 and Resonance 34 to 40, although the header declares Resonance
// first. A call inserted in the middle raises the index of all parameters after it by one.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    Parameters parameters;

    // Host order: the index here is the host's parameter index, which hosts store in their automation.
    addFloat (parameters, Analysis::PITCH_MIN, ParameterRanges::pitchDetectionFreqRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Analysis::PITCH_MAX, ParameterRanges::pitchDetectionFreqRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Analysis::CONFIDENCE, ParameterRanges::confidenceRange, ParameterAttributes::percentageAttributes);
    addBool (parameters, Analysis::VITERBI_SMOOTHING);
    // The limits of the two integer parameters stand here as literals and not in ParameterRanges.
    // Their defaults, 10 and 0, must stay within 1 to 30 and 0 to 10 when a limit is changed.
    addInt (parameters, Analysis::MOVING_AVERAGE_SMOOTHING, 1, 30, ParameterAttributes::movAvgAttributes);
    addBool (parameters, Analysis::OCTAVE_JUMP_PREVENTION);
    addInt (parameters, Analysis::CONFIRMATION_COUNT, 0, 10, {});
    addChoice (parameters, Analysis::PITCH_FALLBACK_MODE, ParameterRanges::pitchFallbackModeList);
    addBool (parameters, Analysis::MIDI_INPUT);
    addFloat (parameters, Analysis::NOISE_GATE, ParameterRanges::envGateThresholdRange, ParameterAttributes::dBAttributes);
    addFloat (parameters, Analysis::FREQ_SMOOTH, ParameterRanges::freqSmoothRange, ParameterAttributes::bassMsAttributes);
    addFloat (parameters, Analysis::TRAN_SHAPER, ParameterRanges::transientShaperRange, ParameterAttributes::transientShaperAttributes);
    addFloat (parameters, Analysis::TRAN_LOWPASS, ParameterRanges::transientLowpassRange, ParameterAttributes::transientLowpassAttributes);
    addChoice (parameters, Analysis::SCALE_TYPE, ParameterRanges::scaleTypeChoices);
    addChoice (parameters, Analysis::SCALE_ROOT, ParameterRanges::scaleRootChoices);
    addBool (parameters, SubLayer::ACTIVE);
    addBool (parameters, SubLayer::AUTO_FREQ);
    addFloat (parameters, SubLayer::PITCH, ParameterRanges::pitchRange, ParameterAttributes::pitchAttributes);
    addChoice (parameters, SubLayer::ZERO_LATENCY_OFFSET, ParameterRanges::subharmonicOctaveList);
    addFloat (parameters, SubLayer::FREQ, ParameterRanges::bandPassFreqRange, ParameterAttributes::freqAttributes);
    addChoice (parameters, SubLayer::SLOPE, ParameterRanges::bandPassSlopes);
    addFloat (parameters, SubLayer::WIDTH_LOW, ParameterRanges::bandPassWidthRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, SubLayer::WIDTH_HIGH, ParameterRanges::bandPassWidthRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, SubLayer::GAIN, ParameterRanges::subLayerGainRange, ParameterAttributes::dBAttributes);
    addFloat (parameters, SubLayer::ENV_DEPTH, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, SubLayer::ENV_ATTACK, ParameterRanges::envAttackRange, ParameterAttributes::bassMsAttributes);
    addFloat (parameters, SubLayer::ENV_GATE_THRESHOLD, ParameterRanges::envGateThresholdRange, ParameterAttributes::dBAttributes);
    addBool (parameters, SubLayer::SOLO);
    addBool (parameters, SubLayer::PERCUSSIVE);
    addBool (parameters, BellBoost::AUTO_FREQ);
    addFloat (parameters, BellBoost::PITCH, ParameterRanges::pitchRange, ParameterAttributes::pitchAttributes);
    addFloat (parameters, BellBoost::FREQ, ParameterRanges::bellBoostFreqRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, BellBoost::GAIN, ParameterRanges::bellBoostGainRange, ParameterAttributes::dBAttributes);
    // Empty braces pass default attributes, so the value is shown with the framework's own number
    // formatting and no unit label. The confirmation count and the saturation bias are registered
    // the same way.
    addFloat (parameters, BellBoost::Q, ParameterRanges::bellBoostQRange, {});
    addBool (parameters, Resonance::AUTO_FREQ);
    addFloat (parameters, Resonance::PITCH, ParameterRanges::pitchRange, ParameterAttributes::pitchAttributes);
    addFloat (parameters, Resonance::FREQ, ParameterRanges::resonanceFallbackFreqRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Resonance::AMOUNT, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Resonance::DRIVE, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Resonance::MIX, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addChoice (parameters, Resonance::SLOPE, ParameterRanges::resonanceSlopeChoices);
    // This drive has a range and percentage attributes of its own because its default is 35 and
    // not a fraction. The parameters on mixRange have defaults of 0 or 1, so the two scales must
    // not be swapped.
    addFloat (parameters, Saturation::DRIVE, ParameterRanges::analogDriveRange, ParameterAttributes::percentageAttributesFull);
    addFloat (parameters, Saturation::BIAS, ParameterRanges::analogBiasRange, {});
    addChoice (parameters, Saturation::MODEL, ParameterRanges::analogModelChoices);
    addChoice (parameters, Saturation::QUALITY, ParameterRanges::analogModelQualityChoices);
    addFloat (parameters, Saturation::MIX, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Saturation::BAND_SUB, ParameterRanges::bandGainRangeDb, ParameterAttributes::dBAttributes);
    addFloat (parameters, Saturation::BAND_LOW, ParameterRanges::bandGainRangeDb, ParameterAttributes::dBAttributes);
    addFloat (parameters, Saturation::BAND_HI, ParameterRanges::bandGainRangeDb, ParameterAttributes::dBAttributes);
    addFloat (parameters, Saturation::SUB_LO_CROSSOVER, ParameterRanges::saturationSubLoCrossoverRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Saturation::LO_HI_CROSSOVER, ParameterRanges::saturationLoHiCrossoverRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Saturation::ODD_AMOUNT, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Saturation::EVEN_MIX, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Saturation::SHAPE, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addChoice (parameters, Saturation::TARGET, ParameterRanges::satTargetChoices);
    // Both edges use the same range and are independent parameters, so a host can set either one
    // to any value in it without moving the other. The pitch detection minimum and maximum work
    // the same way.
    addFloat (parameters, Saturation::NARROW_LOW, ParameterRanges::fullFreqRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Saturation::NARROW_HIGH, ParameterRanges::fullFreqRange, ParameterAttributes::freqAttributes);
    addFloat (parameters, Compression::DRY_WET, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Compression::THRESHOLD, ParameterRanges::compThresholdRange, ParameterAttributes::dBThresholdAttributes);
    addFloat (parameters, Compression::RATIO, ParameterRanges::compRatioRange, ParameterAttributes::ratioAttributes);
    addFloat (parameters, Compression::MAKEUP_GAIN, ParameterRanges::compMakeupRange, ParameterAttributes::dBAttributes);
    addFloat (parameters, Compression::KNEE, ParameterRanges::compKneeRange, ParameterAttributes::dBAttributes);
    addFloat (parameters, Compression::RANGE, ParameterRanges::compRangeRange, ParameterAttributes::dBAttributes);
    addFloat (parameters, Compression::ATTACK, ParameterRanges::compAttackRange, ParameterAttributes::secondsAsMsAttributes);
    addFloat (parameters, Compression::RELEASE, ParameterRanges::compReleaseRange, ParameterAttributes::secondsAsMsAttributes);
    addBool (parameters, Compression::AUTO_MAKEUP);
    addChoice (parameters, Compression::STYLE, ParameterRanges::compressionStyleChoices);
    addChoice (parameters, Compression::DETECTION, ParameterRanges::compressionDetectionChoices);
    addFloat (parameters, Mix::INPUT_GAIN, ParameterRanges::trimLevelRangeDb, ParameterAttributes::outputGainAttributes);
    // Shares its range with the input gain, so a change to trimLevelRangeDb affects both; only the
    // attributes differ.
    addFloat (parameters, Mix::OUTPUT_GAIN, ParameterRanges::trimLevelRangeDb, ParameterAttributes::outputGainMuteAttributes);
    addChoice (parameters, Mix::AUTO_GAIN_WEIGHTING, ParameterRanges::autoGainWeightingChoices);
    addBool (parameters, Mix::LIMITER);
    addFloat (parameters, Mix::LIMITER_THRESHOLD, ParameterRanges::limiterThresholdRange, ParameterAttributes::dBAttributes);
    addFloat (parameters, Mix::LIMITER_RELEASE, ParameterRanges::limiterReleaseRange, ParameterAttributes::bassMsAttributes);
    addFloat (parameters, Mix::LIMITER_HOLD, ParameterRanges::limiterHoldRange, ParameterAttributes::msAttributes1dp);
    addBool (parameters, Mix::BYPASS);
    addFloat (parameters, Mix::AMOUNT, ParameterRanges::mixRange, ParameterAttributes::percentageAttributes);
    addFloat (parameters, Mix::MONO_FREQUENCY, ParameterRanges::monoFreqRange, ParameterAttributes::monoFreqAttributes);
    addFloat (parameters, Mix::GLOBAL_HPF, ParameterRanges::outputHpfRange, ParameterAttributes::hpfFreqAttributes);
    addChoice (parameters, Mix::GLOBAL_HPF_SLOPE, ParameterRanges::outputHpfSlopes);
    // Has to come before the return: makeLayout receives the vector by move, and reading the ids
    // afterwards would find no parameters and leave the list unfilled.
    appendMissingIds (parameterList, parameters);
    return makeLayout (std::move (parameters));
}

// These parameters are made by the same helpers but go into a second tree, so they take up no host
// index. Two of them come from Analysis and Mix, whose other records are all in the main layout;
// the namespace of a record therefore does not tell which tree holds it.
juce::AudioProcessorValueTreeState::ParameterLayout createHiddenParameterLayout()
{
    Parameters parameters;

    addChoice (parameters, Settings::PROCESSING_MODE, ParameterRanges::processingModeList);
    addFloat (parameters, Analysis::LOOKAHEAD, ParameterRanges::lookaheadRange, ParameterAttributes::bassMsAttributes);
    addFloat (parameters, Mix::LIMITER_LOOKAHEAD, ParameterRanges::limiterLookaheadRange, ParameterAttributes::msAttributes1dp);

    appendMissingIds (hiddenParameterList, parameters);
    return makeLayout (std::move (parameters));
}

// The ids span both trees: the three hidden parameters plus "pitch_midi_input" and "sat_quality"
// from the main one. Code that watches them for changes has to look up each id in the tree that
// owns it.
const std::array<juce::String, numLatencyAffectingIds>& getLatencyAffectingIds()
{
    // The strings are copied from the records on the first call and kept until the process ends,
    // so the returned reference stays valid. The array's length is deduced from the entries.
    static const std::array ids { Settings::PROCESSING_MODE.id.getParamID(),
                                  Analysis::LOOKAHEAD.id.getParamID(),
                                  Analysis::MIDI_INPUT.id.getParamID(),
                                  Saturation::QUALITY.id.getParamID(),
                                  Mix::LIMITER_LOOKAHEAD.id.getParamID() };
    // Ties the deduced length to the constant in the header, so adding or removing an id in only
    // one of the two places stops the build.
    static_assert (std::tuple_size_v<decltype (ids)> == numLatencyAffectingIds);
    return ids;
}
}
