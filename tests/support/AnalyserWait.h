#pragma once

#include "dsp/analysis/SpectrumProcessor.h"

#include <chrono>
#include <thread>

/** Waits, up to two minutes, until a feed's analyser thread has taken every pushed sample; false
    on time-out. Generous, since sanitizer builds on a loaded machine analyse slowly; the wait ends
    once the samples are taken. */
inline bool waitUntilAnalysed (const SpectrumProcessor& feed)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes (2);
    while (feed.getAnalyser().getNumPendingSamples() > 0)
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return true;
}
