/*
 * Defines the constant records that give the parameters their identity, default and help text;
 * ranges, unit text and order are supplied where the layouts are built. A record carries no type,
 * so the add helper it is passed to decides whether 1.0f means on, a plain value or the second
 * entry of a list. The records are inline constants, which gives all translation units the same
 * object and keeps references to it valid. The id lists start empty and are filled as a side
 * effect of the layout functions, so code that reads them must run after those calls.
 */
#pragma once

#include "processor/ParameterStruct.h"

#include <array>

/** The parameter records of the plug-in (80 the host sees, 3 hidden), the layouts built from them and
    the process-wide id lists. Every id, host name and default the framework sees comes from a record. */
namespace PluginParameters
{
    namespace Settings
    {
        /* Although the help text reads like a switch, this is registered as a choice, so 1.0f
           selects the second entry of processingModeList. In the inner braces, the string is the
           id under which the tree stores the value, and the 1 is the framework's version hint, the
           same for all records here. Renaming the constant is harmless, but changing the string
           detaches saved states and automation from the parameter. */
        inline const ParameterStruct PROCESSING_MODE { { "processing_mode", 1 }, "Processing Mode", 1.0f,
            "When on, bypasses the pitch tracker for zero added latency. Pitch shifting snaps to -12 / -24 semitones only." };
    }

    namespace Analysis
    {
        /* Shares pitchDetectionFreqRange with PITCH_MAX, so that range has to contain both 45 and
           2000. */
        inline const ParameterStruct PITCH_MIN { { "pitch_min", 1 }, "Auto Pitch Min", 45.0f,
            "Set the minimum detectable frequency for the auto pitch engine" };
        inline const ParameterStruct PITCH_MAX { { "pitch_max", 1 }, "Auto Pitch Max", 2000.0f,
            "Set the maximum detectable frequency for the auto pitch engine" };
        /* Held as a fraction and shown through the percentage attributes, so 0.35f stands for 35
           %. */
        inline const ParameterStruct CONFIDENCE { { "pitch_confidence", 1 }, "Auto Pitch Confidence", 0.35f,
            "Minimum detector confidence to trust a pitch reading" };
        /* The one Analysis record that goes into the hidden tree. It has no host index, its id is
           found in hiddenParameterList and not in parameterList, and a change to it alters the
           latency. */
        inline const ParameterStruct LOOKAHEAD { { "pitch_lookahead", 1 }, "Auto Pitch Lookahead", 5.0f,
            "Pre-buffer before processing; improves transient alignment at the cost of latency" };
        inline const ParameterStruct VITERBI_SMOOTHING { { "pitch_viterbi", 1 }, "Auto Pitch Viterbi", 1.0f,
            "Viterbi post-processing that stabilizes pitch transitions" };
        /* Registered as an integer from 1 to 30; the float 10.0f is cast to 10. A fractional
           default would be truncated. */
        inline const ParameterStruct MOVING_AVERAGE_SMOOTHING { { "pitch_smoothing", 1 }, "Auto Pitch Smoothing", 10.0f,
            "Number of samples in the pitch moving-average filter" };
        inline const ParameterStruct OCTAVE_JUMP_PREVENTION { { "pitch_octave_guard", 1 }, "Auto Pitch Octave Guard", 1.0f,
            "Suppress detector octave jumps" };
        /* The default is the lowest value of its integer range, 0 to 10. */
        inline const ParameterStruct CONFIRMATION_COUNT { { "pitch_confirm_count", 1 }, "Auto Pitch Confirm Count", 0.0f,
            "How many consecutive frames must agree before a new pitch is accepted" };
        /* Host-visible and off by default, yet also one of the ids that alter the latency, so
           automating it can change the delay the plug-in reports. */
        inline const ParameterStruct MIDI_INPUT { { "pitch_midi_input", 1 }, "Auto Pitch MIDI Input", 0.0f,
            "Control pitch from incoming MIDI instead of the automatic detector" };
        /* Uses the same range as SubLayer::ENV_GATE_THRESHOLD, which must therefore cover both -32
           and -80. As an amplitude, -32 dB is 10^(-32/20), about 0.025 of full scale. */
        inline const ParameterStruct NOISE_GATE { { "pitch_noise_gate", 1 }, "Auto Pitch Noise Gate", -32.0f,
            "Input level below this threshold is treated as silence (no pitch)" };
        inline const ParameterStruct FREQ_SMOOTH { { "pitch_freq_smooth", 1 }, "Auto Pitch Freq Smooth", 3.0f,
            "One-pole smoothing (ms) applied to the tracked frequency feeding the bandpass, bell boost and resonance filters. Reduces click/zipper on fast pitch changes." };
        /* A list index: 2.0f is the third entry of pitchFallbackModeList. Its host index is 7,
           ahead of MIDI_INPUT at 8, although it is declared after it here. */
        inline const ParameterStruct PITCH_FALLBACK_MODE { { "pitch_fallback_mode", 1 }, "Auto Pitch Fallback Mode", 2.0f,
            "What the tracker does when detection drops: Manual snaps to the manual freq with a short ramp, Hold freezes on the last detected pitch, Hybrid holds briefly then eases to manual." };
        /* The default is the second entry of scaleTypeChoices, not the first, so a change to the
           order of that list changes how a new instance snaps the pitch. */
        inline const ParameterStruct SCALE_TYPE { { "pitch_scale_type", 1 }, "Auto Pitch Scale Type", 1.0f,
            "How the detected pitch is snapped. Off = no snapping (raw tracking)" };
        inline const ParameterStruct SCALE_ROOT { { "pitch_scale_root", 1 }, "Auto Pitch Scale Root", 0.0f,
            "Root note of the Major/Minor scale" };
        /* This record and TRAN_LOWPASS hold host indices 11 and 12, before the two scale records
           at 13 and 14, which is the reverse of the order here. */
        inline const ParameterStruct TRAN_SHAPER { { "pitch_transient_shaper", 1 }, "Auto Pitch Transient Shaper", 0.5f,
            "Set the pitch tracker's transient response. Fully left = attack only. Fully right = sustain only. Center = neutral." };
        inline const ParameterStruct TRAN_LOWPASS { { "pitch_transient_lp", 1 }, "Auto Pitch LPF", 3400.0f,
            "Rolls off the high end of the pitch detection signal, which may help improve bass note tracking" };
    }

