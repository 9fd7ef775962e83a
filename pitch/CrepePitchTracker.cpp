/*
 * Owns the inference session and the buffers around it, and builds them in an order where later
 * steps read earlier ones: the rate ratio, then the session, then the latency it reports, then the
 * delay ring filled to that length. CrepePitchSource afterwards works on these members sample by
 * sample.
 */
#include "pitch/CrepePitchTracker.h"

#include "pitch/CrepeConfig.h"

#include <algorithm>
#include <cmath>
#include <thread>

CrepePitchTracker::CrepePitchTracker()
    : contextConfig (std::make_shared<rtinfer::ContextConfig>()),
      prePostProcessor (std::make_unique<CrepePrePostProcessor> (crepe_config)),
      backend (crepe_config)
{
    // The model asks for the whole machine; a pool of none would never run an inference.
    contextConfig->num_threads = std::max (1u, std::thread::hardware_concurrency());
    contextConfig->wait_strategy = rtinfer::WaitStrategy::BLOCKING;
    contextConfig->log_level = 3;
    contextConfig->version = rtinfer::runtime_version;

    prePostProcessor->silenceGate = 1.0e-4f;
    delayRing.initialize_with_positions (1, 1);
}

// Members go in reverse order of declaration, and backend is declared after handler, so without
// this body backend would be destroyed while the session still refers to it.
CrepePitchTracker::~CrepePitchTracker()
{
    // The session refers to the processor and the backend, so it closes before either goes.
    handler.reset();
    prePostProcessor.reset();
}

std::size_t CrepePitchTracker::hostLatencyFor (unsigned frames) const noexcept
{
    const auto modelSamples = (std::uint32_t) hopSize * frames;

    if (! resampling)
        return modelSamples;

    // With 5 frames at 48 kHz, 800 model samples at about 0.4167 per host sample give 1920, plus 2
    // is 1922.
    return (std::size_t) ((double) modelSamples / modelSamplesPerHostSample) + 2;
}

void CrepePitchTracker::prepare (double sampleRate, int blockSize, int)
{
    handler.reset();

    hostRateConfig = { (float) blockSize, (float) sampleRate, true, 0 };
    resampling = (int) sampleRate != (int) modelRate;

    if (sampleRate > 0.0 && blockSize > 0)
    {
        handler = std::make_unique<rtinfer::InferenceHandler> (*prePostProcessor, crepe_config, backend, *contextConfig);

        if (resampling)
        {
            resampler.prepare (sampleRate, blockSize);
            const auto scratchSize = (int) std::ceil (blockSize / resampler.getStep()) + 2 + 8;
            resampled.assign ((std::size_t) scratchSize, 0.0f);
            modelRateConfig = { (float) scratchSize, (float) modelRate, true, 0 };
            modelSamplesPerHostSample = modelRate / (double) (float) sampleRate;
        }
        else
        {
            modelSamplesPerHostSample = 1.0;
        }

        handler->prepare (resampling ? modelRateConfig : hostRateConfig, latencyFrames, 0);
        handler->set_inference_backend (rtinfer::InferenceBackend::CUSTOM);
        // The offline flag outlives a session, so each new one has to be told it again.
        handler->set_non_realtime (offline.load (std::memory_order_relaxed));
    }

    pushedModelSamples = elapsedModelSamples = 0;
    elapsedFraction = 0.0;
    decoder.reset();

    onsets.prepare (sampleRate);

    blockCopy.assign ((std::size_t) std::max (0, blockSize), 0.0f);
    blockCopyCount = 0;
    frame[0] = frame[1] = 0.0f;

    delaySamples = handler != nullptr ? hostLatencyFor (handler->get_latency (0)) : 0;
    // One slot more than the delay, because CrepePitchSource pushes a sample before it pops one,
    // so the ring briefly holds delaySamples + 1.
    delayRing.initialize_with_positions (1, delaySamples + 1);
    refillDelay();
}

void CrepePitchTracker::refillDelay() noexcept
{
    delayRing.clear_with_positions();
    for (std::size_t i = 0; i < delaySamples; ++i)
        delayRing.push_sample (0, 0.0f);
}
