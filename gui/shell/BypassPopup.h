#pragma once

#include "gui/toolkit/Component.h"

#include <functional>
#include <memory>

namespace vandrelith
{
/** Covers the whole editor while the plug-in is bypassed, over the blurred backdrop the modal layer lays
    under it (it paints no background of its own): the maker's mark, "PLUGIN BYPASSED", an invitation to
    click anywhere to switch the bypass off, and the version line, which is a link to the downloads
    page. */
class BypassPopup : public Component
{
public:
    explicit BypassPopup (Context& context);
    ~BypassPopup() override;

    /** Whether a click at the position opens the downloads page (the version line's box grown by 8
        units sideways and 6 up and down) instead of switching the bypass off. */
    static bool isOnDownloadLink (juce::Point<float> position, int width, int height, float scale) noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override {}
    void themeChanged (Theme) override;

    /** Every click outside the download link; the modal layer switches the bypass off and closes. */
    std::function<void()> onDismissClick;

    std::unique_ptr<juce::Drawable> makerLogo;

    static constexpr const char* title = "PLUGIN BYPASSED";
    static constexpr const char* hint = "Click anywhere to activate";

private:
    void paintHintRow (juce::Graphics&, float centreY) const;

    juce::Path pointerIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BypassPopup)
};
} // namespace vandrelith
