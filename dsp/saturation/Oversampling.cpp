#include "dsp/saturation/Oversampling.h"

namespace vandrelith::dsp::saturation
{
Oversampling::Oversampling (int channels, int filterOrder, FilterType)
    : oversampler (std::make_unique<juce::dsp::Oversampling<float>> ((size_t) juce::jmax (1, channels),
                                                                     (size_t) filterOrder,
                                                                     FilterType::filterHalfBandPolyphaseIIR,
                                                                     true,
                                                                     false)),
      numChannels (juce::jmax (1, channels)),
      order (filterOrder)
{
}

void Oversampling::initProcessing (int maximumBlockSize)
{
    oversampler->initProcessing ((size_t) juce::jmax (1, maximumBlockSize));
}

void Oversampling::reset() noexcept { oversampler->reset(); }

juce::dsp::AudioBlock<float> Oversampling::processSamplesUp (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    return oversampler->processSamplesUp (block);
}

void Oversampling::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    oversampler->processSamplesDown (block);
}

void Oversampling::processUpAndDown (juce::dsp::AudioBlock<float> block) noexcept
{
    if (block.getNumSamples() == 0)
        return;

    oversampler->processSamplesUp (block);
    oversampler->processSamplesDown (block);
}
} // namespace vandrelith::dsp::saturation
