// Snapshot view of the whole editor window, as a host opens it: with --ui any page (activeSettingsSource),
// popup (settingsModalOpen, bypassModalOpen; or --set out_bypass=1) or the browser (presetBrowserOpen).

#include "SnapshotViews.h"

#include "gui/shell/PluginEditor.h"
#include "gui/toolkit/UiClock.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"

namespace vandrelith::snapshot
{
namespace
{
std::unique_ptr<juce::Component> editorView (Environment& env)
{
    // The window size that gives the snapshot's UI scale.
    env.processor.uiState.set (UIState::EDITOR_WIDTH, env.pixels (1000.0f));
    std::unique_ptr<juce::AudioProcessorEditor> editor (env.processor.createEditor());

    // A window off screen gets no display refresh: read the spectrum feeds by hand, as a refresh would.
    if (auto* window = dynamic_cast<AudioPluginAudioProcessorEditor*> (editor.get()))
    {
        auto& spectrum = window->getMainView().spectrum;
        const auto now = UiClock::nowMs() * 0.001;
        spectrum.outputView.refresh (now);
        spectrum.subView.refresh (now);
    }
    return editor;
}

const Registration editor { "editor", "the whole editor window (--ui opens a page, a popup or the browser)", editorView };
} // namespace
} // namespace vandrelith::snapshot
