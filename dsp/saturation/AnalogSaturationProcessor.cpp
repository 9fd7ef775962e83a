/*
 * Runs each channel sample by sample through a curve set by drive and bias and then through a
 * one-pole DC blocker. The setters mostly move targets: smoothers and the model fade carry them
 * out inside process, over as many blocks as they need. While a model fade runs, the old and the
 * new curve are both evaluated and mixed by fadePosition, which the channels share. prepare sizes
 * the per-channel state and has to come before process, which otherwise finds no channels to work
 * on.
 */
#include "dsp/saturation/AnalogSaturationProcessor.h"

#include "dsp/saturation/AnalogSaturationShape.h"

#include <cmath>

namespace vandrelith::dsp::saturation
{
void AnalogSaturationProcessor::prepare (double oversampledRate, int numChannels)
{
    // Both ramps last 20 ms in oversampled samples: at 88200 Hz that is 1764 steps.
    const auto rampLength = (int) std::floor (oversampledRate * 0.02);
    const auto channels = (size_t) juce::jmax (0, numChannels);

    driveSmoothers.assign (channels, {});
    biasSmoothers.assign (channels, {});
    for (auto& s : driveSmoothers)
    {
        s.reset (rampLength);
        s.setCurrentAndTargetValue (driveBase);
    }
    for (auto& s : biasSmoothers)
    {
        s.reset (rampLength);
        s.setCurrentAndTargetValue (biasBase);
    }

    fadeStep = (float) (1.0 / (oversampledRate * 0.02));
    dcX1.assign (channels, 0.0f);
    dcY1.assign (channels, 0.0f);
    finishModelFade();

    // A 5 Hz pole at the oversampled rate.
    dcPole = std::exp (-31.415928f / (float) oversampledRate);
}

void AnalogSaturationProcessor::reset() noexcept
{
    std::fill (dcX1.begin(), dcX1.end(), 0.0f);
    std::fill (dcY1.begin(), dcY1.end(), 0.0f);
    finishModelFade();
}

void AnalogSaturationProcessor::finishModelFade() noexcept
{
    // A running fade ends at its target, while a queued model is dropped: only newModel survives.
    currentModel = newModel;
    fading = false;
    changePending = false;
    fadePosition = 0.0f;
}

void AnalogSaturationProcessor::setDrive (float drivePercent) noexcept
{
    // The base is kept apart from the smoothers, so a drive set before prepare becomes the value
    // the ramps start from.
    driveBase = drivePercent;
    for (auto& s : driveSmoothers)
        s.setTargetValue (driveBase);
}

void AnalogSaturationProcessor::setBias (float bias) noexcept
{
    biasBase = bias;
    for (auto& s : biasSmoothers)
        s.setTargetValue (biasBase);
}

void AnalogSaturationProcessor::setModel (int model) noexcept
{
    if (fading)
    {
        // Only the latest request is kept, and asking again for the model already being faded in
        // cancels the queued one.
        changePending = model != newModel;
        queuedModel = model;
    }
    else if (model != currentModel)
    {
        newModel = model;
        fadePosition = 0.0f;
        fading = true;
        changePending = false;
    }
}

void AnalogSaturationProcessor::setModelImmediately (int model) noexcept
{
    newModel = queuedModel = model;
    finishModelFade();
}

void AnalogSaturationProcessor::process (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numChannels = juce::jmin (block.getNumChannels(), driveSmoothers.size());
    const auto numSamples = block.getNumSamples();
    const auto from = static_cast<Model> (currentModel);
    const auto to = static_cast<Model> (newModel);
    auto positionAfterBlock = fadePosition;

    for (size_t c = 0; c < numChannels; ++c)
    {
        auto* samples = block.getChannelPointer (c);
        auto& drive = driveSmoothers[c];
        auto& bias = biasSmoothers[c];
        auto x1 = dcX1[c];
        auto y1 = dcY1[c];
        auto position = fadePosition;

        // Drive and bias only move while they ramp: the per-setting part of the curve and its value
        // at rest are evaluated once per change.
        auto settingDrive = std::nanf ("");
        // NaN differs from every number, so the first sample of each channel evaluates the
        // settings.
        auto settingBias = std::nanf ("");
        AnalogShapeSetting settingFrom, settingTo;
        float restFrom = 0.0f, restTo = 0.0f;

        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto d = drive.getNextValue() / 100.0f;
            const auto b = bias.getNextValue();
            const auto x = samples[i];

            if (d != settingDrive || b != settingBias)
            {
                settingDrive = d;
                settingBias = b;
                settingFrom = makeAnalogShapeSetting (d, b, from);
                settingTo = makeAnalogShapeSetting (d, b, to);
                restFrom = shapeSample (0.0f, settingFrom, from);
                restTo = shapeSample (0.0f, settingTo, to);
            }

            // Subtracting the curve at rest removes the offset a bias or an even term would add.
            auto w = shapeSample (x, settingFrom, from) - restFrom;

            if (fading)
            {
                position = juce::jmin (1.0f, position + fadeStep);
                w = position * (shapeSample (x, settingTo, to) - restTo) + (1.0f - position) * w;
            }

            // The difference w - x1 removes a constant level, while feeding back y1 with a pole
            // just below 1 keeps all but the lowest frequencies.
            const auto y = w - x1 + dcPole * y1;
            x1 = w;
            y1 = y;
            samples[i] = y;
        }

        dcX1[c] = x1;
        dcY1[c] = y1;
        // The channels start from the same fadePosition and take the same steps, so the last
        // channel's position stands for the block.
        positionAfterBlock = position;
    }

    fadePosition = positionAfterBlock;

    if (fading && fadePosition >= 1.0f)
    {
        currentModel = newModel;
        fading = false;
        fadePosition = 0.0f;

        // The queued model fades in from position 0, starting with the next block; the model just
        // reached is now the outgoing one.
        if (changePending && queuedModel != newModel)
        {
            newModel = queuedModel;
            fading = true;
        }

        changePending = false;
    }
}
} // namespace vandrelith::dsp::saturation
