#pragma once

#include "processor/AudioDataBridge.h"

#include <juce_dsp/juce_dsp.h>

#include <array>

namespace vandrelith::dsp::analysis
{
/** Watches the mono input and raises a warning when it sounds polyphonic (chords, several sources),
    which the monophonic pitch estimator cannot follow. Analyses the last 2048 samples every 512
    samples and publishes a smoothed score and a flag (with about 0.75 s of hysteresis each way) to
    the bridge. It never touches the audio. Audio thread only; no allocation after prepare. */
class PolyphonyDetector
{
public:
    struct Peak
    {
        float frequency;
        float amplitude;
    };

    struct Candidate
    {
        float frequency;
        float score;
        int hits;
    };

    explicit PolyphonyDetector (AudioDataBridge& bridge);

    void prepare (double sampleRate);
    void reset() noexcept;

    /** One block of the mono signal, with the active pitch source's current pitch and confidence. */
    void process (const float* mono, int numSamples, float pitchHz, float confidence) noexcept;

    float getScore() const noexcept { return score; }
    bool isPolyphonic() const noexcept { return flag; }

    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int hopSize = 512;
    static constexpr int maxPeaks = 24;
    static constexpr int maxCandidates = 32;

    /** The analysed FFT bins for a sample rate: 40 Hz up to 900 Hz, within 1..1023. */
    static std::pair<int, int> binRange (double sampleRate) noexcept;

private:
    struct PeakList
    {
        std::array<Peak, maxPeaks> peaks {};
        std::array<float, maxPeaks> log2Frequency {};
        int size = 0;

        void add (Peak peak) noexcept;
    };

    struct HarmonicFit
    {
        float score = 0.0f;
        int hits = 0;
    };

    void analyse() noexcept;
    float rawScore() noexcept;
    float pitchGuidedResidue (const PeakList& peaks) const noexcept;
    void moveScoreTowards (float target) noexcept;
    static HarmonicFit harmonicFit (float frequency, const PeakList& peaks, float windowCents) noexcept;

    AudioDataBridge& bridge;
    juce::dsp::FFT fft { fftOrder };

    std::array<float, fftSize> ring {};
    std::array<float, 2 * fftSize> fftBuffer {};
    std::array<float, fftSize> window {};

    double sampleRate = 44100.0;
    int writeIndex = 0;
    int hopCountdown = hopSize;

    float score = 0.0f;
    float lastPitch = 0.0f;
    float lastConfidence = 0.0f;
    float level = 0.0f;
    float transientHold = 0.0f;
    float timeAbove = 0.0f;
    float timeBelow = 0.0f;
    bool flag = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PolyphonyDetector)
};
} // namespace vandrelith::dsp::analysis
