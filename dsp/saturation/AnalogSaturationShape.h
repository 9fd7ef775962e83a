#pragma once

#include "dsp/saturation/AnalogSaturationProcessor.h"

namespace vandrelith::dsp::saturation
{
/** The static transfer curve of the saturation: x is the sample, drive 0..1, bias -1..1. Pure and
    allocation-free, so the editor draws exactly what the audio path computes. */
float evaluateAnalogShapeSample (float x, float drive, float bias, AnalogSaturationProcessor::Model model) noexcept;

/** The parts of the curve that depend only on drive, bias and model, for callers that evaluate many
    samples at one setting; shapeSample (x, makeAnalogShapeSetting (d, b, m), m) equals
    evaluateAnalogShapeSample (x, d, b, m) exactly. */
struct AnalogShapeSetting
{
    float drive = 0.0f;
    float gain = 1.0f;
    float offset = 0.0f;
};

AnalogShapeSetting makeAnalogShapeSetting (float drive, float bias, AnalogSaturationProcessor::Model model) noexcept;
float shapeSample (float x, const AnalogShapeSetting& setting, AnalogSaturationProcessor::Model model) noexcept;

namespace modelForChoiceIndex
{
    /** The curve behind each "sat_model" choice (Tube, Tape, Diode, Vintage, Crystal). */
    inline constexpr int kMap[5] = { 1, 0, 4, 2, 5 };

    /** The model for a raw choice value, clamped to the valid choices. */
    inline int fromChoice (float choice) noexcept
    {
        const auto index = (int) choice;
        return kMap[index < 0 ? 0 : (index > 4 ? 4 : index)];
    }
} // namespace modelForChoiceIndex
} // namespace vandrelith::dsp::saturation
