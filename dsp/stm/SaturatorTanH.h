#pragma once

#include "dsp/stm/SaturatorBase.h"

#include <cmath>

namespace stm
{
/** The soft clip of the saturation pre-stage. */
class SaturatorTanH final : public SaturatorBase
{
public:
    float saturateSample (float x) noexcept override { return std::tanh (x); }
};
} // namespace stm
