#pragma once

#include "gui/spectrum/HoverHitbox.h"
#include "gui/toolkit/Component.h"

#include <array>
#include <memory>

namespace vandrelith
{
/** The plug-in's signal flow as a picture over a dot grid, in place of the spectrum while
    "spectrumSignalFlow" is on, with a cross that turns it off. The theme's drawing is parsed once
    and rendered into an image at device resolution; repaints only draw that image and the cross. */
class SignalFlowChart : public Component
{
public:
    explicit SignalFlowChart (Context&);
    ~SignalFlowChart() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;

    void paintClose (juce::Graphics&);

    std::array<std::unique_ptr<juce::Drawable>, 2> drawables; // dark, light; parsed on first use
    juce::Image rendered;
    float renderedScale = 0.0f;
    HoverHitbox closeHitbox;
    bool closeHovered = false;

private:
    const juce::Drawable* drawableForTheme();
    void render (float deviceScale, const juce::Drawable* drawable);
};
} // namespace vandrelith
