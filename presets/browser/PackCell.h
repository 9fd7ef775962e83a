#pragma once

#include "presets/browser/PackPictures.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/SvgButton.h"

namespace plain_preset_manager::gui::presets
{
/** The show/hide switch of a pack card: an eye, open while the pack is listed. */
class EyeButton : public juce::Button
{
public:
    explicit EyeButton (const bool& activeShown);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    const bool& isActiveShown;
    std::shared_ptr<const juce::Drawable> showIcon, hideIcon;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EyeButton)
};

/** The edit panel of a pack card: "Rename", "Image", "Export" and "Delete", stacked. */
class EditPackPanel : public juce::Component
{
public:
    class EditPackButton : public juce::Button
    {
    public:
        explicit EditPackButton (const juce::String& name);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    EditPackPanel();
    void resized() override;

    EditPackButton renameButton { "Rename" }, imageButton { "Image" }, exportButton { "Export" }, deleteButton { "Delete" };
};

/** A card of the pack list: the pack's picture and name in a rounded frame that marks the selected
    pack. Hovering shows the show/hide switch; packs the user may change have an edit button that
    opens the edit panel. Cards point into the library's pack list and live until the next refresh. */
class PackCell : public juce::Button
{
public:
    using PackInfo = plain_preset_manager::presets::PackInfo;

    PackCell (PresetBrowserComponent::Impl& impl, const PackInfo& pack, PackPictures::Picture picture);
    ~PackCell() override;

    const PackInfo& getPack() const noexcept { return *pack; }
    juce::Rectangle<int> getCardArea() const;

    void openEditPanel();
    void closeEditPanel();

    SvgButton& getEditButton() noexcept { return editButton; }
    SvgButton& getCloseEditButton() noexcept { return closeEditButton; }
    EyeButton& getEyeButton() noexcept { return eyeButton; }
    EditPackPanel& getEditPanel() noexcept { return editPanel; }
    bool isShownSelected() const noexcept { return isSelected; }

    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    bool hitTest (int x, int y) override;
    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    void handleClick();
    void toggleActive();
    void refreshState();

    PresetBrowserComponent::Impl& impl;
    const PackInfo* pack;
    PackPictures::Picture picture;
    juce::String shownName; // the name as drawn: one line, bounded
    SvgButton editButton;
    SvgButton closeEditButton;
    bool isSelected = false;
    bool isActiveShown = true;
    EyeButton eyeButton { isActiveShown };
    EditPackPanel editPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PackCell)
};
} // namespace plain_preset_manager::gui::presets
