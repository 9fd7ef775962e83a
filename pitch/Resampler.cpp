/*
 * Turns source-rate blocks into a 20 kHz stream whose state carries over from call to call. New
 * samples are appended behind those still held in inputBuffer, low-passed in place when the source
 * rate is higher, then fed one by one into a five-sample ring from which each output is
 * interpolated. What the ring has not taken moves to the buffer's front for the next call. Until
 * prepare() sizes the buffer, blocks yield nothing.
 */
#include "Resampler.h"

#include <cmath>
#include <cstring>

namespace
{
/** Lagrange polynomial through five equally spaced points, evaluated between the 3rd and 4th point
    at fraction d in [0, 1). history is a ring whose oldest sample sits at oldest. */
float lagrangeFivePoint (const float* history, float d, int oldest) noexcept
{
    float y[5];
    for (int k = 0; k < 5; ++k)
        y[k] = history[(oldest + k) % 5];

    // Distances from the evaluation point to the nodes 0..4, which sit at -2..2 relative to the 3rd point.
    const float a = d + 2.0f, b = d + 1.0f, c = d, e = d - 1.0f, f = d - 2.0f;

    // At d = 0 every term but y[2] has the factor c = 0, and y[2] is weighted 2 * 1 * -1 * -2 / 4
    // = 1, so the third point comes back exactly.
    return y[0] * (b * c * e * f * (1.0f / 24.0f))
         - y[1] * (a * c * e * f * (1.0f / 6.0f))
         + y[2] * (a * b * e * f * (1.0f / 4.0f))
         - y[3] * (a * b * c * f * (1.0f / 6.0f))
         + y[4] * (a * b * c * e * (1.0f / 24.0f));
}
} // namespace

void Resampler::prepare (double newSourceRate, int maxBlockSize)
{
    sourceRate = newSourceRate;
    step = sourceRate / kTargetRate;

    const int capacity = 3 * juce::jmax (0, maxBlockSize) + 16;
    if (inputBuffer.getNumChannels() != 1 || inputBuffer.getNumSamples() != capacity)
        inputBuffer.setSize (1, capacity);

    antiAlias.clear();
    if (sourceRate > kTargetRate)
    {
        const auto sections = juce::dsp::FilterDesign<float>::designIIRLowpassHighOrderButterworthMethod (
            10000.0f, sourceRate, 4);
        for (auto* coefficients : sections)
            antiAlias.emplace_back (coefficients);
    }

    reset();
}

void Resampler::reset() noexcept
{
    if (! inputBuffer.hasBeenCleared())
        inputBuffer.clear();

    // The two held samples are zeros from the cleared buffer; position 1.0 makes the first output
    // pull one sample into the ring.
    held = kReserve;
    position = 1.0;
    ringIndex = 0;
    std::fill (std::begin (history), std::end (history), 0.0f);

    for (auto& section : antiAlias)
        section.reset();
}

bool Resampler::fits (int n) const noexcept
{
    // The step test also keeps a zero rate out of the divisions by step.
    return n >= 0 && step > 0.0 && inputBuffer.getNumSamples() >= n + held + 2 * kReserve;
}

int Resampler::expectedOutputCount (int n) const noexcept
{
    if (! fits (n) || held + n - kReserve <= 0)
        return 0;
    return static_cast<int> (std::floor ((held + n - kReserve) / step));
}

int Resampler::processBlock (const float* const* input, float* output, int n) noexcept
{
    if (! fits (n) || (n > 0 && (input == nullptr || input[0] == nullptr)))
        return 0;

    float* buffer = inputBuffer.getWritePointer (0);
    if (n > 0)
    {
        std::memcpy (buffer + held, input[0], (size_t) n * sizeof (float));

        // Filters only the new samples; the held ones were filtered when they arrived.
        if (sourceRate > kTargetRate)
            for (auto& section : antiAlias)
                for (int i = held; i < held + n; ++i)
                    buffer[i] = section.processSample (buffer[i]);
    }

    held += n;
    if (held <= kReserve)
        return 0;

    // At 44.1 kHz step is 2.205, so a first block of 512 gives floor (512 / 2.205) = 232. position
    // stays below 1 + step between calls, which keeps the reads below within held.
    const int count = static_cast<int> (std::floor ((held - kReserve) / step));
    if (count < 1)
        return 0;

    int consumed = 0;
    double pos = position;
    for (int k = 0; k < count; ++k)
    {
        while (pos >= 1.0)
        {
            history[ringIndex] = buffer[consumed++];
            ringIndex = (ringIndex + 1) % kPoints;
            pos -= 1.0;
        }

        output[k] = lagrangeFivePoint (history, static_cast<float> (pos), ringIndex);
        pos += step;
    }

    // Can exceed 1: that first block consumes 510 samples, ends at 2.56 and leaves 4 held.
    position = pos;
    held -= consumed;
    std::memmove (buffer, buffer + consumed, (size_t) held * sizeof (float));
    return count;
}
