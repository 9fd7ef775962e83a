#pragma once

#include "gui/toolkit/Animator.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/SourceId.h"
#include "gui/tweak/DetectPage.h"
#include "gui/tweak/FineTuneHolder.h"
#include "gui/tweak/PitchPage.h"
#include "gui/tweak/TunePage.h"
#include "gui/tweak/TweakHeader.h"
#include "gui/tweak/TweakOverlayBackground.h"
#include "gui/tweak/TweakScrollView.h"

#include <array>
#include <functional>
#include <optional>

namespace vandrelith
{
/** The calibration overlay: the detailed parameter pages of one module at a time under a title
    row with previous and next arrows and a close cross. It follows "activeSettingsSource" (and
    writes it from its arrows and its close cross): a module's id opens its pages with a 250 ms fade
    and slide from the right, another id switches pages at once, 0 closes with the reverse
    animation. Its three hooks let the main view move the spectrum in step. While shown it takes
    every click over its area. Message thread only. */
class TweakOverlay : public Component
{
public:
    explicit TweakOverlay (Context& context);
    ~TweakOverlay() override;

    void resized() override;
    void themeChanged (Theme) override;
    void defineLayout() override;
    void uiStateChanged (const juce::Identifier& property) override;

    /** Shows a module's pages (opening the panel when it is closed or closing) or, with None, closes it. */
    void setSource (SourceId id);

    /** Makes the pages of the current source visible and the others invisible. */
    void updateVisiblePages();

    void animateIn();
    void animateOut (std::function<void()> onDone);

    /** The pages under the arrows, in order: sub layer, root boost, resonance, saturation,
        compression, output, auto pitch. */
    static constexpr std::array<SourceId, 7> kTweakNavOrder { SourceId::SubLayer,    SourceId::RootBoost, SourceId::Resonance,
                                                              SourceId::Saturation,  SourceId::Compression, SourceId::Output,
                                                              SourceId::AutoPitch };

    /** The title of a module's pages; empty for an id without pages. */
    static juce::String titleFor (SourceId id);

    /** Position of a module in kTweakNavOrder, or -1. */
    static int navIndexOf (SourceId id);

    /** The module the arrows go to from a module (with wrapping); None for an id without pages. */
    static SourceId neighbourOf (SourceId id, bool next);

    SourceId getSource() const noexcept { return source; }
    bool isAnimating() const noexcept { return animator.has_value(); }

    static constexpr float designWidth = 389.94f;
    static constexpr float designHeight = 262.48685f;
    static constexpr float headerHeight = 28.0f;
    static constexpr float slideDistance = 30.0f;   // pixels, at every UI scale
    static constexpr double animationMs = 250.0;

    SourceId source = SourceId::None;
    TweakOverlayBackground background;
    TweakHeader header;
    ResonancePitch resonancePitch;
    SubLayerPitch subLayerPitch;
    BellBoostPitch bellBoostPitch;
    FineTuneHolder fineTuneHolder;
    DetectPage detectPage;
    TunePage tunePage;
    TweakScrollView detectScroll;
    TweakScrollView tuneScroll;
    AnimatorUpdater animatorUpdater;
    std::optional<Animator> animator;
    bool isClosing = false;
    std::function<void()> onShowStart, onHideStart, onHidden;

private:
    void cancelAnimation();

    /** Runs the 250 ms animation: for each eased value the panel is that much hidden (faded out
        and slid to the right); onComplete runs once at the end, unless the animation is cancelled. */
    void runAnimation (Easings::Curve easing, std::function<float (float)> hiddenFraction,
                       std::function<void (TweakOverlay&)> onComplete);
    void navigate (bool next);
    void close();
    void wireFineTunePages();
    PitchPage* pitchPageFor (SourceId id) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TweakOverlay)
};
} // namespace vandrelith
