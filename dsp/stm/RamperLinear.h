#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

namespace stm
{
/** A value ramp stepped once per call; the owner writes target and direction together. */
class RamperBase
{
public:
    virtual ~RamperBase() = default;
    virtual float getNext() noexcept = 0;
};

/** Moves by a fixed step towards its target and stops exactly on it. */
class RamperLinear : public RamperBase
{
public:
    explicit RamperLinear (float stepSize, float initial = 0.0f) noexcept
        : current (initial), target (initial), step (std::abs (stepSize)) {}

    void setTarget (float newTarget) noexcept
    {
        target = newTarget;
        direction = current < target ? 1.0f : -1.0f;
    }

    void snapTo (float value) noexcept { current = target = value; }

    float getNext() noexcept override
    {
        if (juce::approximatelyEqual (current, target))
            return current;

        if (step >= std::abs (target - current))
            current = target;
        else
            current += step * direction;

        return current;
    }

    float getCurrent() const noexcept { return current; }
    float getTarget() const noexcept { return target; }

    float current = 0.0f;
    float target = 0.0f;
    float step = 0.0f;
    float direction = 1.0f;
};
} // namespace stm