    namespace SubLayer
    {
        /* The first of the fourteen sub layer parameters in host order, at index 15; the group
           runs to PERCUSSIVE at 28. */
        inline const ParameterStruct ACTIVE { { "sub_active", 1 }, "Sub Layer Active", 1.0f,
            "Turn the sub layer on or off" };
        inline const ParameterStruct AUTO_FREQ { { "sub_auto_freq", 1 }, "Sub Layer Auto Freq", 1.0f,
            "Engage or disable pitch-tracking for the sub layer" };
        /* An offset in semitones, where 12 make an octave: -12 halves the frequency, so a
           fundamental of 110 Hz gives 55 Hz. The constant is called PITCH while the id says
           tracking offset; search for the id string when tracing saved states. Its range is shared
           with the offsets of Resonance and BellBoost. */
        inline const ParameterStruct PITCH { { "sub_tracking_offset", 1 }, "Sub Layer Tracking Offset", -12.0f,
            "Set the pitch of the sub layer up to two octaves above or below the fundamental" };
        /* Unlike PITCH, this holds a list index and not semitones: 0.0f is the first entry of
           subharmonicOctaveList and does not mean an offset of zero. */
        inline const ParameterStruct ZERO_LATENCY_OFFSET { { "sub_zero_latency_offset", 1 }, "Sub Layer Zero Latency Offset", 0.0f,
            "Octave-down division used in zero-latency mode. -1 octave or -2 octaves only." };
        /* Has the same default as Resonance::FREQ but a different range, bandPassFreqRange, so a
           change to one range or default does not carry over to the other. */
        inline const ParameterStruct FREQ { { "sub_freq", 1 }, "Sub Layer Fallback Freq", 65.0f,
            "Set the frequency the sub layer will revert to if pitch detection is ambiguous" };
        /* The lower and upper widths are separate parameters with the same range and the same
           default of 10, so the capture band starts out with equal settings on both sides and can
           be made lopsided. */
        inline const ParameterStruct WIDTH_LOW { { "sub_width_low", 1 }, "Sub Layer Width Low", 10.0f,
            "Set how much of the fundamental is captured by the Sub Layer below the center. Higher = wider capture." };
        inline const ParameterStruct WIDTH_HIGH { { "sub_width_high", 1 }, "Sub Layer Width High", 10.0f,
            "Set how much of the fundamental is captured by the Sub Layer above the center. Higher = wider capture." };
        /* A list index, not a slope in dB per octave: 1.0f is the second entry of bandPassSlopes. */
        inline const ParameterStruct SLOPE { { "sub_slope", 1 }, "Sub Layer Slope", 1.0f,
            "Steepness of the Sub Layer capture edges. Higher = tighter focus on the fundamental." };
        /* In decibels, so 0 means a gain factor of 1 and not silence. */
        inline const ParameterStruct GAIN { { "sub_gain", 1 }, "Sub Layer Gain", 0.0f,
            "Set the level and bandwidth for the Sub Layer" };
        inline const ParameterStruct ENV_DEPTH { { "sub_env_depth", 1 }, "Sub Layer Gate Depth", 0.0f,
            "Define how strictly the sub layer follows the input volume over time" };
        inline const ParameterStruct ENV_ATTACK { { "sub_env_attack", 1 }, "Sub Layer Gate Attack", 3.0f,
            "Define how quickly the sub layer responds to new notes" };
        /* As an amplitude, -80 dB is 10^(-80/20), or 0.0001 of full scale, far below the pitch
           detector's own gate default of -32 dB. */
        inline const ParameterStruct ENV_GATE_THRESHOLD { { "sub_env_gate", 1 }, "Sub Layer Gate Threshold", -80.0f,
            "Set the level below which the sub layer ignores incoming audio" };
        inline const ParameterStruct SOLO { { "sub_solo", 1 }, "Sub Layer Solo", 0.0f,
            "Mute the dry signal in the band split and force the mix fully wet so you hear only the Sub Layer plus its effects" };
        inline const ParameterStruct PERCUSSIVE { { "sub_percussive", 1 }, "Sub Layer Percussive Material", 0.0f,
            "Optimize the sub layer timing for percussive sources like kicks. Turn off for sustained bass material." };
    }

