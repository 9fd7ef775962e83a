#include "pitch/CrepePitchSource.h"

#include <algorithm>
#include <cmath>

void CrepePitchSource::prepare (double sampleRate, int blockSize)
{
    prepareOutput (blockSize);
    runner.prepare (sampleRate, blockSize);
    currentPitch = currentConfidence = 0.0f;
    lateFramesOwed = 0;
}

void CrepePitchSource::reset()
{
    output.clear();

    const auto& host = runner.hostRateConfig;
    if (! (host.sample_rate > 0.0f && host.buffer_size > 0.0f) || runner.handler == nullptr)
        return;

    if (runner.offline.load (std::memory_order_relaxed))
    {
        runner.prepare ((double) host.sample_rate, (int) host.buffer_size);
        currentPitch = currentConfidence = 0.0f;
        return;
    }

    runner.handler->reset_non_blocking();

    if (runner.resampling)
    {
        runner.resampler.reset();
        std::fill (runner.resampled.begin(), runner.resampled.end(), 0.0f);
    }

    runner.pushedModelSamples = runner.elapsedModelSamples = 0;
    runner.elapsedFraction = 0.0;
    lateFramesOwed = 0;
    runner.decoder.reset();
    runner.onsets.reset();
    std::fill (runner.blockCopy.begin(), runner.blockCopy.end(), 0.0f);
    runner.blockCopyCount = 0;
    runner.frame[0] = runner.frame[1] = 0.0f;
    runner.refillDelay();
    currentPitch = currentConfidence = 0.0f;
}

void CrepePitchSource::releaseResources()
{
    output.clear();
    runner.handler.reset();
    runner.pushedModelSamples = runner.elapsedModelSamples = 0;
    runner.elapsedFraction = 0.0;
    runner.blockCopyCount = 0;
    currentPitch = currentConfidence = 0.0f;
}

void CrepePitchSource::setNonRealtime (bool isNonRealtime) noexcept
{
    runner.offline.store (isNonRealtime, std::memory_order_relaxed);

    if (runner.handler != nullptr)
        runner.handler->set_non_realtime (isNonRealtime);
}

void CrepePitchSource::setDecodingSettings (const PitchDecodingSettings& newSettings) noexcept
{
    settings = newSettings;

    if (! settings.octaveGuardOn)
        runner.decoder.clearOctaveGuardCount();

    if (runner.prePostProcessor != nullptr)
        runner.prePostProcessor->silenceGate = settings.silenceGate;
}

size_t CrepePitchSource::getLatency() const
{
    return runner.handler != nullptr ? runner.hostLatencyFor (runner.handler->get_latency (0)) : 0;
}

//==============================================================================
void CrepePitchSource::pushAudio (float* const* channels, size_t numSamples)
{
    // Never more than the prepared block: the model-rate scratch is sized for that.
    const auto n = (int) std::min (numSamples, runner.blockCopy.size());
    if (n > 0)
        std::copy_n (channels[0], n, runner.blockCopy.begin());
    runner.blockCopyCount = std::max (0, n);

    if (runner.handler != nullptr)
        pushModelInput (runner.blockCopy.data(), n);
}

void CrepePitchSource::pushModelInput (const float* samples, int n) noexcept
{
    if (n <= 0)
        return;

    if (runner.resampling)
    {
        const float* input[] { samples };
        const auto produced = runner.resampler.processBlock (input, runner.resampled.data(), n);
        runner.pushedModelSamples += (std::uint64_t) produced;

        const float* modelRate[] { runner.resampled.data() };
        runner.handler->push_data (modelRate, (std::size_t) produced, 0);
    }
    else
    {
        runner.pushedModelSamples += (std::uint64_t) n;
        const float* hostRate[] { samples };
        runner.handler->push_data (hostRate, (std::size_t) n, 0);
    }
}

