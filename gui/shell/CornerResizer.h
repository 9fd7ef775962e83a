#pragma once

#include "gui/shell/ResizeDragPerFrame.h"
#include "gui/toolkit/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace vandrelith
{
class UIState;

/** The grip at the bottom-right corner of the frame: three concentric quarter rings tinted for the
    theme and signature colour. Only the triangle below its anti-diagonal (widened by a quarter of
    its height) takes the mouse; a double-click asks for the design size (1000 x 681). A drag keeps
    the last size it asks for and resizes once a frame (each size lays the whole editor out), and at
    its end. */
class CornerResizer : public juce::ResizableCornerComponent
{
public:
    CornerResizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer& constrainer, UIState& uiState);
    ~CornerResizer() override;

    /** Rebuilds the grip drawing for a theme and signature colour, unless it already shows them. */
    void setAppearance (Theme theme, juce::Colour signatureColour);

    /** The grip as SVG text: three arcs in the theme's base colours turned by the signature hue. */
    static juce::String gripSvg (Theme theme, juce::Colour signatureColour);

    /** True on and below the square's anti-diagonal, widened by a quarter of the height. */
    static bool hitsGrip (int x, int y, int width, int height) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    int gripSize = 0;
    Theme appearanceTheme = Theme::dark;
    juce::Colour appearanceColour { 0xFFB3E0EC };
    std::unique_ptr<juce::Drawable> grip;
    UIState& uiState;

private:
    ResizeDragPerFrame drag;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CornerResizer)
};
} // namespace vandrelith
