/*
 * Turns the output level and the latency-aligned dry level into one gain offset in dB. Each block,
 * feedDry writes the input into a ring; measure then picks up a pending request, cuts the block
 * into pieces, reads each piece's dry partner back and adds both sides to running sums or gated
 * block lists. After each piece, advance may record an estimate and ends the measurement once the
 * estimates agree or the time limit is reached. prepare must run first, and feedDry must precede
 * measure in a block, since measure relies on the write index and length it leaves.
 */
#include "dsp/analysis/AutoGainMatcher.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vandrelith
{
namespace
{
// Adds the squares of `samples` samples from `first` on, in the first channels, to sum (in double
// precision), each sample passing its channel's weighting chain first when chains are given.
void accumulateSumSquares (const juce::AudioBuffer<float>& buffer,
                           int first,
                           int channels,
                           int samples,
                           double& sum,
                           juce::int64& count,
                           KWeightingChain* chains) noexcept
{
    for (int c = 0; c < channels; ++c)
    {
        const auto* data = buffer.getReadPointer (c, first);
        auto channelSum = 0.0;

        if (chains != nullptr)
        {
            // The chain keeps its filter state between calls, so consecutive pieces are filtered
            // as one continuous signal. The array must hold at least one chain per measured
            // channel.
            auto& chain = chains[c];
            for (int i = 0; i < samples; ++i)
            {
                const auto y = chain.process ((double) data[i]);
                channelSum += y * y;
            }
        }
        else
        {
            for (int i = 0; i < samples; ++i)
            {
                const auto x = (double) data[i];
                channelSum += x * x;
            }
        }

        sum += channelSum;
    }

    // Counts every channel's samples, so the later mean is over channels too: 512 samples of 2
    // channels add 1024. The cast comes first to make the product 64-bit.
    count += (juce::int64) samples * channels;
}

// Level in dB of a mean square, floored at -100 dB (silence).
double levelDb (double sumOfSquares, juce::int64 count) noexcept
{
    // A mean square of 0.01 has a root of 0.1 and gives -20 dB. A zero sum gives minus infinity,
    // which the floor catches; a zero count must be ruled out by the caller.
    return juce::jmax (-100.0, 20.0 * std::log10 (std::sqrt (sumOfSquares / (double) count)));
}
} // namespace

//==============================================================================
bool AutoGainMatcher::requestStart (float weightingParameterValue) noexcept
{
    // The audio thread raises running before it clears the request, so reading them in this order
    // never sees both clear while a request is being taken.
    if (startRequested.load() || running.load())
        return false;

    // Stored before the release below, so the audio thread that sees the request also sees this
    // weighting. Rounding comes before the clamp: 2.6 becomes 3.
    weighting.store (juce::jlimit (0, 3, (int) std::lround (weightingParameterValue)), std::memory_order_relaxed);
    startRequested.store (true, std::memory_order_release);
    return true;
}

std::optional<AutoGainMatcher::Result> AutoGainMatcher::takeResult() noexcept
{
    // The exchange clears the flag while testing it, so a result is handed out once. Its acquire
    // pairs with the release in finish and makes the two fields read below visible.
    if (! resultReady.exchange (false, std::memory_order_acquire))
        return std::nullopt;

    return Result { resultValid.load (std::memory_order_relaxed), gainOffsetDb.load (std::memory_order_relaxed) };
}

//==============================================================================
void AutoGainMatcher::prepare (double newSampleRate, int channels, int maximumBlockSize)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    numChannels = juce::jmax (1, channels);
    maximumBlockLength = juce::jmax (1, maximumBlockSize);

    // One block, the longest delay and one spare sample. At 44.1 kHz with blocks of 512 this is
    // 512 + 11025 + 1 = 11538, which leaves a maximum delay of 11025.
    ringLength = maximumBlockLength + (int) std::ceil (ringSeconds * sampleRate) + 1;
    dryRing.setSize (numChannels, ringLength);
    dryRing.clear();
    dryBlock.setSize (numChannels, maximumBlockLength);
    dryBlock.clear();

    // Dry and wet need separate filter state for each channel, as the two signals are filtered
    // independently.
    dryChains.assign ((size_t) numChannels, {});
    wetChains.assign ((size_t) numChannels, {});
    for (auto* chains : { &dryChains, &wetChains })
        for (auto& chain : *chains)
            chain.prepare (sampleRate);

    subBlockLength = juce::jmax (1, (int) std::lround (subBlockSeconds * sampleRate));
    minimumSamples = juce::jmax (1, (int) std::ceil (minimumSeconds * sampleRate));
    maximumSamples = juce::jmax (minimumSamples, (int) std::ceil (maximumSeconds * sampleRate));
    hopLength = juce::jmax (1, (int) std::ceil (hopSeconds * sampleRate));

    // Sized to full capacity here, so that the audio thread can store by index without allocating;
    // blockMeanCount tells how many entries are meaningful.
    blockMeansDry.assign (gatingBlockCapacity, 0.0f);
    blockMeansWet.assign (gatingBlockCapacity, 0.0f);

    writeIndex = 0;
    lastFeedLength = 0;
    measuring = false;
    beginMeasurement();
    // The ring length may just have changed, so a delay set earlier is limited again to what the
    // new ring can hold.
    dryDelay.store (juce::jlimit (0, getMaximumDryDelay(), dryDelay.load (std::memory_order_relaxed)), std::memory_order_relaxed);

    // A request or a result of the previous configuration means nothing any more; the last
    // published offset and validity stay readable.
    startRequested.store (false);
    running.store (false);
    resultReady.store (false);
}