void CrepePitchSource::restartModel (int fromSample) noexcept
{
    if (runner.resampling)
        runner.resampler.reset();

    if (runner.handler != nullptr)
    {
        if (runner.offline.load (std::memory_order_relaxed))
            runner.handler->reset();
        else
            runner.handler->reset_non_blocking();
    }

    runner.pushedModelSamples = runner.elapsedModelSamples = 0;
    runner.elapsedFraction = 0.0;
    lateFramesOwed = 0;

    // The window restarts at the onset: the rest of this block is heard again from there.
    if (fromSample < runner.blockCopyCount && runner.handler != nullptr)
        pushModelInput (runner.blockCopy.data() + fromSample, runner.blockCopyCount - fromSample);
}

void CrepePitchSource::retrievePitch (float* const* channels, size_t numSamples)
{
    const auto n = (int) std::min (numSamples, (size_t) output.getNumSamples());
    if (n <= 0)
        return;

    auto* mono = channels[0];
    auto* pitchOut = output.getWritePointer (pitchChannel);
    auto* confidenceOut = output.getWritePointer (confidenceChannel);
    const auto hop = (std::uint64_t) CrepePitchTracker::hopSize;

    for (int i = 0; i < n; ++i)
    {
        const auto onset = runner.onsets.process (std::abs (mono[i]));

        if (onset != OnsetDetector::Onset::none)
        {
            if (onset == OnsetDetector::Onset::afterSilence)
                runner.decoder.reset();

            restartModel (i);
        }

        if (runner.pushedModelSamples >= hop && runner.handler != nullptr && runner.elapsedModelSamples >= hop)
        {
            if (popFrame())
            {
                runner.pushedModelSamples -= hop;
                // Pops keep the model's pace: the overshoot past the hop stays, or every frame period
                // would be a fraction too long and the pitch would drift behind the audio on a long
                // note. After late frames the frames owed meanwhile are popped as they arrive, one
                // per sample, until the pops are back on the model's time.
                runner.elapsedModelSamples -= hop;
                lateFramesOwed -= lateFramesOwed > 0 ? 1 : 0;
                decodeFrame();
            }
            else
            {
                // Every frame that falls due while none is ready counts once.
                const auto owed = runner.elapsedModelSamples / hop;
                if (owed > lateFramesOwed)
                {
                    lateFrames.store (lateFrames.load (std::memory_order_relaxed) + owed - lateFramesOwed, std::memory_order_relaxed);
                    lateFramesOwed = owed;
                }

                // More frames owed than the runtime holds back for: the ones in between are lost to
                // it, and the frames would stay shifted against the audio. Start the model's window
                // afresh from here, as at an onset.
                if (owed > runner.handler->get_latency (0))
                    restartModel (i);
            }
        }

        runner.delayRing.push_sample (0, mono[i]);
        mono[i] = runner.delayRing.pop_sample (0);

        pitchOut[i] = currentPitch;
        confidenceOut[i] = currentConfidence;

        const auto step = runner.modelSamplesPerHostSample + runner.elapsedFraction;
        const auto whole = std::trunc (step);
        runner.elapsedModelSamples += (std::uint64_t) whole;
        runner.elapsedFraction = step - whole;
    }
}

bool CrepePitchSource::popFrame() noexcept
{
    // In real time a frame that is not ready is asked for again at the next sample, not taken as
    // zeros: asking only for what is ready keeps the runtime from counting the retries as gaps in
    // the stream and throwing the frames away when they arrive, which would leave every later pop
    // ahead of its frame.
    if (! runner.offline.load (std::memory_order_relaxed) && runner.handler->get_available_samples (0, 0) == 0)
        return false;
    return runner.handler->pop_data (runner.framePointers, 1, 0) == 1;
}

void CrepePitchSource::decodeFrame() noexcept
{
    const auto estimate = runner.decoder.decode (runner.frame[0], runner.frame[1], settings);
    currentPitch = estimate.pitchHz;
    currentConfidence = estimate.confidence;
}
