#pragma once

#include "presets/PresetManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace plain_preset_manager::gui::presets
{
class FloatingTooltip;

/** The preset browser: lists the library's packs and presets, loads presets on click, saves, tags,
    filters, imports and exports presets and packs. It lays itself out in its own space of 1274 by
    1066 units, which the host scales; its margins let clicks through to whatever lies below.
    Message thread only. */
class PresetBrowserComponent : public juce::Component,
                               private juce::Timer
{
public:
    using PresetManager = plain_preset_manager::presets::PresetManager;
    using PresetInfo = plain_preset_manager::presets::PresetInfo;
    using PackInfo = plain_preset_manager::presets::PackInfo;

    class Impl;

    /** Its own space, in units. */
    static constexpr int width = 1274, height = 1066;

    explicit PresetBrowserComponent (PresetManager& manager);
    ~PresetBrowserComponent() override;

    /** Called after a preset picked in the list loaded. */
    std::function<void (const PresetInfo&)> onPresetLoaded;
    /** Called once per double-click on a preset row that loaded; the host closes the browser here.
        A preset that did not load leaves the browser open on the report of why. */
    std::function<void (const PresetInfo&)> onPresetDoubleClicked;
    /** Called when a preset row loads (after the load) or its colour dot is clicked. A row that
        does not load selects nothing: what the host shows as current stays as it was. */
    std::function<void (const PresetInfo&)> onPresetSelected;
    /** For the host's own close control; the browser never calls it. */
    std::function<void (const PresetInfo*)> onCloseRequested;

    /** Opens the save dialog. */
    void showSaveView();

    /** Points the browser at a preset (each argument is trimmed) and scrolls it into view. */
    void revealPresetReference (const juce::String& presetId, const juce::String& presetFilePath, const juce::String& packFolderPath);

    const PackInfo* getSelectedPack() const;
    void selectPack (const PackInfo* pack);

    void hideFloatingTooltip();

    /** One step of the tooltip poll, for the component under the pointer (null for none). */
    void updateFloatingTooltip (juce::Component* underPointer);

    Impl& getPanel() noexcept { return *impl; }
    FloatingTooltip& getFloatingTooltip() noexcept { return *floatingTooltip; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override {}
    void resized() override;

private:
    void timerCallback() override;

    std::unique_ptr<Impl> impl;
    std::unique_ptr<FloatingTooltip> floatingTooltip;
    juce::Component::SafePointer<juce::Component> hoveredTooltipTarget;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetBrowserComponent)
};
} // namespace plain_preset_manager::gui::presets
