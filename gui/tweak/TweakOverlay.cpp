/*
 * Runs the sliding calibration panel: which module's page it shows, its title row, and how it
 * opens and closes. The UI state property decides: close() and navigate() merely write it, and
 * uiStateChanged() turns its value into a call of setSource(). That method updates source, the
 * visible pages, the header and the layout in this order, then slides the panel in unless it was
 * already open. While the panel closes, isClosing is set and source keeps the old id until the
 * animation ends, so a page can be reopened midway.
 */
#include "gui/tweak/TweakOverlay.h"

#include "gui/toolkit/LookAndFeel.h"
#include "processor/UIState.h"

#include <algorithm>
#include <cmath>

namespace vandrelith
{
namespace
{
    int roundEven (float v) { return (int) std::nearbyint (v); }

    constexpr float pitchStripHeight = PitchPage::stripHeight;
    constexpr float pitchPageInset = 31.0f;        // leaves room for the holder's heading
    constexpr float compressionPageInset = 23.49525f;
}

TweakOverlay::TweakOverlay (Context& c)
    : Component (c),
      background (c),
      header (c),
      resonancePitch (c),
      subLayerPitch (c),
      bellBoostPitch (c),
      fineTuneHolder (c),
      detectPage (c),
      tunePage (c),
      animatorUpdater (*this)
{
    wireFineTunePages();

    setInterceptsMouseClicks (true, true);
    header.closeHitbox.onClick = [this] { close(); };
    header.onNavigate = [this] (bool next) { navigate (next); };
    header.wrapNavigation = true;

    // The pages are members, so false keeps the scroll views from deleting them.
    detectScroll.setViewedComponent (&detectPage, false);
    tuneScroll.setViewedComponent (&tunePage, false);
    detectPage.setVisible (true);
    tunePage.setVisible (true);

    const auto& colours = lookAndFeel.getColours();
    for (auto* view : { &detectScroll, &tuneScroll })
    {
        view->trackColour = colours.scrollTrack;
        view->thumbColour = colours.scrollThumb;
        view->bar.repaint();
    }

    // Children exist from the start, so that theme changes reach them before the first layout.
    for (auto* child : std::initializer_list<juce::Component*> { &background, &header, &resonancePitch, &subLayerPitch,
                                                                 &bellBoostPitch, &fineTuneHolder, &detectScroll, &tuneScroll })
        addChildComponent (child);
    background.setVisible (true);
    header.setVisible (true);
}

TweakOverlay::~TweakOverlay()
{
    // Takes a running animation off its updater while both still exist. Its completion is not run,
    // so onHidden is not called.
    cancelAnimation();
}

void TweakOverlay::wireFineTunePages()
{
    auto& holder = fineTuneHolder;
    holder.subLayerFineTune.setBandTooltip();
    holder.compressionFineTune.bindAutoMakeup();
    holder.mixFineTune.bindLimiterControls();

    for (auto* page : { static_cast<SliderPage*> (&holder.resonanceFineTune), static_cast<SliderPage*> (&holder.rootBoostFineTune),
                        static_cast<SliderPage*> (&holder.subLayerFineTune) })
        page->topInset = pitchPageInset;
    holder.compressionFineTune.topInset = compressionPageInset;
    holder.mixFineTune.topInset = 0.0f;
    holder.compressionFineTune.columnStyle = true;
    holder.mixFineTune.columnStyle = true;

    // Comes after the assignments above so that it works from their final values. The explicit
    // resized() lays the pages out again although their bounds have not changed.
    for (auto* page : { static_cast<SliderPage*> (&holder.resonanceFineTune), static_cast<SliderPage*> (&holder.rootBoostFineTune),
                        static_cast<SliderPage*> (&holder.subLayerFineTune), static_cast<SliderPage*> (&holder.compressionFineTune),
                        static_cast<SliderPage*> (&holder.mixFineTune) })
    {
        page->applyColumnSliderStyle (page->isColumnStyled());
        page->resized();
    }
}

//==============================================================================
juce::String TweakOverlay::titleFor (SourceId id)
{
    switch (id)
    {
        case SourceId::SubLayer: return "SUB LAYER CALIBRATION";
        case SourceId::Resonance: return "RESONANCE CALIBRATION";
        case SourceId::RootBoost: return "ROOT BOOST CALIBRATION";
        case SourceId::AutoPitch: return "AUTO PITCH CALIBRATION";
        case SourceId::Saturation: return "SATURATION CALIBRATION";
        case SourceId::Compression: return "COMPRESSION CALIBRATION";
        case SourceId::Output: return "OUTPUT CALIBRATION";
        case SourceId::None: break;
    }
    return {};
}

// Gives -1 for an id outside the navigation order; neighbourOf() and navigate() stop on it.
int TweakOverlay::navIndexOf (SourceId id)
{
    const auto found = std::find (kTweakNavOrder.begin(), kTweakNavOrder.end(), id);
    return found != kTweakNavOrder.end() ? (int) std::distance (kTweakNavOrder.begin(), found) : -1;
}

SourceId TweakOverlay::neighbourOf (SourceId id, bool next)
{
    const auto index = navIndexOf (id);
    if (index < 0)
        return SourceId::None;

    const auto count = (int) kTweakNavOrder.size();
    // Going back adds count - 1 instead of subtracting 1, which keeps the left side of % from
    // going negative. With 7 entries, index 0 going back gives (0 + 6) % 7 = 6, and index 6 going
    // forward gives 7 % 7 = 0.
    return kTweakNavOrder[(size_t) ((index + (next ? 1 : count - 1)) % count)];
}

// Null means that the source has no pitch strip; resized() chooses between its two layouts by
// this.
PitchPage* TweakOverlay::pitchPageFor (SourceId id) noexcept
{
    switch (id)
    {
        case SourceId::SubLayer: return &subLayerPitch;
        case SourceId::Resonance: return &resonancePitch;
        case SourceId::RootBoost: return &bellBoostPitch;
        case SourceId::None:
        case SourceId::AutoPitch:
        case SourceId::Saturation:
        case SourceId::Compression:
        case SourceId::Output: break;
    }
    return nullptr;
}

//==============================================================================
void TweakOverlay::uiStateChanged (const juce::Identifier& property)
{
    if (property != UIState::ACTIVE_SETTINGS_SOURCE.key)
        return;

    const auto value = static_cast<int> (uiState.get (UIState::ACTIVE_SETTINGS_SOURCE));
    // Values outside 1 to 7 count as none, so a 9 closes the panel just as 0 does.
    const auto id = value >= 1 && value <= 7 ? static_cast<SourceId> (value) : SourceId::None;

    // The id of the page that is closing opens it again: the panel and the property never disagree.
    if (id != source || (isClosing && id != SourceId::None))
        setSource (id);
}

void TweakOverlay::setSource (SourceId id)
{
    // Read before cancelAnimation() clears the flag, since the choice between switching and
    // sliding in depends on it further down. From None to a page slides in, from an open page to
    // another switches at once, and from a closing page to a page, even the same one, slides in
    // afresh.
    const auto wasClosing = isClosing;

    if (id != SourceId::None)
    {
        if (wasClosing)
            cancelAnimation();

        const auto previous = source;
        source = id;
        updateVisiblePages();

        header.title = titleFor (id);
        header.repaint();
        header.navIndex = navIndexOf (id);
        // Has to be set before layoutHitboxes(), which gives the arrow boxes no area while the
        // count is 0.
        header.navCount = (int) kTweakNavOrder.size();
        header.layoutHitboxes();
        header.repaint();
        if (auto* parent = getParentComponent())
            parent->repaint();
        // The layout depends on source as well as on the scale, and a new source does not change
        // the overlay's own bounds, so resized() is called directly.
        resized();

        if (previous != SourceId::None && ! wasClosing)
        {
            repaint(); // switching pages while open is instant
            return;
        }

        animateIn();
        return;
    }

    // The running close already ends in None; starting over would restart the slide and call
    // onHideStart twice.
    if (wasClosing)
        return;
    if (source == SourceId::None && ! isVisible())
        return;

    // source is cleared after the animation, not before: until then the closing page has to stay
    // visible and keep its id for uiStateChanged(). onHidden comes last, when source and the pages
    // are settled.
    animateOut ([this]
                {
                    source = SourceId::None;
                    updateVisiblePages();
                    if (auto* parent = getParentComponent())
                        parent->repaint();
                    if (onHidden != nullptr)
                        onHidden();
                });
}

void TweakOverlay::updateVisiblePages()
{
    const auto s = source;
    resonancePitch.setVisible (s == SourceId::Resonance);
    subLayerPitch.setVisible (s == SourceId::SubLayer);
    bellBoostPitch.setVisible (s == SourceId::RootBoost);

    // Without a fine-tune page every page is hidden too, so the output page stops polling.
    const auto hasFineTune = fineTuneHolder.pageFor (s) != nullptr;
    fineTuneHolder.showSource (hasFineTune ? s : SourceId::None);
    fineTuneHolder.setVisible (hasFineTune);

    if (s == SourceId::AutoPitch)
    {
        detectScroll.setViewPosition (0, 0);
        // The page itself stays visible inside its hidden scroll view, so it never hears that it
        // is shown again: a drop-down left open is closed here.
        detectPage.closeDropdown();
    }
    if (s == SourceId::Saturation)
        tuneScroll.setViewPosition (0, 0);
    detectScroll.setVisible (s == SourceId::AutoPitch);
    tuneScroll.setVisible (s == SourceId::Saturation);
}

void TweakOverlay::navigate (bool next)
{
    if (navIndexOf (source) < 0)
        return;

    uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, static_cast<int> (neighbourOf (source, next)));
}