    namespace Resonance
    {
        /* The AUTO_FREQ, PITCH and FREQ trio recurs in SubLayer, Resonance and BellBoost with
           separate ids, so tracking can be switched, offset and given a fallback independently for
           each of them. */
        inline const ParameterStruct AUTO_FREQ { { "reso_auto_freq", 1 }, "Resonance Auto Freq", 1.0f,
            "Enable or disable pitch tracking behavior for the Resonance module" };
        inline const ParameterStruct PITCH { { "reso_tracking_offset", 1 }, "Resonance Tracking Offset", -12.0f,
            "Offset the frequency of the resonant filter peak relative to the detected note, up to two octaves above or below the fundamental" };
        inline const ParameterStruct FREQ { { "reso_freq", 1 }, "Resonance Fallback Freq", 65.0f,
            "Set the frequency the resonant filter will revert to if pitch detection is ambiguous" };
        inline const ParameterStruct AMOUNT { { "reso_amount", 1 }, "Resonance Amount", 0.0f,
            "Set the amount of the Resonance effect" };
        inline const ParameterStruct DRIVE { { "reso_drive", 1 }, "Resonance Drive", 0.0f,
            "Push the filter's virtual-analog stages harder" };
        /* Fully wet by default, while AMOUNT and DRIVE start at 0; a new instance therefore has
           the module's blend open but its effect amount at zero. */
        inline const ParameterStruct MIX { { "reso_mix", 1 }, "Resonance Mix", 1.0f,
            "Set the internal dry/wet blend for the Resonance module" };
        /* An index into resonanceSlopeChoices: 0.0f selects the first entry and does not mean a
           flat slope. */
        inline const ParameterStruct SLOPE { { "reso_slope", 1 }, "Resonance Slope", 0.0f,
            "Choose between a softer 12 dB/octave and a classic, growling 24 dB/octave filter slope" };
    }

