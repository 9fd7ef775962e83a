/*
 * Shows one pack as a card and turns clicks on it into calls on the browser's Impl: select the
 * pack, show or hide it, or edit it through a small panel laid over the picture. The card refers
 * to its pack by pointer and does not own it, so the pack must outlive the card. Opening and
 * closing the panel swaps the edit and close buttons and decides whether hovering may show the
 * eye. Painting refreshes the selected and active state first, and the outline drawn after the
 * children uses it.
 */
#include "presets/browser/PackCell.h"

#include "presets/DisplayName.h"
#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
EyeButton::EyeButton (const bool& activeShown)
    : juce::Button ("Eye of the Tiger"),
      isActiveShown (activeShown),
      showIcon (sharedIcon (assets::Pelloran_Pack_Show_svg, assets::Pelloran_Pack_Show_svgSize)),
      hideIcon (sharedIcon (assets::Pelloran_Pack_Hide_svg, assets::Pelloran_Pack_Hide_svgSize))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void EyeButton::paintButton (juce::Graphics& g, bool, bool)
{
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);

    // If the icon did not load, the black plate shows alone.
    if (const auto& icon = isActiveShown ? showIcon : hideIcon)
        icon->drawWithin (g, getLocalBounds().toFloat().reduced (4.0f), juce::RectanglePlacement::centred, 1.0f);
}

//==============================================================================
EditPackPanel::EditPackButton::EditPackButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void EditPackPanel::EditPackButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const juce::Colour grey (colours::editPackText);
    if (highlighted)
        g.fillAll (grey);

    g.setColour (highlighted ? juce::Colours::white : grey);
    g.setFont (getPresetFont (20.0f));
    g.drawFittedText (getName(), getLocalBounds(), juce::Justification::centred, 1);
}

EditPackPanel::EditPackPanel()
{
    for (auto* button : { &renameButton, &imageButton, &exportButton, &deleteButton })
        addAndMakeVisible (button);
}

void EditPackPanel::resized()
{
    auto area = getLocalBounds();
    // Whole pixels only: the 112 that PackCell gives the panel makes four rows of 28, while
    // another height could leave up to three pixels free at the bottom.
    const auto height = getHeight() / 4;
    for (auto* button : { &renameButton, &imageButton, &exportButton, &deleteButton })
        button->setBounds (area.removeFromTop (height));
}

//==============================================================================
PackCell::PackCell (PresetBrowserComponent::Impl& owner, const PackInfo& packToShow, PackPictures::Picture packPicture)
    : juce::Button ({}),
      impl (owner),
      pack (&packToShow),
      picture (std::move (packPicture)),
      shownName (plain_preset_manager::presets::displayName (packToShow.name)),
      editButton ("Edit pack", assets::Icon_Edit_svg, assets::Icon_Edit_svgSize),
      closeEditButton ("Close edit pack", assets::Icon_Close_svg, assets::Icon_Close_svgSize)
{
    // These IDs are the keys of the tooltip table, so renaming one here alone loses that control
    // its tooltip.
    setComponentID ("goto");
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    editButton.setComponentID ("presetEditPack");
    eyeButton.setComponentID ("eye");

    addChildComponent (editPanel);
    addChildComponent (eyeButton);
    // A protected pack still gets the button as a child, but hidden, so the layout and the open
    // and close code need no special case.
    if (! impl.manager.isProtectedPack (*pack))
        addAndMakeVisible (editButton);
    else
        addChildComponent (editButton);
    addChildComponent (closeEditButton);
    // Moving from the card onto the eye sends the card an exit, which hides the eye. Hearing the
    // eye's own enter shows it again; without this it would vanish under the pointer.
    eyeButton.addMouseListener (this, false);

    onClick = [this] { handleClick(); };
    editButton.onClick = [this] { openEditPanel(); };
    closeEditButton.onClick = [this] { closeEditPanel(); };
    eyeButton.onClick = [this] { toggleActive(); };

    // Each action closes the panel first; none of them changes the library at once (they ask or
    // open a file dialog), so the card is still there when the call returns.
    editPanel.renameButton.onClick = [this] { closeEditPanel(); impl.showRenamePackDialog (*pack); };
    editPanel.imageButton.onClick = [this] { closeEditPanel(); impl.choosePackImage (*pack); };
    editPanel.exportButton.onClick = [this] { closeEditPanel(); impl.exportPack (*pack); };
    editPanel.deleteButton.onClick = [this] { closeEditPanel(); impl.deletePack (*pack); };
}

PackCell::~PackCell()
{
    eyeButton.removeMouseListener (this);
}

