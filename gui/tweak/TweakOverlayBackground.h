#pragma once

#include "gui/toolkit/Component.h"

namespace vandrelith
{
/** The calibration overlay's fill with a glow fading down from its top edge. Takes no clicks. */
class TweakOverlayBackground : public Component
{
public:
    explicit TweakOverlayBackground (Context& context);
    ~TweakOverlayBackground() override;

    void paint (juce::Graphics&) override;

    static constexpr float glowHeight = 28.699999f; // design units
};
} // namespace vandrelith
