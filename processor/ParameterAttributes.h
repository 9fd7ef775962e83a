#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Label and value/text conversions of the parameters: the only source of the texts the host shows
    and of how typed text becomes a value. Each reads the leading number of a typed text and looks for
    a word ("oct", "khz", "inf", "off", "atk", "neutral", case ignored) only where its unit needs one.
    Typed values outside a parameter's range are limited by the parameter, not here. */
namespace ParameterAttributes
{
    using FloatAttributes = juce::AudioParameterFloatAttributes;

    enum class FloatSet
    {
        percentage, percentageFull, pitch, dB, dBThreshold, outputGain, outputGainMute, freq, monoFreq,
        hpfFreq, transientShaper, transientLowpass, ratio, bassMs, ms1dp, secondsAsMs
    };

    FloatAttributes makeFloatAttributes (FloatSet);
    juce::AudioParameterIntAttributes makeMovAvgAttributes();

    // Inline, so that every source unit sees them built before its own statics use them.
    inline const FloatAttributes percentageAttributes       = makeFloatAttributes (FloatSet::percentage);       // "%", 0.35 shows 35
    inline const FloatAttributes percentageAttributesFull   = makeFloatAttributes (FloatSet::percentageFull);   // "%", 35 shows 35.0
    inline const FloatAttributes pitchAttributes            = makeFloatAttributes (FloatSet::pitch);            // "-1 oct", "+7 st"
    inline const FloatAttributes dBAttributes               = makeFloatAttributes (FloatSet::dB);               // "dB", "+1.5"
    inline const FloatAttributes dBThresholdAttributes      = makeFloatAttributes (FloatSet::dBThreshold);      // "dB", whole decibels
    inline const FloatAttributes outputGainAttributes       = makeFloatAttributes (FloatSet::outputGain);       // "dB", "-inf" at or below -47.95
    inline const FloatAttributes outputGainMuteAttributes   = makeFloatAttributes (FloatSet::outputGainMute);   // "dB", "-inf" at or below -23.95
    inline const FloatAttributes freqAttributes             = makeFloatAttributes (FloatSet::freq);             // "65 Hz", "3.4 kHz"
    inline const FloatAttributes monoFreqAttributes         = makeFloatAttributes (FloatSet::monoFreq);         // "Off" below 20 Hz
    inline const FloatAttributes hpfFreqAttributes          = makeFloatAttributes (FloatSet::hpfFreq);          // "Off" below 5 Hz
    inline const juce::AudioParameterIntAttributes movAvgAttributes = makeMovAvgAttributes();                  // "Off", "10 Samples"
    inline const FloatAttributes transientShaperAttributes  = makeFloatAttributes (FloatSet::transientShaper);  // "ATK 50%", "Neutral", "SUS 50%"
    inline const FloatAttributes transientLowpassAttributes = makeFloatAttributes (FloatSet::transientLowpass); // "Off" at 20 kHz, else as freq
    inline const FloatAttributes ratioAttributes            = makeFloatAttributes (FloatSet::ratio);            // ":1", "2.2"
    inline const FloatAttributes bassMsAttributes           = makeFloatAttributes (FloatSet::bassMs);           // whole ms, truncated
    inline const FloatAttributes msAttributes1dp            = makeFloatAttributes (FloatSet::ms1dp);            // "2.0 ms"
    inline const FloatAttributes secondsAsMsAttributes      = makeFloatAttributes (FloatSet::secondsAsMs);      // seconds shown as "30 ms"
}
