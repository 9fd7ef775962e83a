#pragma once

#include "gui/spectrum/PitchFollowing.h"
#include "gui/spectrum/ResponseCurve.h"

#include <memory>
#include <vector>

namespace juce::dsp
{
class FFT;
}

namespace vandrelith
{
/** The resonance module's ladder filter at the tracked (or fallback) frequency, measured from the
    framework's ladder filter's impulse response, +-24 dB around the middle line (clamped); hidden
    while the amount is below 0.01. */
class ResonanceCurve : public ResponseCurve
{
public:
    static constexpr int fftOrder = 13;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int numPoints = 200;

    explicit ResonanceCurve (Context&);
    ~ResonanceCurve() override;

    struct Values
    {
        float amount = 0.0f;
        float frequencyHz = 40.0f;
        int slopeIndex = 1;
    };

    /** The response of the filter in dB at the frequencies, clamped to +-24 dB; a frequency at or past
        Nyquist reads the last bin below it. */
    std::vector<float> levelsDb (const Values& values, const std::vector<float>& frequencies, double sampleRate);

    const Values& getDrawnValues() const noexcept { return drawn; }

private:
    Values targets();
    void jumpToTargets() override;
    void followTargets (float e) override;
    void buildCurve (juce::Path&, float width, float height) override;
    bool hasVisibleCurve() const override;
    juce::Colour curveColour() const override;

    /** Measures the filter's spectrum into `transform` (interleaved complex bins). */
    void measure (const Values& values, double sampleRate);

    ParameterValue amount, trackingOffset, slope;
    TrackedFrequency frequency;
    OffsetPreview preview;
    Values drawn;
    Values smoothed { 0.0f, -1.0f, 1 };

    std::unique_ptr<juce::dsp::FFT> fft;
    std::vector<float> transform;
    juce::AudioBuffer<float> impulse;
    bool impulseClear = false;
    std::vector<float> pointFrequencies, pointLevels;
};
} // namespace vandrelith