void TweakOverlay::close()
{
    // Leaves the closing to uiStateChanged(); calling setSource() here instead would leave the
    // property naming a page that is gone.
    uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, 0);
}

//==============================================================================
void TweakOverlay::cancelAnimation()
{
    if (animator.has_value())
    {
        animatorUpdater.removeAnimator (*animator);
        animator.reset();
    }

    // Restores the state of a fully shown panel, even when nothing was running. Callers that need
    // another alpha or a set flag have to apply them after this call.
    isClosing = false;
    setTransform ({});
    setAlpha (1.0f);
}

void TweakOverlay::animateIn()
{
    cancelAnimation();
    setVisible (true);
    // Starts transparent so that the panel does not flash up at full opacity before the first
    // animation step.
    setAlpha (0.0f);
    if (onShowStart != nullptr)
        onShowStart();

    // Fades in while sliding in from the right.
    runAnimation (Easings::createEaseOut(), [] (float v) { return 1.0f - v; }, [] (TweakOverlay&) {});
}

void TweakOverlay::animateOut (std::function<void()> onDone)
{
    cancelAnimation();
    // Has to follow cancelAnimation(), which would clear it.
    isClosing = true;
    if (onHideStart != nullptr)
        onHideStart();

    runAnimation (Easings::createEaseIn(), [] (float v) { return v; },
                  [onDone = std::move (onDone)] (TweakOverlay& overlay)
                  {
                      overlay.setVisible (false);
                      overlay.setTransform ({});
                      overlay.setAlpha (1.0f);
                      // Reset ahead of onDone, so that a callback which opens a page again does
                      // not find the panel still closing.
                      overlay.isClosing = false;
                      if (onDone != nullptr)
                          onDone();
                  });
}