void AutoGainMatcher::setDryDelay (int latencySamples) noexcept
{
    dryDelay.store (juce::jlimit (0, getMaximumDryDelay(), latencySamples), std::memory_order_relaxed);
}

void AutoGainMatcher::feedDry (const juce::AudioBuffer<float>& input, int numSamples) noexcept
{
    if (ringLength <= 0)
        return;

    const auto fed = juce::jmin (numSamples, input.getNumSamples());
    // Also set to zero for an empty block, so that measure does not pair output with the input of
    // an earlier block.
    lastFeedLength = juce::jmax (0, fed);
    if (fed <= 0)
        return;

    // Of a block longer than the ring only its newest samples can be kept.
    const auto m = juce::jmin (fed, ringLength);
    // The copy splits where the ring ends. With a ring of 11538, a write index of 11400 and 512
    // samples, 138 go to the end, 374 to the start, and the next write index is 374.
    const auto firstPart = juce::jmin (m, ringLength - writeIndex);
    const auto common = juce::jmin (input.getNumChannels(), numChannels);

    for (int c = 0; c < common; ++c)
    {
        const auto* in = input.getReadPointer (c, fed - m);
        auto* ring = dryRing.getWritePointer (c);
        std::memcpy (ring + writeIndex, in, sizeof (float) * (size_t) firstPart);
        std::memcpy (ring, in + firstPart, sizeof (float) * (size_t) (m - firstPart));
    }

    writeIndex = (writeIndex + m) % ringLength;
}

bool AutoGainMatcher::isActive() const noexcept
{
    // A pending request counts as active because it is measure itself that takes the request and
    // raises running.
    return running.load (std::memory_order_relaxed) || startRequested.load (std::memory_order_relaxed);
}

