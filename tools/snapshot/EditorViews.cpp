// Snapshot view of the whole editor window, as a host opens it: with --ui any page (activeSettingsSource),
// popup (settingsModalOpen, bypassModalOpen; or --set out_bypass=1) or the browser (presetBrowserOpen).

#include "SnapshotViews.h"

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
    return std::unique_ptr<juce::Component> (env.processor.createEditor());
}

const Registration editor { "editor", "the whole editor window (--ui opens a page, a popup or the browser)", editorView };
} // namespace
} // namespace vandrelith::snapshot
