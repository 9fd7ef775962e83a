#pragma once

#include <array>

namespace stm
{
/** Sliding peak over a window, built from the maxima of five sub-blocks so that a held maximum
    expires without rescanning the whole window. Feed it one value per sample. */
class MaxTracker
{
public:
    static constexpr int numSubBlocks = 5;

    /** Sets the window length in samples; the sub-block length follows from it. Does not reset. */
    void setWindowLength (int windowLengthInSamples) noexcept;
    void reset() noexcept;

    /** Takes the next value and returns the maximum over the window. */
    float process (float value) noexcept;

    float getMaximum() const noexcept { return maximum; }
    int getWindowLength() const noexcept { return windowLength; }
    int getSubBlockLength() const noexcept { return subBlockLength; }

private:
    float maximum = 0.0f;
    int positionSinceMaximum = 0;
    int windowLength = 0;
    float subBlockMaximum = 0.0f;
    int positionInSubBlock = 0;
    int subBlockLength = 0;
    std::array<float, numSubBlocks> subBlockMaxima {}; // newest first
};
} // namespace stm