void TweakOverlay::runAnimation (Easings::Curve easing, std::function<float (float)> hiddenFraction,
                                 std::function<void (TweakOverlay&)> onComplete)
{
    animator = ValueAnimatorBuilder()
                   .withDurationMs (animationMs)
                   .withEasing (std::move (easing))
                   .withValueChangedCallback ([safe = SafePointer<TweakOverlay> (this), hiddenFraction] (float v)
                                              {
                                                  // The callbacks hold a SafePointer, so they do
                                                  // nothing once the overlay is gone.
                                                  if (auto* overlay = safe.getComponent())
                                                  {
                                                      const auto hidden = hiddenFraction (v);
                                                      overlay->setAlpha (1.0f - hidden);
                                                      overlay->setTransform (juce::AffineTransform::translation (hidden * slideDistance, 0.0f));
                                                      overlay->repaint();
                                                  }
                                              })
                   .withOnCompleteCallback ([safe = SafePointer<TweakOverlay> (this), onComplete = std::move (onComplete)]
                                            {
                                                if (auto* overlay = safe.getComponent())
                                                {
                                                    // Dropped before onComplete, which may start another
                                                    // animation through onHidden; resetting afterwards
                                                    // would discard the new one.
                                                    overlay->animator.reset();
                                                    onComplete (*overlay);
                                                }
                                            })
                   .build();
    animatorUpdater.addAnimator (*animator);
    animator->start();
}

