#pragma once

#include "presets/browser/ColourButton.h"
#include "presets/browser/PackPictures.h"
#include "presets/browser/PresetBrowserComponent.h"

namespace plain_preset_manager::gui::presets
{
/** A row of the preset list: either the header of a pack (its picture behind its name; a click
    scrolls the pack to the top) or one preset (its name and colour dot; a click loads it). Rows
    point into the library's pack list and live until the next refresh. */
class PresetCell : public juce::Button
{
public:
    using PackInfo = plain_preset_manager::presets::PackInfo;
    using PresetInfo = plain_preset_manager::presets::PresetInfo;

    PresetCell (PresetBrowserComponent::Impl& impl, const PackInfo& pack, PackPictures::Picture picture);
    PresetCell (PresetBrowserComponent::Impl& impl, const PresetInfo& preset);

    bool isHeader() const noexcept { return pack != nullptr; }
    const PackInfo* getPack() const noexcept { return pack; }
    const PresetInfo* getPreset() const noexcept { return preset; }
    ColourButton* getColourButton() noexcept { return colourButton.get(); }

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void handleClick();
    void openColourPanel();

    PresetBrowserComponent::Impl& impl;
    const PackInfo* pack = nullptr;
    const PresetInfo* preset = nullptr;
    PackPictures::Picture picture;
    juce::String shownName; // the name as drawn: one line, bounded
    std::unique_ptr<ColourButton> colourButton;

    // The framework reports a double-click twice (the second release, then the double-click); one
    // of them is enough.
    bool doubleClickHandled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetCell)
};
} // namespace plain_preset_manager::gui::presets
