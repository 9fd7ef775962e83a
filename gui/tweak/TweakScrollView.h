#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** The scroll view of the calibration pages taller than the overlay: vertical scrolling by wheel
    and a slim bar of its own on the right, shown only while the page is taller than the view.
    Message thread only. */
class TweakScrollView : public juce::Viewport
{
public:
    /** The bar: a click on the track puts the thumb's centre under the pointer, a drag follows it. */
    class Bar : public juce::Component
    {
    public:
        explicit Bar (TweakScrollView& owner);
        ~Bar() override;

        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        void scrollTo (const juce::MouseEvent&);

        /** The track and the thumb in the bar's pixels (empty when there is nothing to scroll). */
        juce::Rectangle<float> trackBounds() const;
        juce::Rectangle<float> thumbBounds() const;

    private:
        TweakScrollView& view;
    };

    TweakScrollView();
    ~TweakScrollView() override;

    void resized() override;
    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

    /** Shows, places and repaints the bar as the viewed page's height asks. */
    void updateBar();

    juce::Colour trackColour { juce::Colour::fromRGB (49, 49, 53) };
    juce::Colour thumbColour { juce::Colour::fromRGB (67, 73, 86) };
    Bar bar;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TweakScrollView)
};
} // namespace vandrelith
