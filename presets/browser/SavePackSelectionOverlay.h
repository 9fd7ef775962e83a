#pragma once

#include "presets/browser/PackPictures.h"
#include "presets/browser/PresetBrowserComponent.h"

namespace plain_preset_manager::gui::presets
{
/** The second step of saving: which pack the named preset goes into. Every pack the user may
    change is a card; the first one starts selected. "save" hands the name and the pack's folder
    on to the overwrite check; "cancel" closes. Lies over the preset list. */
class SavePackSelectionOverlay : public juce::Component
{
public:
    /** A pack to choose: its picture and name, framed in white while chosen. */
    class PackChoiceButton : public juce::Button
    {
    public:
        PackChoiceButton (SavePackSelectionOverlay& overlay, const juce::File& folder, const juce::String& name, PackPictures::Picture picture);

        const juce::File& getFolder() const noexcept { return folder; }
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        SavePackSelectionOverlay& overlay;
        juce::File folder;
        PackPictures::Picture picture;
        juce::String shownName; // the pack's name as drawn: one line, bounded
    };

    /** A plain text button ("cancel", "save"). */
    class TextActionButton : public juce::Button
    {
    public:
        explicit TextActionButton (const juce::String& name);
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
    };

    explicit SavePackSelectionOverlay (PresetBrowserComponent::Impl& impl);

    /** Shows the cards for a preset of this name. */
    void open (const juce::String& name);
    void rebuildPackCards();
    void hide();
    void choose (const juce::File& packFolder);

    const juce::String& getPresetName() const noexcept { return presetName; }
    const juce::File& getSelectedPackFolder() const noexcept { return selectedPackFolder; }
    const std::vector<std::unique_ptr<PackChoiceButton>>& getCards() const noexcept { return cards; }
    juce::Component& getCardArea() noexcept { return cardArea; }
    TextActionButton& getCancelButton() noexcept { return cancelButton; }
    TextActionButton& getSaveButton() noexcept { return saveButton; }
    juce::Label& getPrompt() noexcept { return prompt; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void layoutCards();
    void save();

    PresetBrowserComponent::Impl& impl;
    juce::Label prompt;
    juce::Component cardArea;
    std::vector<std::unique_ptr<PackChoiceButton>> cards;
    TextActionButton cancelButton { "cancel" };
    TextActionButton saveButton { "save" };
    juce::String presetName;
    juce::File selectedPackFolder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SavePackSelectionOverlay)
};
} // namespace plain_preset_manager::gui::presets
