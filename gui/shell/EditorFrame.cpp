/*
 * Lays out and paints the window's frame. One geometry, worked out from the frame's size, places
 * the content, the corner mask and both resizers, and the metrics are reported once all of them
 * are in place. The mask lies above the views and the resizers above the mask, so the order of the
 * children matters. Border drags are gathered in a drag object between press and release.
 */
#include "gui/shell/EditorFrame.h"

namespace vandrelith
{
EditorContentHost::EditorContentHost() = default;
EditorContentHost::~EditorContentHost() = default;

//==============================================================================
EditorFrameCornerCaps::EditorFrameCornerCaps()
{
    // The mask covers the whole content, so clicks have to pass through it to the views.
    setInterceptsMouseClicks (false, false);
}

void EditorFrameCornerCaps::paint (juce::Graphics& g)
{
    if (cornerRadius <= 0.0f)
        return;

    // The mask spans the whole content but shows only in the corners: a repaint elsewhere (the live
    // spectrum, a meter) has nothing of it to draw.
    const auto corner = juce::roundToInt (std::ceil (cornerRadius)) + 1;
    // One square per corner, a pixel larger than the rounded-up radius: a radius of 9.5 gives
    // squares of 11.
    const auto local = getLocalBounds();
    const auto touchesACorner = g.clipRegionIntersects (local.withSize (corner, corner))
                             || g.clipRegionIntersects (local.withLeft (local.getRight() - corner).withHeight (corner))
                             || g.clipRegionIntersects (local.withTop (local.getBottom() - corner).withWidth (corner))
                             || g.clipRegionIntersects (local.withTrimmedLeft (local.getWidth() - corner).withTrimmedTop (local.getHeight() - corner));
    if (! touchesACorner)
        return;

    const auto bounds = getLocalBounds().toFloat();
    juce::Path mask;
    // With even-odd filling the rounded rectangle cuts a hole in the plain one, leaving just the
    // four corners. Non-zero winding would paint the whole content black.
    mask.setUsingNonZeroWinding (false);
    mask.addRectangle (bounds);
    mask.addRoundedRectangle (bounds, cornerRadius);

    g.setColour (juce::Colours::black);
    g.fillPath (mask);
}

//==============================================================================
InvisibleBorderResizer::InvisibleBorderResizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer& sizeLimits)
    : juce::ResizableBorderComponent (&componentToResize, &sizeLimits), drag (*this, componentToResize, sizeLimits)
{
}

void InvisibleBorderResizer::mouseDown (const juce::MouseEvent& e)
{
    // The zone is fixed at the press, so the same edges keep moving wherever the pointer goes.
    draggedZone = Zone::fromPositionOnBorder (getLocalBounds(), getBorderThickness(), e.getPosition());
    drag.start();
    juce::ResizableBorderComponent::mouseDown (e);
}

void InvisibleBorderResizer::mouseDrag (const juce::MouseEvent& e)
{
    const auto zone = draggedZone;
    // The zone applies the whole offset to the start bounds, using just the parts its edges need:
    // on the right edge, (30, 12) widens 1010 to 1040 and leaves the height. The flags run top,
    // left, bottom, right.
    drag.askFor (zone.resizeRectangleBy (drag.boundsAtStart(), e.getOffsetFromDragStart()),
                 { zone.isDraggingTopEdge() ? 1 : 0, zone.isDraggingLeftEdge() ? 1 : 0, zone.isDraggingBottomEdge() ? 1 : 0,
                   zone.isDraggingRightEdge() ? 1 : 0 });
}

void InvisibleBorderResizer::mouseUp (const juce::MouseEvent& e)
{
    drag.finish();
    juce::ResizableBorderComponent::mouseUp (e);
}

//==============================================================================
EditorFrame::EditorFrame (juce::Component& editor, juce::ComponentBoundsConstrainer& constrainer, UIState& uiState)
    : borderResizer (editor, constrainer),
      cornerResizer (editor, constrainer, uiState)
{
    // Holds because paint() fills the whole area before anything else.
    setOpaque (true);

    for (auto* part : std::initializer_list<juce::Component*> { &contentHost, &cornerCaps, &borderResizer, &cornerResizer })
        addAndMakeVisible (part);

    borderResizer.setAlwaysOnTop (true);
    cornerResizer.setAlwaysOnTop (true);
}

EditorFrame::~EditorFrame()
{
    onMetrics = nullptr;
}

void EditorFrame::setCornerResizerAppearance (Theme theme, juce::Colour signatureColour)
{
    cornerResizer.setAppearance (theme, signatureColour);
}

void EditorFrame::setFrameColour (juce::Colour colour)
{
    if (colour == frameColour)
        return;

    frameColour = colour;
    repaint();
}

void EditorFrame::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);

    const auto geometry = EditorFrameGeometry::forFrameSize (getWidth(), getHeight());
    const auto content = geometry.metrics.content.toFloat();
    g.setColour (frameColour);
    // The radius is a hundredth of the content width, so 1000 pixels give 10.
    g.fillRoundedRectangle (content, content.getWidth() / 1000.0f * 10.0f);
}

void EditorFrame::resized()
{
    const auto geometry = EditorFrameGeometry::forFrameSize (getWidth(), getHeight());
    const auto& metrics = geometry.metrics;

    contentHost.setBounds (metrics.content);
    cornerCaps.setBounds (metrics.content);
    // Changing the radius does not repaint by itself, and the bounds may be unchanged.
    if (cornerCaps.cornerRadius != metrics.cornerRadius)
    {
        cornerCaps.cornerRadius = metrics.cornerRadius;
        cornerCaps.repaint();
    }

    // Covers the whole frame but takes the mouse just within its border, whose top is zero so that
    // edge never resizes.
    borderResizer.setBounds (getLocalBounds());
    borderResizer.setBorderThickness (juce::BorderSize<int> (0, metrics.border, metrics.border, metrics.border));

    if (cornerResizer.gripSize != geometry.grip)
    {
        cornerResizer.gripSize = geometry.grip;
        cornerResizer.repaint();
    }
    cornerResizer.setBounds (geometry.cornerResizer);

    // The grip comes last so that it wins over the border where the two overlap in the corner.
    cornerCaps.toFront (false);
    borderResizer.toFront (false);
    cornerResizer.toFront (false);

    if (onMetrics)
        onMetrics (metrics);
}
} // namespace vandrelith