    namespace BellBoost
    {
        /* The ids and host names of this group say root, not bell boost, so a search for the
           namespace name will not find them in saved states or host automation. */
        inline const ParameterStruct AUTO_FREQ { { "root_auto_freq", 1 }, "Root Boost Auto Freq", 1.0f,
            "Enable or disable auto pitch tracking for the root boost" };
        /* Zero semitones puts the boost on the detected note itself, whereas the sub layer and the
           resonance default to an octave below it. */
        inline const ParameterStruct PITCH { { "root_tracking_offset", 1 }, "Root Boost Tracking Offset", 0.0f,
            "Offset the boost frequency relative to the detected note in semitones up to two octaves above or below the fundamental" };
        /* About twice the 65 Hz fallback of the other two groups, which matches the offsets: with
           the defaults, the boost sits roughly an octave above them both with tracking and
           without. */
        inline const ParameterStruct FREQ { { "root_freq", 1 }, "Root Boost Fallback Freq", 131.0f,
            "Set the frequency the root boost will revert to if pitch detection is not successful" };
        inline const ParameterStruct GAIN { { "root_gain", 1 }, "Root Boost Gain", 0.0f,
            "Boost or cut at and around the detected root frequency" };
        inline const ParameterStruct Q { { "root_q", 1 }, "Root Boost Q", 1.0f,
            "Set the Q (bandwidth) of the root boost bell filter" };
    }

    namespace Saturation
    {
        /* On a percent scale of its own, where 35.0f is 35 %; a fraction such as 0.35f would be a
           hundredth of that. */
        inline const ParameterStruct DRIVE { { "sat_drive", 1 }, "Saturation Drive", 35.0f,
            "Set the gain level going into the saturation stage" };
        inline const ParameterStruct BIAS { { "sat_bias", 1 }, "Saturation Bias", 0.0f,
            "Skews the waveform to introduce even harmonics. Higher settings result in richer saturation." };
        /* A list index: 2.0f selects the third entry of analogModelChoices. */
        inline const ParameterStruct MODEL { { "sat_model", 1 }, "Saturation Model", 2.0f,
            "Select the saturation model and characteristics" };
        /* An index into analogModelQualityChoices, the second entry by default. It sits in the
           main tree but counts among the ids that alter the latency. */
        inline const ParameterStruct QUALITY { { "sat_quality", 1 }, "Saturation Quality", 1.0f,
            "Set the performance quality of the saturation effect from eco to ultra" };
        inline const ParameterStruct MIX { { "sat_mix", 1 }, "Saturation Mix", 0.0f,
            "Set the intensity of the saturation" };
        /* The band and crossover records carry "sat_" ids while the host shows them as Output EQ.
           The id string has to stay as it is even if the controls are grouped elsewhere. */
        inline const ParameterStruct BAND_SUB { { "sat_band_sub", 1 }, "Output EQ Sub", 0.0f,
            "Set the level of the Sub band" };
        inline const ParameterStruct BAND_LOW { { "sat_band_low", 1 }, "Output EQ Low", 0.0f,
            "Set the level of the Low band" };
        inline const ParameterStruct BAND_HI { { "sat_band_high", 1 }, "Output EQ Hi", 0.0f,
            "Set the level of the Hi band" };
        /* With the defaults, the sub band lies below 70 Hz, the low band from 70 to 300 Hz and the
           hi band above that. The two crossovers have separate ranges, so each default must be
           checked against its own. */
        inline const ParameterStruct SUB_LO_CROSSOVER { { "sat_sub_lo_xover", 1 }, "Output EQ Sub-Lo Crossover", 70.0f,
            "Fine-tune the split between the Sub and Low output EQ bands" };
        inline const ParameterStruct LO_HI_CROSSOVER { { "sat_lo_hi_xover", 1 }, "Output EQ Lo-Hi Crossover", 300.0f,
            "Fine-tune the split between the Low and Hi output EQ bands" };
        inline const ParameterStruct ODD_AMOUNT { { "sat_odd", 1 }, "Saturation Odd", 0.0f,
            "Set the % of odd-order harmonics added by the saturation" };
        inline const ParameterStruct EVEN_MIX { { "sat_even", 1 }, "Saturation Even", 0.0f,
            "Set the % of even-order harmonics added by the saturation" };
        inline const ParameterStruct SHAPE { { "sat_shape", 1 }, "Saturation Shape", 0.0f,
            "Set the intensity of the waveshaping character from soft to hard clipping" };
        /* A list index: 2.0f selects the third entry of satTargetChoices. */
        inline const ParameterStruct TARGET { { "sat_target", 1 }, "Saturation Target", 2.0f,
            "Choose where the saturation will be applied in the signal path" };
        /* Together with NARROW_HIGH at 20000 the defaults span the usual audible band, so a new
           instance starts with the pass at its widest conventional setting. */
        inline const ParameterStruct NARROW_LOW { { "sat_narrow_low", 1 }, "Saturation Narrow Low", 20.0f,
            "Low edge of the band-limited saturation pass" };
        inline const ParameterStruct NARROW_HIGH { { "sat_narrow_high", 1 }, "Saturation Narrow High", 20000.0f,
            "High edge of the band-limited saturation pass" };
    }

