/*
 * Carries the typed text into the shared filter and has the browser rebuild its filtered data.
 * Typing and clearing take the same three steps: set the filter's search text, rebuild, then
 * update the icons. The text is stored before the rebuild, since the rebuild is what puts it to
 * use.
 */
#include "presets/browser/SearchComponent.h"

#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserGeometry.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
SearchComponent::SearchComponent (PresetBrowserComponent::Impl& owner)
    : impl (owner),
      searchIcon ("Search", assets::Icon_Search_svg, assets::Icon_Search_svgSize),
      clearButton ("Clear search", assets::Icon_Close_svg, assets::Icon_Close_svgSize)
{
    editor.setMultiLine (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::highlightColourId, juce::Colours::grey);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::black);
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white.withAlpha (0.85f));
    editor.setColour (juce::CaretComponent::caretColourId, juce::Colours::white.withAlpha (0.85f));
    editor.setFont (getPresetFont (28.0f));
    editor.setTextToShowWhenEmpty ("Search by name", juce::Colours::grey);
    editor.addListener (this);

    clearButton.onClick = [this] { clear(); };

    addAndMakeVisible (searchIcon);
    // Added hidden because the editor starts empty; updateIcons shows it once there is text.
    addChildComponent (clearButton);
    addAndMakeVisible (editor);
}

SearchComponent::~SearchComponent()
{
    editor.removeListener (this);
}

void SearchComponent::clear()
{
    editor.clear();
    // Set here directly, so clearing does not depend on the editor reporting the change to its
    // listener.
    impl.filter.search.clear();
    impl.rebuildFilteredData();
    updateIcons();
}

void SearchComponent::resized()
{
    const auto layout = geometry::layoutSearch (getLocalBounds());
    searchIcon.setBounds (layout.icon);
    // Both buttons take the same place, which works because updateIcons shows exactly one of them
    // at a time.
    clearButton.setBounds (layout.icon);
    editor.setBounds (layout.editor);
}

void SearchComponent::textEditorTextChanged (juce::TextEditor& changed)
{
    if (&changed != &editor)
        return;

    impl.filter.search = editor.getText();
    impl.rebuildFilteredData();
    updateIcons();
}

void SearchComponent::updateIcons()
{
    const auto empty = editor.isEmpty();
    searchIcon.setVisible (empty);
    clearButton.setVisible (! empty);
}
} // namespace plain_preset_manager::gui::presets
