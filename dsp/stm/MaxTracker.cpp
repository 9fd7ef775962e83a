/*
 * Holds the running peak of a signal: a larger value replaces it at once, and a peak held past the
 * window length gives way to the largest of five stored sub-block maxima, each filled as its
 * sub-block closes.
 */
#include "dsp/stm/MaxTracker.h"

#include <algorithm>

namespace stm
{
void MaxTracker::setWindowLength (int windowLengthInSamples) noexcept
{
    windowLength = windowLengthInSamples;
    subBlockLength = windowLengthInSamples / numSubBlocks;
}

void MaxTracker::reset() noexcept
{
    maximum = 0.0f;
    subBlockMaximum = 0.0f;
    subBlockMaxima.fill (0.0f);
}

float MaxTracker::process (float value) noexcept
{
    if (value > maximum)
    {
        maximum = value;
        positionSinceMaximum = 0;
    }
    else if (positionSinceMaximum > windowLength)
    {
        // The held peak left the window: fall back to the largest sub-block maximum still inside it.
        int newest = 0;
        // The strict comparison keeps the newest of equal maxima, which expires last; index 2 with
        // sub-blocks of 100 samples restarts the age at 200.
        for (int i = 1; i < numSubBlocks; ++i)
            if (subBlockMaxima[(size_t) i] > subBlockMaxima[(size_t) newest])
                newest = i;

        maximum = subBlockMaxima[(size_t) newest];
        positionSinceMaximum = newest * subBlockLength;
    }

    subBlockMaximum = std::max (subBlockMaximum, value);

    if (positionInSubBlock > subBlockLength)
    {
        std::copy_backward (subBlockMaxima.begin(), subBlockMaxima.end() - 1, subBlockMaxima.end());
        subBlockMaxima[0] = subBlockMaximum;
        subBlockMaximum = 0.0f;
        positionInSubBlock = 0;
    }

    ++positionSinceMaximum;
    ++positionInSubBlock;
    return maximum;
}
} // namespace stm