    namespace Compression
    {
        /* Constant, id and host name all differ here: DRY_WET, "comp_amount" and Compression
           Strength are one parameter. The default of 1 is fully wet. */
        inline const ParameterStruct DRY_WET { { "comp_amount", 1 }, "Compression Strength", 1.0f,
            "Set the dry/wet blend for the compressor to achieve parallel compression" };
        inline const ParameterStruct THRESHOLD { { "comp_threshold", 1 }, "Compression Threshold", 0.0f,
            "Set the level at which the compressor begins working" };
        /* The ratio divides the level above the threshold: at 2.2, a signal 11 dB over it and past
           the knee comes out 5 dB over, a reduction of 6 dB. */
        inline const ParameterStruct RATIO { { "comp_ratio", 1 }, "Compression Ratio", 2.2f,
            "Set the intensity of the compression when the signal passes the threshold" };
        inline const ParameterStruct KNEE { { "comp_knee", 1 }, "Compression Knee", 4.0f,
            "Softness of the compression knee" };
        inline const ParameterStruct MAKEUP_GAIN { { "comp_makeup", 1 }, "Compression Makeup", 0.0f,
            "Engage auto make-up gain or set make-up gain manually to compensate for the compressor's gain reduction" };
        /* Held as a positive number of decibels although it limits a reduction; 80 allows up to 80
           dB of it. */
        inline const ParameterStruct RANGE { { "comp_range", 1 }, "Compression Range", 80.0f,
            "Maximum gain reduction" };
        /* In seconds, as is RELEASE, and converted to milliseconds for display: 0.03f is 30 ms and
           0.3f is 300 ms. The limiter times and SubLayer::ENV_ATTACK hold milliseconds directly,
           so values cannot be copied between them without a factor of 1000. */
        inline const ParameterStruct ATTACK { { "comp_attack", 1 }, "Compression Attack", 0.03f,
            "Set the onset time for the gain reduction" };
        inline const ParameterStruct RELEASE { { "comp_release", 1 }, "Compression Release", 0.3f,
            "Set the time it takes for the gain reduction to revert back to normal" };
        /* On by default, so the manual value in MAKEUP_GAIN is not in effect until this is
           switched off. */
        inline const ParameterStruct AUTO_MAKEUP { { "comp_auto_makeup", 1 }, "Compression Auto Makeup", 1.0f,
            "Automatic make-up gain. Disables the manual make-up slider." };
        inline const ParameterStruct STYLE { { "comp_style", 1 }, "Compression Style", 0.0f,
            "Select the compression style and behavior" };
        inline const ParameterStruct DETECTION { { "comp_detection", 1 }, "Compression Detection", 0.0f,
            "RMS averages level (smooth), Peak reacts instantly, Combo is RMS with instant peak catching" };
    }