//==============================================================================
void AutoGainMatcher::measure (const juce::AudioBuffer<float>& output, int numSamples) noexcept
{
    if (! measuring)
    {
        if (! startRequested.load (std::memory_order_acquire))
            return;

        running.store (true);
        startRequested.store (false);
        // Copied once per measurement, so that all its pieces are summed and evaluated under the
        // same weighting.
        measurementMode = juce::jlimit (0, 3, weighting.load (std::memory_order_relaxed));
        beginMeasurement();
        measuring = true;
    }

    const auto blockLength = juce::jmin (numSamples, lastFeedLength, output.getNumSamples());
    const auto channels = juce::jmin (numChannels, output.getNumChannels());
    const auto delay = dryDelay.load (std::memory_order_relaxed);

    // The dry block holds one prepared block: a longer host block is measured in pieces. Its first
    // samples are skipped when their dry partners have already left the ring.
    auto offset = juce::jmax (0, blockLength + delay - ringLength);
    auto measuredAny = false;

    while (measuring && channels > 0 && ringLength > 0 && offset < blockLength)
    {
        // The last limit stops the measurement exactly at its maximum length. With a prepared
        // block of 512, a host block of 1200 is measured as 512, 512 and 176.
        const auto m = juce::jmin (maximumBlockLength, blockLength - offset, maximumSamples - measuredSamples);
        if (m <= 0)
            break;

        // The age shrinks as the offset grows: with a delay of 100 and a block of 1200, pieces at
        // offsets 0, 512 and 1024 have ages 1300, 788 and 276. The call can end the measurement,
        // which also ends this loop.
        measurePiece (output, offset, m, channels, delay + blockLength - offset);
        offset += m;
        measuredAny = true;
    }

    // With nothing to compare, the end conditions are still checked but the sample count stays
    // put. The ten-second limit thus counts measured audio, not elapsed time.
    if (measuring && ! measuredAny)
        advance (0);
}

void AutoGainMatcher::measurePiece (const juce::AudioBuffer<float>& output, int offset, int m, int channels, int dryAge) noexcept
{
    readAlignedDry (dryAge, m, channels);

    if (measurementMode == rms || measurementMode == lufs)
    {
        // Null chains select plain squares for rms. The dry piece always starts at index 0 of
        // dryBlock, while its output partner starts at offset.
        auto* dryWeighting = measurementMode == lufs ? dryChains.data() : nullptr;
        auto* wetWeighting = measurementMode == lufs ? wetChains.data() : nullptr;
        accumulateSumSquares (dryBlock, 0, channels, m, drySum, dryCount, dryWeighting);
        accumulateSumSquares (output, offset, channels, m, wetSum, wetCount, wetWeighting);
    }
    else
    {
        accumulateGated (output, offset, m, channels);
    }

    // Must be raised before advance, which compares it with the minimum and maximum lengths.
    measuredSamples += m;
    advance (m);
}

void AutoGainMatcher::advance (int m) noexcept
{
    hopCounter += m;
    if (hopCounter >= hopLength)
    {
        // Subtracting keeps the remainder, so hops do not drift: with a hop of 4410 and pieces of
        // 512, the ninth piece reaches 4608 and carries 198 over.
        hopCounter -= hopLength;
        recordEstimate();
    }

    if (measuredSamples >= maximumSamples || (measuredSamples >= minimumSamples && isStable()))
        finish();
}

void AutoGainMatcher::beginMeasurement() noexcept
{
    // The dry ring is left alone: the first pieces need input that arrived before the request. Old
    // history and block means may stay in memory because their counts are zeroed.
    measuredSamples = 0;
    hopCounter = 0;
    historyCount = 0;
    historyIndex = 0;
    blockMeanCount = 0;
    drySum = wetSum = 0.0;
    dryCount = wetCount = 0;
    subDryEnergy = subWetEnergy = 0.0;
    subSampleChannelCount = 0;
    subSampleCount = 0;
    quarterDry.fill (0.0);
    quarterWet.fill (0.0);
    quarterCount.fill (0);
    quarterIndex = 0;
    quartersFilled = 0;

    for (auto* chains : { &dryChains, &wetChains })
        for (auto& chain : *chains)
            chain.reset();
}

