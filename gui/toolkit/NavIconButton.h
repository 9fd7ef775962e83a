#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace vandrelith
{
class LookAndFeel;

/** The editor's icon button: an icon built in a colour by a factory, recoloured under the pointer
    and while active, optionally over an overlay drawable; the component alpha shows whether it is
    enabled. Owners set the factories, colours and flags, then call refreshIcon or updateVisualState. */
class NavIconButton : public juce::Component
{
public:
    using IconFactory = std::function<std::unique_ptr<juce::Drawable> (juce::Colour)>;

    NavIconButton (LookAndFeel& lookAndFeel, float iconSize, float idleAlpha);
    ~NavIconButton() override;

    /** Rebuilds the icon (and the overlay) in the colours the state asks for, then repaints. */
    void refreshIcon();

    /** Applies alpha and cursor for the state; with a factory also rebuilds the icon. */
    void updateVisualState();

    void paint (juce::Graphics&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** The square the icon is drawn into, in local pixels. */
    juce::Rectangle<float> getIconArea() const;

    const juce::Drawable* getIcon() const noexcept { return icon.get(); }
    const juce::Drawable* getOverlay() const noexcept { return overlay.get(); }

    std::function<void()> onClick;
    LookAndFeel& lookAndFeel;
    float iconSize;
    float idleAlpha;
    float disabledAlpha = 0.4f;
    IconFactory iconFactory;
    IconFactory activeIconFactory;
    IconFactory overlayFactory;
    juce::Colour normalColour { juce::Colours::white };
    juce::Colour hoverColour { juce::Colours::white };
    std::unique_ptr<juce::Drawable> icon;
    std::unique_ptr<juce::Drawable> overlay;
    float overlayScale = 1.0f;
    bool enabled = true;
    bool active = false;
    bool displayOnly = false;
    bool useIconOffset = false;
    juce::Point<float> iconOffset;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavIconButton)
};
} // namespace vandrelith
