#pragma once

#include <juce_core/juce_core.h>

/** Number texts shared by the parameters' value texts and the editor's read-outs, so a value reads
    the same in the host, on a slider and in a tooltip. */
namespace vandrelith::Strings
{
    /** The nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2).
        NaN gives 0 and values beyond 64 bits are pinned near the 64-bit limits, so no input is undefined. */
    juce::int64 nearestInteger (double value);

    /** The nearest integer, halves to the even neighbour (2.5 gives "2", -2.5 gives "-2"), without a plus sign.
        Never fails: NaN reads "0" and values beyond 64 bits are pinned to the largest 64-bit integer. */
    juce::String formatNearestInteger (double value);

    /** From 1000 Hz the kilohertz with one decimal ("3.4 kHz", "20.0 kHz"); below, the nearest
        integer and " Hz" ("65 Hz"). The unit is chosen on the value itself, so 999.6 reads "1000 Hz". */
    juce::String formatHzReadout (float hz);
}
