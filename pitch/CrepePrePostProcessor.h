#pragma once

#include "inference/PrePostProcessor.h"

#include <vector>

/** Cuts the pitch model's normalised input windows from the send ring and decodes its 360 bin
    activations into one (frequency in Hz, confidence) sample. Both run on the audio thread inside
    the runtime's push and pop, so neither allocates. The frequency is that of the 16 kHz bin map:
    fed 20 kHz audio, it reads 0.8 times the true pitch.
*/
class CrepePrePostProcessor : public rtinfer::PrePostProcessor
{
public:
    /** The configuration must outlive this object. */
    explicit CrepePrePostProcessor (const rtinfer::InferenceConfig& config);

    void pre_process (std::vector<rtinfer::RingBuffer>& input, std::vector<rtinfer::BufferF>& output,
                      rtinfer::InferenceBackend currentBackend) override;
    void post_process (std::vector<rtinfer::BufferF>& input, std::vector<rtinfer::RingBuffer>& output,
                       rtinfer::InferenceBackend currentBackend) override;

    /** Windows whose largest deviation from their mean is below this are silence (set to zeros). */
    float silenceGate = 1.0e-4f;

    /** Normalises one window in place (zero mean, unit deviation), or zeroes it when below the gate. */
    static void normaliseWindow (float* window, std::size_t length, float gate) noexcept;

    struct Pitch
    {
        float frequencyHz = 0.0f;
        float confidence = 0.0f;
    };

    /** Frequency and confidence of one frame of bin activations (0 Hz and 0 when unvoiced). */
    static Pitch decode (const float* activations, std::size_t binCount) noexcept;

    static constexpr float kVoicedThreshold = 0.099f;
    static constexpr double kFirstBinCents = 1997.379408437619;
    static constexpr double kCentsPerBin = 20.0;
};
