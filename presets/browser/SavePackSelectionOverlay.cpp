/*
 * Asks which pack a preset should be saved in, and hands the answer to the browser panel. open()
 * stores the preset's name and builds one card for each pack that can take it, with the first one
 * chosen. Clicking a card only changes selectedPackFolder, which the cards compare with their own
 * folder when they paint. Save passes the name and folder on, Cancel drops them, and both go
 * through hide(), which clears the state, so each save needs a new open().
 */
#include "presets/browser/SavePackSelectionOverlay.h"

#include "presets/DisplayName.h"
#include "presets/browser/BrowserGeometry.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
SavePackSelectionOverlay::PackChoiceButton::PackChoiceButton (SavePackSelectionOverlay& owner,
                                                              const juce::File& packFolder,
                                                              const juce::String& name,
                                                              PackPictures::Picture image)
    : juce::Button (name), overlay (owner), folder (packFolder), picture (std::move (image)),
      shownName (plain_preset_manager::presets::displayName (name))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { overlay.choose (folder); };
}

void SavePackSelectionOverlay::PackChoiceButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto selected = folder == overlay.getSelectedPackFolder();
    // The card is inset by 20 at the sides and 10 above and below: a button of 300 by 200 gives a
    // card of 260 by 180, with 240 for the name.
    const juce::Rectangle<int> card (20, 10, getWidth() - 40, getHeight() - 20);
    const auto cardF = card.toFloat();
    // Only a card that isn't selected gets the hover tint; the selected one is marked by its white
    // outline and brighter name.
    drawPackCardPicture (g, card, picture,
                         { highlighted && ! selected ? juce::Colours::white.withAlpha (0.08f) : juce::Colours::transparentBlack });

    g.setColour (juce::Colours::white.withAlpha (selected ? 1.0f : 0.78f));
    g.setFont (getPresetFont (22.0f));
    g.drawText (shownName, packCardNameArea (card, card.getWidth() - 20), juce::Justification::topLeft, true);

    if (selected)
    {
        g.setColour (juce::Colours::white);
        g.drawRoundedRectangle (cardF, 8.0f, 2.0f);
    }
    else
    {
        g.setColour (juce::Colours::grey.withAlpha (0.5f));
        g.drawRoundedRectangle (cardF, 8.0f, 2.6666667f);
    }
}

//==============================================================================
SavePackSelectionOverlay::TextActionButton::TextActionButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void SavePackSelectionOverlay::TextActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto lit = highlighted || down;
    g.setColour (lit ? juce::Colour (colours::hoveredRow) : juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 5.0f);

    g.setColour (lit ? juce::Colours::white : juce::Colour (colours::label));
    g.setFont (getPresetFont (22.0f));
    g.drawText (getName(), getLocalBounds(), juce::Justification::centred, true);
}

//==============================================================================
SavePackSelectionOverlay::SavePackSelectionOverlay (PresetBrowserComponent::Impl& owner) : impl (owner)
{
    // The rounded corners and the slightly transparent fill let the list show through, so what
    // lies behind must still be painted.
    setOpaque (false);
    setVisible (false);

    prompt.setText ("Which pack do you want to save this preset in?", juce::dontSendNotification);
    prompt.setJustificationType (juce::Justification::centred);
    prompt.setColour (juce::Label::textColourId, juce::Colours::white);
    prompt.setFont (getPresetFont (24.0f));
    prompt.setInterceptsMouseClicks (false, false);

    cancelButton.onClick = [this] { hide(); };
    saveButton.onClick = [this] { save(); };

    addAndMakeVisible (prompt);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (saveButton);
    addAndMakeVisible (cardArea);
}

void SavePackSelectionOverlay::open (const juce::String& name)
{
    presetName = name;
    // Must be emptied before the cards are rebuilt, since rebuildPackCards picks a default only
    // when no folder is set; otherwise an earlier choice would carry over.
    selectedPackFolder = juce::File();
    rebuildPackCards();
    setVisible (true);
    toFront (false);
}

void SavePackSelectionOverlay::rebuildPackCards()
{
    // The cards vector owns the buttons and cardArea only shows them, so they are detached first
    // and then destroyed.
    cardArea.removeAllChildren();
    cards.clear();

    for (const auto& pack : impl.manager.getPacks())
    {
        if (impl.isHiddenBrowserPack (pack) || impl.manager.isProtectedPack (pack))
            continue;

        // The first pack that passes the check above becomes the default. If none does, the folder
        // stays empty and save() just closes the overlay.
        if (selectedPackFolder == juce::File())
            selectedPackFolder = pack.folder;

        cards.push_back (std::make_unique<PackChoiceButton> (*this, pack.folder, pack.name, impl.pictures.refer (pack.thumbnail)));
        cardArea.addAndMakeVisible (*cards.back());
    }

    if (cardArea.getParentComponent() != this)
        addAndMakeVisible (cardArea);
    // New cards have no bounds yet, and opening at an unchanged size doesn't trigger resized().
    layoutCards();
}

void SavePackSelectionOverlay::hide()
{
    setVisible (false);
    presetName.clear();
    selectedPackFolder = juce::File();
    cardArea.removeAllChildren();
    cards.clear();
}

// Runs inside a card's own onClick, so it must not rebuild the cards: that would destroy the
// button whose callback is still running. A repaint is enough to move the outline.
void SavePackSelectionOverlay::choose (const juce::File& packFolder)
{
    selectedPackFolder = packFolder;
    repaint();
    cardArea.repaint();
}

void SavePackSelectionOverlay::save()
{
    // Copied before hide(), which clears both members; read afterwards, they would be empty and
    // nothing would be saved.
    const auto name = presetName;
    const auto folder = selectedPackFolder;
    hide();

    if (name.isNotEmpty() && folder != juce::File())
        impl.savePresetWithOverwriteCheck (name, folder);
}

void SavePackSelectionOverlay::resized()
{
    const auto layout = geometry::layoutSaveOverlay (getLocalBounds());
    prompt.setBounds (layout.prompt);
    cancelButton.setBounds (layout.cancelButton);
    saveButton.setBounds (layout.saveButton);
    cardArea.setBounds (layout.cardArea);
    // Comes after cardArea gets its bounds, because the cards are placed by its width.
    layoutCards();
}

void SavePackSelectionOverlay::layoutCards()
{
    for (size_t i = 0; i < cards.size(); ++i)
        cards[i]->setBounds (geometry::packChoiceCardBounds ((int) i, cardArea.getWidth()));
}

void SavePackSelectionOverlay::paint (juce::Graphics& g)
{
    // The inset of 2 leaves room for the outline, which reaches 0.75 outside the box: an overlay
    // of 400 by 300 gets a box of 396 by 296.
    const auto box = juce::Rectangle<float> (2.0f, 2.0f, (float) getWidth() - 4.0f, (float) getHeight() - 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.94f));
    g.fillRoundedRectangle (box, 8.0f);
    g.setColour (juce::Colour (colours::rule));
    g.drawRoundedRectangle (box, 8.0f, 1.5f);
}
} // namespace plain_preset_manager::gui::presets
