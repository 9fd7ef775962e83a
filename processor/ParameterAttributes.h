#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Label and value/text conversions of the parameters: the only source of the texts the host shows
    and of how typed text becomes a value. Each reads the leading number of a typed text and looks for
    a word ("oct", "khz", "inf", "off", "atk", "neutral", case ignored) only where its unit needs one.
    Typed values outside a parameter's range are limited by the parameter, not here. */
namespace ParameterAttributes
{
    using FloatAttributes = juce::AudioParameterFloatAttributes;

    extern const FloatAttributes percentageAttributes;       // "%", 0.35 shows 35
    extern const FloatAttributes percentageAttributesFull;   // "%", 35 shows 35.0
    extern const FloatAttributes pitchAttributes;            // semitones: "-1 oct", "+7 st"
    extern const FloatAttributes dBAttributes;               // "dB", "+1.5"
    extern const FloatAttributes dBThresholdAttributes;      // "dB", whole decibels
    extern const FloatAttributes outputGainAttributes;       // "dB", "-inf" at or below -47.95
    extern const FloatAttributes outputGainMuteAttributes;   // "dB", "-inf" at or below -23.95
    extern const FloatAttributes freqAttributes;             // "65 Hz", "3.4 kHz"
    extern const FloatAttributes monoFreqAttributes;         // "Off" below 20 Hz
    extern const FloatAttributes hpfFreqAttributes;          // "Off" below 5 Hz
    extern const juce::AudioParameterIntAttributes movAvgAttributes; // "Off" or "10 Samples"
    extern const FloatAttributes transientShaperAttributes;  // "ATK 50%", "Neutral", "SUS 50%"
    extern const FloatAttributes transientLowpassAttributes; // "Off" at 20 kHz, else as freqAttributes
    extern const FloatAttributes ratioAttributes;            // ":1", "2.2"
    extern const FloatAttributes bassMsAttributes;           // whole milliseconds, truncated
    extern const FloatAttributes msAttributes1dp;            // "2.0 ms"
    extern const FloatAttributes secondsAsMsAttributes;      // seconds shown as "30 ms"
}
