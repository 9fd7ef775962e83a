#pragma once

#include "gui/spectrum/HoverHitbox.h"
#include "gui/toolkit/Component.h"

#include <functional>
#include <memory>

namespace vandrelith
{
/** The title row of the calibration overlay: the previous and next arrows, the page's title and
    the close cross. It takes no clicks itself; its three transparent hit boxes do. Message thread only. */
class TweakHeader : public Component
{
public:
    explicit TweakHeader (Context& context);
    ~TweakHeader() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void defineLayout() override;
    void themeChanged (Theme) override;

    /** Places the close box and, once there are pages to navigate, the two arrow boxes. */
    void layoutHitboxes();

    bool isPreviousEnabled() const noexcept;
    bool isNextEnabled() const noexcept;

    juce::String title;
    HoverHitbox prevHitbox, nextHitbox, closeHitbox;
    bool closeHovered = false, prevHovered = false, nextHovered = false;
    bool wrapNavigation = true;
    int navIndex = -1;
    int navCount = 0;
    std::function<void (bool next)> onNavigate;

private:
    int pageUnits (float units) const; // a length of the 389.94-unit header in pixels
    void setHovered (bool& flag, bool hovered);
    const juce::Drawable* arrowIcon (bool pointsRight, bool hovered, bool enabled);

    struct CachedArrow
    {
        juce::uint32 argb = 0;
        std::unique_ptr<juce::Drawable> drawable;
    };
    CachedArrow previousArrow, nextArrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TweakHeader)
};
} // namespace vandrelith