void AutoGainMatcher::readAlignedDry (int dryAge, int numSamples, int channels) noexcept
{
    // The dry partner of the first output sample arrived dryAge samples before the write index: the
    // block's distance from its end plus the plug-in latency.
    auto start = (writeIndex - dryAge) % ringLength;
    // The remainder of a negative number is not positive in C++. With a ring of 11538, a write
    // index of 374 and an age of 612, -238 becomes 11300.
    if (start < 0)
        start += ringLength;

    const auto firstPart = juce::jmin (numSamples, ringLength - start);

    for (int c = 0; c < channels; ++c)
    {
        const auto* ring = dryRing.getReadPointer (c);
        auto* out = dryBlock.getWritePointer (c);
        std::memcpy (out, ring + start, sizeof (float) * (size_t) firstPart);
        std::memcpy (out + firstPart, ring, sizeof (float) * (size_t) (numSamples - firstPart));
    }
}

void AutoGainMatcher::accumulateGated (const juce::AudioBuffer<float>& output, int offset, int numSamples, int channels) noexcept
{
    auto dryEnergy = 0.0, wetEnergy = 0.0;
    juce::int64 dryN = 0, wetN = 0;
    accumulateSumSquares (dryBlock, 0, channels, numSamples, dryEnergy, dryN, dryChains.data());
    accumulateSumSquares (output, offset, channels, numSamples, wetEnergy, wetN, wetChains.data());

    subDryEnergy += dryEnergy;
    subWetEnergy += wetEnergy;
    subSampleChannelCount += (juce::int64) numSamples * juce::jmax (channels, 1);
    subSampleCount += numSamples;

    // Pieces are not split at the sub-block boundary, so a sub-block can run over: pieces of 512
    // close one of 4410 at 4608. Storing the true count with each quarter keeps the mean right.
    if (subSampleCount < subBlockLength)
        return;

    quarterDry[(size_t) quarterIndex] = subDryEnergy;
    quarterWet[(size_t) quarterIndex] = subWetEnergy;
    quarterCount[(size_t) quarterIndex] = subSampleChannelCount;
    quarterIndex = (quarterIndex + 1) % 4;
    quartersFilled = juce::jmin (4, quartersFilled + 1);

    subDryEnergy = subWetEnergy = 0.0;
    subSampleChannelCount = 0;
    subSampleCount = 0;

    // Once four quarters are filled, each new sub-block replaces the oldest and yields another
    // overlapping block.
    if (quartersFilled == 4)
        evaluateGatingBlock();
}

void AutoGainMatcher::evaluateGatingBlock() noexcept
{
    juce::int64 n = 0;
    auto dry = 0.0, wet = 0.0;
    for (size_t q = 0; q < 4; ++q)
    {
        n += quarterCount[q];
        dry += quarterDry[q];
        wet += quarterWet[q];
    }

    if (n <= 0 || dry <= 0.0)
        return;

    // The absolute gate below works on these means: 1e-7 is -70 dB, or -70.691 after the loudness
    // offset, and is dropped, while 1.2e-7 gives about -69.9 and is kept.
    const auto dryMeanSquare = dry / (double) n;
    const auto wetMeanSquare = wet / (double) n;

    // The gate listens to the input only: the output's block stays or goes with its input partner.
    if (10.0 * std::log10 (dryMeanSquare) - loudnessOffsetDb < absoluteGateLufs || blockMeanCount >= gatingBlockCapacity)
        return;

    // Both sides share one index, which lets gatedOffset keep or drop them as a pair.
    blockMeansDry[(size_t) blockMeanCount] = (float) dryMeanSquare;
    blockMeansWet[(size_t) blockMeanCount] = (float) wetMeanSquare;
    ++blockMeanCount;
}

std::optional<double> AutoGainMatcher::currentOffset() const noexcept
{
    return measurementMode == rms || measurementMode == lufs ? ungatedOffset() : gatedOffset();
}

