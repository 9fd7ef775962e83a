/*
 * Draws and drives a custom scroll bar on top of a JUCE viewport. The viewport's position is the
 * one scroll state: the bar derives its thumb from it, and a press or drag on the bar writes a new
 * position back. Every resize or change of the visible area goes through updateBar, which hides
 * the bar or places it again.
 */
#include "gui/tweak/TweakScrollView.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    // Ties go to the even number in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
    int scrollRoundEven (float v) { return (int) std::nearbyint (v); }
}

TweakScrollView::Bar::Bar (TweakScrollView& owner) : view (owner)
{
    setInterceptsMouseClicks (true, false);
}

TweakScrollView::Bar::~Bar() = default;

juce::Rectangle<float> TweakScrollView::Bar::trackBounds() const
{
    return { 1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2), (float) juce::jmax (0, getHeight() - 2) };
}

juce::Rectangle<float> TweakScrollView::Bar::thumbBounds() const
{
    const auto* content = view.getViewedComponent();
    const auto visible = (float) view.getViewHeight();
    if (content == nullptr || (float) content->getHeight() <= visible)
        return {};

    const auto contentHeight = (float) content->getHeight();
    const auto track = trackBounds();
    // With a view of 200, a page of 800 and a track of 180 the thumb is 45 high; scrolled to 300
    // of 600 it starts at 1 + 135 * 0.5 = 68.5. The minimum of 24 keeps it easy to grab on very
    // long pages.
    const auto thumbHeight = juce::jmax (24.0f, visible / contentHeight * track.getHeight());
    const auto position = (float) view.getViewPositionY() / (contentHeight - visible);
    return { track.getX(), track.getY() + (track.getHeight() - thumbHeight) * position, track.getWidth(), thumbHeight };
}

void TweakScrollView::Bar::paint (juce::Graphics& g)
{
    const auto thumb = thumbBounds();
    if (thumb.isEmpty())
        return;

    const auto track = trackBounds();
    g.setColour (view.trackColour);
    g.fillRoundedRectangle (track, track.getWidth() * 0.5f);
    g.setColour (view.thumbColour);
    g.fillRoundedRectangle (thumb, track.getWidth() * 0.5f);
}

void TweakScrollView::Bar::scrollTo (const juce::MouseEvent& e)
{
    const auto* content = view.getViewedComponent();
    if (content == nullptr)
        return;

    const auto range = (float) (content->getHeight() - view.getViewHeight());
    if (range <= 0.0f)
        return;

    const auto track = trackBounds();
    const auto thumbHeight = thumbBounds().getHeight();
    // Inverse of thumbBounds: in the same example a press at y = 91 gives (91 - 1 - 22.5) / 135 =
    // 0.5, hence position 300. The lower bound of 1 avoids dividing by zero when the thumb fills
    // the track.
    const auto q = juce::jlimit (0.0f, 1.0f, (e.position.y - 1.0f - thumbHeight * 0.5f) / juce::jmax (1.0f, track.getHeight() - thumbHeight));
    view.setViewPosition (0, scrollRoundEven (range * q));
}

void TweakScrollView::Bar::mouseDown (const juce::MouseEvent& e) { scrollTo (e); }
void TweakScrollView::Bar::mouseDrag (const juce::MouseEvent& e) { scrollTo (e); }

//==============================================================================
TweakScrollView::TweakScrollView()
    : juce::Viewport (juce::String()),
      bar (*this)
{
    // Both built-in bars are hidden, but the third argument still lets the wheel scroll
    // vertically.
    setScrollBarsShown (false, false, true, false);
    addAndMakeVisible (bar);
}

TweakScrollView::~TweakScrollView() = default;

void TweakScrollView::resized()
{
    // The base class goes first, since updateBar reads the visible height it works out.
    juce::Viewport::resized();
    updateBar();
}

void TweakScrollView::visibleAreaChanged (const juce::Rectangle<int>&)
{
    updateBar();
    bar.repaint();
}

void TweakScrollView::updateBar()
{
    const auto* content = getViewedComponent();
    if (content == nullptr)
    {
        bar.setVisible (false);
        return;
    }

    const auto shown = content->getHeight() > getMaximumVisibleHeight();
    bar.setVisible (shown);
    if (! shown)
        return;

    const auto w = getWidth(), h = getHeight();
    // Margins and thickness follow the width: at 780 the factor is about 2, so the bar is 14 wide
    // and starts at x = 754.
    const auto k = w < 1 ? 1.0f : (float) w / 389.94f;
    const auto b = juce::jmax (6, scrollRoundEven (7.0f * k));
    bar.setBounds (w - b - scrollRoundEven (6.0f * k), scrollRoundEven (8.0f * k), b, juce::jmax (0, h - scrollRoundEven (8.0f * k) - scrollRoundEven (11.0f * k)));
    bar.toFront (false);
    bar.repaint();
}
} // namespace vandrelith