//==============================================================================
void TweakOverlay::defineLayout()
{
    layout.add (background, 0.0f, 0.0f, designWidth, designHeight);
    layout.add (header, 0.0f, 0.0f, designWidth, headerHeight);
    for (auto* page : std::initializer_list<juce::Component*> { &resonancePitch, &subLayerPitch, &bellBoostPitch, &fineTuneHolder })
        layout.add (*page, 0.0f, headerHeight, designWidth, designHeight - headerHeight);
    addChildComponent (detectScroll);
    addChildComponent (tuneScroll);
    updateVisiblePages();
}

void TweakOverlay::resized()
{
    // setSource() can get here before the layout has been defined; a filled item list marks it as
    // done.
    if (layout.items.isEmpty())
        defineLayout();

    const auto s = lookAndFeel.getUiScale();
    const auto w = roundEven (designWidth * s);
    const auto h = roundEven (designHeight * s);
    const auto t = roundEven (headerHeight * s);
    background.setBounds (0, 0, w, h);
    header.setBounds (0, 0, w, t);

    if (auto* pitchPage = pitchPageFor (source))
    {
        pitchPage->setBounds (0, t, w, roundEven (pitchStripHeight * s));
        // The top edge rounds the sum of header and strip instead of adding two rounded heights,
        // so it does not collect two rounding errors.
        fineTuneHolder.setBounds (0, roundEven (headerHeight * s + pitchStripHeight * s), w,
                                  roundEven ((designHeight * s - headerHeight * s) - pitchStripHeight * s));
        return;
    }

    const auto pageHeight = roundEven (designHeight * s - headerHeight * s);
    for (auto* child : std::initializer_list<juce::Component*> { &resonancePitch, &subLayerPitch, &bellBoostPitch, &fineTuneHolder,
                                                                 &detectScroll, &tuneScroll })
        child->setBounds (0, t, w, pageHeight);

    // Each page is at least as tall as its view and grows beyond it when the content needs more.
    // At scale 2 the tune page asks for 396.99, rounded to 397 pixels.
    detectPage.setSize (w, juce::jmax (pageHeight, roundEven (DetectPage::contentHeight() * s)));
    tunePage.setSize (w, juce::jmax (pageHeight, roundEven (TunePage::contentHeight * s)));
    detectScroll.updateBar();
    tuneScroll.updateBar();
}

void TweakOverlay::themeChanged (Theme newTheme)
{
    const auto& colours = lookAndFeel.getColours();
    for (auto* view : { &detectScroll, &tuneScroll })
    {
        view->trackColour = colours.scrollTrack;
        view->thumbColour = colours.scrollThumb;
        view->bar.repaint();
    }

    // The scroll views are plain framework components: the theme's own propagation stops at them.
    detectPage.setTheme (newTheme);
    tunePage.setTheme (newTheme);
    background.repaint();
    repaint();
}
} // namespace vandrelith
