#pragma once

#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/SvgButton.h"

namespace plain_preset_manager::gui::presets
{
/** The search field of the browser's top bar: a magnifier, or a clear button while text is typed,
    and the text editor whose every change narrows the preset list. */
class SearchComponent : public juce::Component,
                        private juce::TextEditor::Listener
{
public:
    explicit SearchComponent (PresetBrowserComponent::Impl& impl);
    ~SearchComponent() override;

    /** Clears the text and the filter's search text and refreshes the lists. */
    void clear();

    juce::TextEditor& getEditor() noexcept { return editor; }
    SvgButton& getSearchIcon() noexcept { return searchIcon; }
    SvgButton& getClearButton() noexcept { return clearButton; }

    void resized() override;

private:
    void textEditorTextChanged (juce::TextEditor& changed) override;
    void updateIcons();

    PresetBrowserComponent::Impl& impl;
    SvgButton searchIcon;
    SvgButton clearButton;
    juce::TextEditor editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SearchComponent)
};
} // namespace plain_preset_manager::gui::presets
