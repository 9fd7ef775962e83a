// Snapshot views of the spectrum panel: as the editor shows it (zoom from --ui spectrumZoom=1), with
// every response curve shown, narrowed under a calibration page with the pointer read-out, and with
// the signal-flow chart.

#include "SnapshotViews.h"

#include "gui/spectrum/Spectrum.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/UiClock.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

namespace vandrelith::snapshot
{
namespace
{
/** The panel at its place in the editor (1000 x 264.04184 design units), its spectra read once. */
std::unique_ptr<Spectrum> makePanel (Environment& env)
{
    auto panel = std::make_unique<Spectrum> (env.context);
    panel->setSize (env.pixels (1000.0f), env.pixels (Spectrum::designHeight));

    // A panel off screen gets no display refresh: read the feeds by hand, as a refresh would.
    const auto now = UiClock::nowMs() * 0.001;
    panel->outputView.refresh (now);
    panel->subView.refresh (now);
    return panel;
}

/** Sets a parameter unless the command line already did (its value differs from the default). */
void setIfDefault (Environment& env, const char* id, float plainValue)
{
    auto* parameter = env.processor.parameters.getParameter (id);
    if (parameter == nullptr || ! juce::approximatelyEqual (parameter->getValue(), parameter->getDefaultValue()))
        return;

    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

const Registration spectrumView { "spectrum", "the spectrum panel: live output and sub-layer spectra, grid and pitch line "
                                              "(zoomed with --ui spectrumZoom=1)",
                                  [] (Environment& env) -> std::unique_ptr<juce::Component> { return makePanel (env); } };

const Registration curvesView { "spectrum-curves", "the spectrum panel with all five response curves shown",
                                [] (Environment& env) -> std::unique_ptr<juce::Component>
                                {
                                    setIfDefault (env, "root_gain", 6.0f);
                                    setIfDefault (env, "root_q", 1.4f);
                                    setIfDefault (env, "reso_amount", 0.55f);
                                    setIfDefault (env, "sat_band_sub", 4.0f);
                                    setIfDefault (env, "sat_band_high", -3.0f);
                                    setIfDefault (env, "out_hpf", 25.0f);
                                    setIfDefault (env, "out_hpf_slope", 2.0f);

                                    auto panel = makePanel (env);
                                    panel->hpfCurve.active = true;
                                    for (auto* curve : { static_cast<ResponseCurve*> (&panel->bandEqCurve),
                                                         static_cast<ResponseCurve*> (&panel->bellBoostCurve),
                                                         static_cast<ResponseCurve*> (&panel->resonanceCurve),
                                                         static_cast<ResponseCurve*> (&panel->bandPassCurve) })
                                        curve->setActive (true);
                                    return panel;
                                } };

/** The panel narrowed for a calibration page, with the pointer read-out following the pointer. */
const Registration pageView { "spectrum-page", "the spectrum panel narrowed under a calibration page, with the pointer read-out",
                              [] (Environment& env) -> std::unique_ptr<juce::Component>
                              {
                                  env.context.uiState.set (UIState::SPECTRUM_FREQ_INFO_MODE, 0);
                                  auto panel = makePanel (env);
                                  panel->activeSource = Spectrum::outputSourceId;
                                  panel->hpfCurve.active = true;
                                  panel->bandEqCurve.setActive (true);
                                  panel->beginOverlayOpenAnimation();

                                  const auto s = env.lookAndFeel.getUiScale();
                                  auto& view = *panel;
                                  view.hoverListener->mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(),
                                                                    { 300.0f * s, 90.0f * s }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                                    &view, &view, juce::Time(), { 300.0f * s, 90.0f * s },
                                                                    juce::Time(), 0, false));
                                  return panel;
                              } };

const Registration chartView { "spectrum-chart", "the signal-flow chart in place of the spectrum",
                               [] (Environment& env) -> std::unique_ptr<juce::Component>
                               {
                                   env.context.uiState.set (UIState::SPECTRUM_SIGNAL_FLOW, true);
                                   return makePanel (env);
                               } };
} // namespace
} // namespace vandrelith::snapshot
