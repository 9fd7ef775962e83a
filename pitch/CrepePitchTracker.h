#pragma once

#include "inference/ContextConfig.h"
#include "inference/HostConfig.h"
#include "inference/InferenceHandler.h"
#include "inference/RingBuffer.h"
#include "pitch/CrepeFrameDecoder.h"
#include "pitch/OnsetDetector.h"
#include "pitch/CrepePrePostProcessor.h"
#include "pitch/CustomBlasInferenceBackend.h"
#include "pitch/Resampler.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** The pitch model runner: everything that turns the host's detection audio into one pitch frame
    every 160 model samples (8 ms at the model's 20 kHz) and keeps the pitch path time-aligned.
    It is a plain block of state that CrepePitchSource works on directly; its own operations are
    prepare and the destructor. prepare and destruction run while no audio is processed (or, for
    an offline reset, on the rendering thread); they open and close an inference session. */
class CrepePitchTracker
{
public:
    static constexpr double modelRate = 20000.0;
    static constexpr int hopSize = 160;
    /** The latency asked of the runtime, in frames: its 3 internal frames plus 2 of headroom, so a
        real-time host always finds a finished frame. */
    static constexpr unsigned latencyFrames = 5;

    CrepePitchTracker();
    ~CrepePitchTracker();

    /** Opens a fresh inference session for sampleRate and blocks of up to blockSize samples and
        resets all tracking state. A non-positive rate or block size leaves no session. */
    void prepare (double sampleRate, int blockSize, int unused = 0);

    /** The pitch path's latency in host samples for a session latency in frames. */
    std::size_t hostLatencyFor (unsigned frames) const noexcept;

    /** Clears the delay ring and fills it with the current latency's zeros. */
    void refillDelay() noexcept;

    //==============================================================================
    Resampler resampler;
    std::vector<float> resampled; // model-rate scratch of one host block

    CrepeFrameDecoder decoder;

    double modelSamplesPerHostSample = 1.0;

    std::shared_ptr<rtinfer::ContextConfig> contextConfig;
    std::unique_ptr<CrepePrePostProcessor> prePostProcessor;
    std::unique_ptr<rtinfer::InferenceHandler> handler;

    // Written by the host's offline notification (host or audio thread), read by the audio thread.
    std::atomic<bool> offline { false };

    CustomBlasInferenceBackend backend;

    std::uint64_t pushedModelSamples = 0;  // pushed and not yet turned into frames
    std::uint64_t elapsedModelSamples = 0; // model time since the last frame
    double elapsedFraction = 0.0;

    OnsetDetector onsets;

    std::vector<float> blockCopy;
    int blockCopyCount = 0;

    bool resampling = false;

    rtinfer::HostConfig hostRateConfig;
    rtinfer::HostConfig modelRateConfig;

    rtinfer::RingBuffer delayRing;
    std::size_t delaySamples = 0;

    float frame[2] {}; // frequency, confidence
    float* framePointers[2] { &frame[0], &frame[1] };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrepePitchTracker)
};