juce::Rectangle<int> PackCell::getCardArea() const
{
    // The card is the cell less a margin of 20 at the sides and 10 above and below. A cell 188
    // wide has a card from x = 20 to 168, just the span of the edit panel.
    return { 20, 10, getWidth() - 40, getHeight() - 20 };
}

void PackCell::resized()
{
    // Fixed positions, which do not follow the cell's size as getCardArea() does; a change of cell
    // size or margin needs new numbers here. The two buttons share one place because they take
    // turns.
    editButton.setBounds (142, 166, 16, 16);
    closeEditButton.setBounds (142, 166, 16, 16);
    eyeButton.setBounds (22, 12, 27, 20);
    editPanel.setBounds (20, 36, 148, 112);
}

bool PackCell::hitTest (int x, int y)
{
    // The margin around the card belongs to whatever lies behind the cell, so it neither clicks
    // nor hovers.
    return getCardArea().contains (x, y);
}

void PackCell::mouseEnter (const juce::MouseEvent& e)
{
    // Events of the eye arrive here too; passing them to the base class would change the card's
    // own button state.
    if (e.eventComponent == this)
        juce::Button::mouseEnter (e);

    if (! editPanel.isVisible() && eyeButton.isEnabled())
        eyeButton.setVisible (true);
}

void PackCell::mouseExit (const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        juce::Button::mouseExit (e);

    if (! editPanel.isVisible() && eyeButton.isEnabled())
        eyeButton.setVisible (false);
}

void PackCell::mouseUp (const juce::MouseEvent& e)
{
    // The cell listens to its eye as well; the eye's own releases are the eye's business.
    if (e.eventComponent == &eyeButton)
        return;

    juce::Button::mouseUp (e);
}

void PackCell::handleClick()
{
    // A hidden pack cannot be selected by its card; its eye has to show it first.
    if (pack->isActive)
        impl.selectPack (pack);
}

void PackCell::openEditPanel()
{
    // Checked here as well as by hiding the button, so no other caller can open the panel for a
    // protected pack.
    if (impl.manager.isProtectedPack (*pack))
        return;

    editPanel.setVisible (true);
    eyeButton.setVisible (false);
    editButton.setVisible (false);
    closeEditButton.setVisible (true);
    repaint();
}

void PackCell::closeEditPanel()
{
    // The eye is left hidden; the next mouse enter brings it back.
    editPanel.setVisible (false);
    editButton.setVisible (! impl.manager.isProtectedPack (*pack));
    closeEditButton.setVisible (false);
    repaint();
}

void PackCell::toggleActive()
{
    // The change makes the library rebuild, which deletes this card: post it, and find the pack
    // again by its folder when it runs.
    juce::MessageManager::callAsync ([weakImpl = juce::WeakReference<PresetBrowserComponent::Impl> (&impl),
                                      folder = pack->folder,
                                      newState = ! pack->isActive]
    {
        if (auto* browser = weakImpl.get())
            if (const auto* target = browser->findPackByFolder (folder))
                browser->setPackShown (*target, newState);
    });
}

void PackCell::refreshState()
{
    // Compares addresses, so the selection must point at the same PackInfo object this card was
    // given.
    isSelected = impl.getSelectedPack() == pack;
    isActiveShown = pack->isActive;
}

void PackCell::paintButton (juce::Graphics& g, bool, bool)
{
    refreshState();

    const auto card = getCardArea();
    const auto transparent = juce::Colours::transparentBlack;
    // Two veils go over the picture: one dims a hidden pack, the other darkens the card behind the
    // open edit panel. Both apply when a hidden pack is edited.
    drawPackCardPicture (g, card, picture,
                         { pack->isActive ? transparent : juce::Colours::black.withAlpha (0.65f),
                           editPanel.isVisible() ? juce::Colours::black.withAlpha (0.85f) : transparent });

    g.setColour (pack->isActive ? juce::Colours::white : juce::Colours::white.withAlpha (0.4f));
    g.setFont (getPresetFont (22.0f));
    // The name stops short of the edit button: 142 + 5 - 20 - 20 leaves it 107 pixels, and a
    // longer one ends in an ellipsis.
    g.drawText (shownName, packCardNameArea (card, (editButton.getX() + 5 - card.getX()) - 20), juce::Justification::topLeft, true);
}

void PackCell::paintOverChildren (juce::Graphics& g)
{
    juce::Colour outline = juce::Colours::white;
    // Only a pack that is both selected and active gets the white outline; a selected pack that is
    // hidden looks like any other hidden one.
    if (! (isSelected && pack->isActive))
        outline = juce::Colours::grey.withAlpha (pack->isActive ? 0.5f : 0.25f);

    g.setColour (outline);
    g.drawRoundedRectangle (getCardArea().toFloat(), 8.0f, 2.6666667f);
}
} // namespace plain_preset_manager::gui::presets
