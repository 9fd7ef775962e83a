// Snapshot views of the calibration overlay: one per module's pages ("overlay:1" sub layer to
// "overlay:7" output), opened through "activeSettingsSource" as a gear button would, and the auto
// pitch page with its scale drop-down open.

#include "SnapshotViews.h"

#include "gui/tweak/TweakOverlay.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

namespace vandrelith::snapshot
{
namespace
{
// Builds an overlay on env.context, gives it its design size in pixels, and then selects the page
// for id. The caller owns the result. It comes back as a TweakOverlay rather than a plain
// component so that the scale view below can still reach detectScroll and detectPage.
std::unique_ptr<TweakOverlay> openOverlay (Environment& env, SourceId id)
{
    auto overlay = std::make_unique<TweakOverlay> (env.context);
    overlay->setSize (env.pixels (TweakOverlay::designWidth), env.pixels (TweakOverlay::designHeight));
    // The source id goes into the UI state as its integer value, once the overlay exists and has
    // its size.
    env.context.uiState.set (UIState::ACTIVE_SETTINGS_SOURCE, static_cast<int> (id));
    return overlay;
}

// Wraps openOverlay() for one source. The id is captured by value because the builder runs after
// openAt() has returned.
Builder openAt (SourceId id)
{
    return [id] (Environment& env) -> std::unique_ptr<juce::Component> { return openOverlay (env, id); };
}

const Registration pageViews[] {
    { "overlay:1", "the calibration overlay with the sub layer's pitch and fine-tune pages", openAt (SourceId::SubLayer) },
    { "overlay:2", "the calibration overlay with the resonance's pitch and fine-tune pages", openAt (SourceId::Resonance) },
    { "overlay:3", "the calibration overlay with the root boost's pitch and fine-tune pages", openAt (SourceId::RootBoost) },
    { "overlay:4", "the calibration overlay with the auto pitch page (scrolled to its top)", openAt (SourceId::AutoPitch) },
    { "overlay:5", "the calibration overlay with the saturation page", openAt (SourceId::Saturation) },
    { "overlay:6", "the calibration overlay with the compression page", openAt (SourceId::Compression) },
    { "overlay:7", "the calibration overlay with the output page", openAt (SourceId::Output) },
};

// Has a builder of its own because it must act on the overlay after opening it, which openAt()
// leaves no room for.
const Registration scaleView { "overlay:4-scale", "the auto pitch page scrolled to its scale row with the key and type drop-down open",
                               [] (Environment& env) -> std::unique_ptr<juce::Component>
                               {
                                   auto overlay = openOverlay (env, SourceId::AutoPitch);
                                   overlay->detectScroll.setViewPosition (0, env.pixels (60.0f));
                                   // This is a toggle, so one call opens the drop-down of a fresh
                                   // overlay and a second would close it.
                                   overlay->detectPage.toggleDropdown();
                                   return overlay;
                               } };
} // namespace
} // namespace vandrelith::snapshot