std::optional<double> AutoGainMatcher::ungatedOffset() const noexcept
{
    const auto dryLevel = (drySum <= 0.0 || dryCount < 1) ? absoluteGateLufs
                                                          : juce::jmax (absoluteGateLufs, levelDb (drySum, dryCount));

    // The root is tested as well because a tiny positive sum can still underflow to zero when
    // divided.
    if (wetSum <= 0.0 || wetCount < 1 || std::sqrt (wetSum / (double) wetCount) <= 0.0)
        return std::nullopt;

    const auto wetLevel = levelDb (wetSum, wetCount);
    // A side at or below -70 dB counts as silence and gives no estimate. Otherwise dry at -18 dB
    // and wet at -12 dB give -6 dB.
    if (dryLevel <= absoluteGateLufs || wetLevel <= absoluteGateLufs)
        return std::nullopt;

    return dryLevel - wetLevel;
}

std::optional<double> AutoGainMatcher::gatedOffset() const noexcept
{
    if (blockMeanCount <= 0)
        return std::nullopt;

    auto meanDry = 0.0;
    for (int i = 0; i < blockMeanCount; ++i)
        meanDry += blockMeansDry[(size_t) i];
    meanDry /= blockMeanCount;

    if (meanDry <= 0.0)
        return std::nullopt;

    // The gate follows the mean of all stored blocks, so it is worked out afresh on each call.
    // Means of 0.01, 0.01 and 0.0001 average 0.0067; the gate is 0.00067 and the third block drops
    // out.
    const auto gate = relativeGateFactor * meanDry;
    auto kept = 0;
    auto dry = 0.0, wet = 0.0;

    for (int i = 0; i < blockMeanCount; ++i)
    {
        if (blockMeansDry[(size_t) i] >= gate)
        {
            ++kept;
            dry += blockMeansDry[(size_t) i];
            wet += blockMeansWet[(size_t) i];
        }
    }

    if (kept <= 0 || dry <= 0.0 || wet <= 0.0)
        return std::nullopt;

    // Both sums cover the same blocks, so their ratio equals the ratio of the means. Dry 0.02
    // against wet 0.08 gives about -6 dB.
    return 10.0 * std::log10 (dry / wet);
}

void AutoGainMatcher::recordEstimate() noexcept
{
    const auto estimate = currentOffset();
    if (! estimate)
    {
        // A gap in the estimates restarts the history, so stability needs five estimates in a row.
        historyCount = 0;
        historyIndex = 0;
        return;
    }

    estimateHistory[(size_t) historyIndex] = (float) *estimate;
    historyIndex = (historyIndex + 1) % historyCapacity;
    historyCount = juce::jmin (historyCapacity, historyCount + 1);
}

bool AutoGainMatcher::isStable() const noexcept
{
    if (historyCount < stabilityCount)
        return false;

    auto lowest = std::numeric_limits<float>::max();
    // lowest() rather than min(), which is the smallest positive float and would be wrong for
    // negative offsets.
    auto highest = std::numeric_limits<float>::lowest();

    for (int back = 1; back <= stabilityCount; ++back)
    {
        // Adding the capacity keeps the index from going negative: a history index of 2 with back
        // at 5 reads slot 13.
        const auto value = estimateHistory[(size_t) ((historyIndex - back + historyCapacity) % historyCapacity)];
        lowest = juce::jmin (lowest, value);
        highest = juce::jmax (highest, value);
    }

    return highest - lowest <= stabilityWindowDb;
}

void AutoGainMatcher::finish() noexcept
{
    measuring = false;

    const auto estimate = currentOffset();
    auto offset = estimate.value_or (0.0);

    // LOUD aims the output 1 dB above the input and makes cuts a quarter smaller.
    if (estimate && measurementMode == loud)
    {
        // The raise comes before the sign test: -5 becomes -4 and then -3, while -0.5 becomes +0.5
        // and is not scaled.
        offset += 1.0;
        if (offset < 0.0)
            offset *= 0.75;
    }

    gainOffsetDb.store ((float) offset, std::memory_order_relaxed);
    resultValid.store (estimate.has_value(), std::memory_order_relaxed);
    // Cleared before the result is announced, so a client that has taken the result can request
    // the next measurement at once.
    running.store (false);
    resultReady.store (true, std::memory_order_release);
}
} // namespace vandrelith