    namespace Mix
    {
        /* Declared first in this group but placed at host index 76, after BYPASS; the group's
           indices start with INPUT_GAIN at 68. */
        inline const ParameterStruct AMOUNT { { "out_mix", 1 }, "Output Mix", 1.0f,
            "Set the mix between the fully dry and the processed signal" };
        inline const ParameterStruct INPUT_GAIN { { "out_input_gain", 1 }, "Output Input Gain", 0.0f,
            "Adjust the input gain" };
        inline const ParameterStruct OUTPUT_GAIN { { "out_gain", 1 }, "Output Gain", 0.0f,
            "Set Vandrelith's global output level" };
        /* A list index: 3.0f selects the fourth entry of autoGainWeightingChoices, so that list
           needs at least four entries. */
        inline const ParameterStruct AUTO_GAIN_WEIGHTING { { "out_auto_gain_weighting", 1 }, "Output Auto Gain Weighting", 3.0f,
            "Choose the measurement method used to match input and output gain with the auto-gain function" };
        inline const ParameterStruct LIMITER { { "out_limiter", 1 }, "Output Limiter", 1.0f,
            "Engage or disable the global limiter" };
        /* Slightly under full scale: -0.1 dB is 10^(-0.1/20), about 0.989 as an amplitude. */
        inline const ParameterStruct LIMITER_THRESHOLD { { "out_limiter_threshold", 1 }, "Output Limiter Threshold", -0.1f,
            "Set the ceiling for the global limiter" };
        inline const ParameterStruct LIMITER_RELEASE { { "out_limiter_release", 1 }, "Output Limiter Release", 100.0f,
            "Set the release time for the global limiter to control how it recovers after a peak" };
        inline const ParameterStruct LIMITER_HOLD { { "out_limiter_hold", 1 }, "Output Limiter Hold", 2.0f,
            "Set how long the limiter stays engaged before releasing" };
        /* Kept in the hidden tree, unlike the other limiter settings, and one of the ids that
           alter the latency. */
        inline const ParameterStruct LIMITER_LOOKAHEAD { { "out_limiter_lookahead", 1 }, "Output Limiter Lookahead", 1.0f,
            "Allow the global limiter to anticipate peaks instead of reacting after they occur" };
        inline const ParameterStruct BYPASS { { "out_bypass", 1 }, "Output Bypass", 0.0f,
            "Bypass Vandrelith" };
        /* The default is 0, so monoFreqRange has to include zero, and code that derives a filter
           from this value has to expect it. The same holds for GLOBAL_HPF and outputHpfRange. */
        inline const ParameterStruct MONO_FREQUENCY { { "out_mono_freq", 1 }, "Output Mono Frequency", 0.0f,
            "Set the frequency below which stereo information in the signal is summed to mono to avoid phase issues" };
        inline const ParameterStruct GLOBAL_HPF { { "out_hpf", 1 }, "Output HPF", 0.0f,
            "Set the cutoff frequency for a global high-pass filter on Vandrelith's output" };
        /* The last host parameter, at index 79. It is an index into outputHpfSlopes, so 0.0f means
           the first slope in that list and not that the filter is off. */
        inline const ParameterStruct GLOBAL_HPF_SLOPE { { "out_hpf_slope", 1 }, "Output HPF Slope", 0.0f,
            "Set the steepness of the global high-pass filter up to 96 dB/octave" };
    }
    /** Ids of the main tree in host order; filled by the first layout built in the process and only
        ever extended with ids it lacks, so further instances leave it unchanged. */
    inline juce::StringArray parameterList;

    /** Ids of the hidden tree in its order; filled like parameterList by the first hidden layout. */
    inline juce::StringArray hiddenParameterList;

    /** The 80 host parameters in host order (index 0 "pitch_min" to 79 "out_hpf_slope"); completes
        parameterList. Call on the thread that constructs the processor. */
    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The three hidden parameters ("processing_mode", "pitch_lookahead", "out_limiter_lookahead"),
        for the tree "HPARAMS" on a carrier processor the host never sees; completes hiddenParameterList. */
    juce::AudioProcessorValueTreeState::ParameterLayout createHiddenParameterLayout();

    /** "processing_mode", "pitch_lookahead", "pitch_midi_input", "sat_quality", "out_limiter_lookahead". */
    inline constexpr size_t numLatencyAffectingIds = 5;

    /** The ids whose change alters the plug-in's latency, in a fixed order; the same array on every call. */
    const std::array<juce::String, numLatencyAffectingIds>& getLatencyAffectingIds();
}
