/*
 * Draws the resize grip as a small tinted SVG and turns drags on it into size requests for the
 * whole editor. The press starts a drag object, later moves measure from the bounds it holds, and
 * the release finishes it. The colours are part of the drawing, so a new theme or signature colour
 * builds a new one, while painting only scales it.
 */
#include "gui/shell/CornerResizer.h"

#include "gui/shell/EditorFrameMetrics.h"
#include "processor/UIState.h"

#include <cmath>

namespace vandrelith
{
namespace
{
struct GripArc
{
    const char* path;
    juce::uint32 light, dark;
};

// Outer, middle and inner quarter ring around the top-left corner of a 9 x 9 box.
const GripArc gripArcs[] = {
    { "M9 1L8.98926 1.41211C8.7817 5.50236 5.50236 8.7817 1.41211 8.98926L1 9H0V8H1C4.86599 8 8 4.86599 8 1V0H9V1Z",
      0xFF4C5B61, 0xFF53656D },
    { "M7 1C7 4.21021 4.47889 6.83157 1.30859 6.99219L1 7H0V6H1C3.76142 6 6 3.76142 6 1V0H7V1Z", 0xFF7B8F98, 0xFF454E52 },
    { "M5 1L4.99512 1.20605C4.89135 3.2512 3.2512 4.89135 1.20605 4.99512L1 5H0V4H1C2.65685 4 4 2.65685 4 1V0H5V1Z",
      0xFF98A7AE, 0xFF383E40 },
};
} // namespace

CornerResizer::CornerResizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer& limits, UIState& state)
    : juce::ResizableCornerComponent (&componentToResize, &limits), uiState (state), drag (*this, componentToResize, limits)
{
}

CornerResizer::~CornerResizer() = default;

juce::String CornerResizer::gripSvg (Theme theme, juce::Colour signatureColour)
{
    const auto shift = ThemeColours::signatureHueShift (signatureColour.getARGB());

    juce::String svg ("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\" viewBox=\"0 0 9 9\" fill=\"none\">");
    for (const auto& arc : gripArcs)
    {
        auto colour = juce::Colour (theme == Theme::light ? arc.light : arc.dark);
        // A shift this close to zero leaves the base colours exact; a trip through hue and back
        // could round them.
        if (std::abs (shift) >= 1.0e-5f)
            colour = colour.withRotatedHue (shift);

        svg << "<path d=\"" << arc.path << "\" fill=\"#" << colour.toDisplayString (false).toUpperCase() << "\"/>";
    }
    return svg + "</svg>";
}

void CornerResizer::setAppearance (Theme theme, juce::Colour signatureColour)
{
    // The null check lets the first call build a grip even for the initial theme and colour, and a
    // failed build be tried again.
    if (theme == appearanceTheme && signatureColour == appearanceColour && grip != nullptr)
        return;

    appearanceTheme = theme;
    appearanceColour = signatureColour;

    if (auto xml = juce::XmlDocument::parse (gripSvg (theme, signatureColour)))
        grip = juce::Drawable::createFromSVG (*xml);
    else
        grip.reset();

    repaint();
}

bool CornerResizer::hitsGrip (int x, int y, int width, int height) noexcept
{
    if (width <= 0)
        return false;

    // In a 20 x 20 box the hit area starts at y = 15 for x = 0 and at y = 5 for x = 10.
    return y >= height - (x * height) / width - height / 4;
}

bool CornerResizer::hitTest (int x, int y)
{
    return hitsGrip (x, y, getWidth(), getHeight());
}

void CornerResizer::paint (juce::Graphics& g)
{
    if (grip == nullptr || gripSize <= 0)
        return;

    grip->drawWithin (g, juce::Rectangle<float> ((float) gripSize, (float) gripSize), juce::RectanglePlacement::centred, 1.0f);
}

void CornerResizer::mouseDown (const juce::MouseEvent& e)
{
    drag.start();
    juce::ResizableCornerComponent::mouseDown (e);
}

void CornerResizer::mouseDrag (const juce::MouseEvent& e)
{
    // Measured from the start size, so nothing adds up between events: 1010 x 691 dragged by (20,
    // 10) asks for 1030 x 701. The base handler is not called, as it would resize on each event.
    const auto start = drag.boundsAtStart();
    drag.askFor (start.withSize (start.getWidth() + e.getDistanceFromDragStartX(), start.getHeight() + e.getDistanceFromDragStartY()),
                 { 0, 0, 1, 1 });
}

void CornerResizer::mouseUp (const juce::MouseEvent& e)
{
    // The last size goes in before the base class tells the constrainer that the resize has ended.
    drag.finish();
    juce::ResizableCornerComponent::mouseUp (e);
}

void CornerResizer::mouseDoubleClick (const juce::MouseEvent&)
{
    // Runs after the click has been handled, when the resizer may already be gone.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<CornerResizer> (this)]
                                     {
                                         if (auto* resizer = safe.getComponent())
                                         {
                                             resizer->uiState.set (UIState::EDITOR_WIDTH, EditorSizeRules::designWidth);
                                             resizer->uiState.set (UIState::EDITOR_HEIGHT, EditorSizeRules::designHeight);
                                         }
                                     });
}
} // namespace vandrelith
