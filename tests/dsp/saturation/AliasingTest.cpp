/*
 * Drives the saturation module hard with a 5 kHz sine and requires each quality setting to alias
 * clearly less than the one below it. Harmonics above Nyquist fold back to other places: the
 * fifth, at 25 kHz, lands at 19.1 kHz, where no true harmonic lies.
 */
#include "dsp/saturation/Module.h"

#include "tests/support/AliasMeasurement.h"
#include "tests/support/SignalHelpers.h"
#include "tests/support/StageParameters.h"

#include <gtest/gtest.h>

namespace vandrelith::dsp::saturation
{
namespace
{
/** How far the strongest alias of a driven 5 kHz sine at 44.1 kHz lies below the fundamental. */
double aliasRejectionDb (int quality)
{
    StageParameters parameters { StageParameters::saturationIds() };
    parameters.set ("sat_quality", (float) quality);
    parameters.set ("sat_mix", 1.0f);
    parameters.set ("sat_drive", 100.0f);

    Module module (parameters.tree());
    module.prepare ({ 44100.0, 512, 2 });

    const signal_helpers::Tone tone { { { 5000.0, 0.5, 0.0 } }, 44100.0 };
    juce::AudioBuffer<float> buffer (2, 512);
    std::vector<float> output;
    for (long start = 0; start < 32768; start += 512)
    {
        // Passing start keeps the sine's phase continuous from block to block; a jump at each edge
        // would add spectrum of its own.
        signal_helpers::fill (buffer, tone, start, 512, 0.0);
        module.process (buffer, 512);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }

    return alias_measurement::measure (output, 5000.0, 44100.0).aliasBelowFundamentalDb();
}

TEST (SaturationAliasing, higherQualityAliasesLess)
{
    const auto eco = aliasRejectionDb (0);
    const auto pro = aliasRejectionDb (1);
    const auto ultra = aliasRejectionDb (2);

    // The limits are differences between settings, so they do not depend on the absolute
    // rejection.
    EXPECT_GT (pro, eco + 6.0) << "Eco " << eco << " dB, Pro " << pro << " dB";
    EXPECT_GT (ultra, pro + 3.0) << "Pro " << pro << " dB, Ultra " << ultra << " dB";
}
} // namespace
} // namespace vandrelith::dsp::saturation
