/*
 * Draws one row of the preset list and turns mouse input on it into calls on the browser panel.
 * The constructor used decides the row's kind: either pack or preset is set, and the methods
 * branch on which one is null. A click on a header goes to selectPack, one on a preset to
 * loadPresetFromCell with a flag that tells a double-click from a single one. The colour dot
 * selects the preset first, then opens the colour panel beside it.
 */
#include "presets/browser/PresetCell.h"

#include "presets/DisplayName.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
PresetCell::PresetCell (PresetBrowserComponent::Impl& owner, const PackInfo& packToShow, PackPictures::Picture packPicture)
    : juce::Button ({}), impl (owner), pack (&packToShow), picture (std::move (packPicture)),
      shownName (plain_preset_manager::presets::displayName (packToShow.name))
{
    onClick = [this] { handleClick(); };
}

PresetCell::PresetCell (PresetBrowserComponent::Impl& owner, const PresetInfo& presetToShow)
    : juce::Button ({}), impl (owner), preset (&presetToShow),
      shownName (plain_preset_manager::presets::displayName (presetToShow.name)),
      colourButton (std::make_unique<ColourButton> ("Preset colour", presetToShow.colourTag))
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    onClick = [this] { handleClick(); };
    colourButton->setComponentID ("presetSignleColour");
    colourButton->onClick = [this] { openColourPanel(); };
    addAndMakeVisible (*colourButton);
}

void PresetCell::handleClick()
{
    // Copies: a load may make the library rebuild, and the rebuild deletes this row.
    if (pack != nullptr)
        impl.selectPack (pack);
    else if (preset != nullptr)
        impl.loadPresetFromCell (PresetInfo (*preset), false);
}

void PresetCell::mouseDown (const juce::MouseEvent& e)
{
    // Each press starts clean, so a flag left over from an earlier double-click can't swallow the
    // next one.
    doubleClickHandled = false;
    juce::Button::mouseDown (e);
}

void PresetCell::mouseUp (const juce::MouseEvent& e)
{
    // The first release of a double-click counts 1 and reaches handleClick through the base class,
    // loading with false; the second counts 2 and loads here with true.
    if (preset != nullptr && e.getNumberOfClicks() >= 2)
    {
        // Not the button's own release, which would click (and load) once more.
        doubleClickHandled = true;
        const juce::Component::SafePointer<PresetCell> self (this);
        impl.loadPresetFromCell (PresetInfo (*preset), true);
        // Reached only if the load left this row alive. The base mouseUp was skipped, so the
        // button would keep its pressed state unless it is set here.
        if (self != nullptr)
            setState (isMouseOver() ? buttonOver : buttonNormal);
        return;
    }

    juce::Button::mouseUp (e);
}

void PresetCell::mouseDoubleClick (const juce::MouseEvent&)
{
    if (preset == nullptr || std::exchange (doubleClickHandled, false))
        return;

    impl.loadPresetFromCell (PresetInfo (*preset), true);
}

void PresetCell::openColourPanel()
{
    if (preset == nullptr)
        return;

    const auto chosen = *preset;
    const auto anchor = colourButton->localPointToGlobal (juce::Point<int> (0, colourButton->getHeight() / 2));
    impl.selectPresetFromCell (chosen);
    impl.showPresetColourPanel (chosen, anchor);
}

void PresetCell::resized()
{
    // A row 800 wide and 44 high puts the dot at x 760, y 10.
    if (colourButton != nullptr)
        colourButton->setBounds (juce::roundToInt (0.95 * getWidth()), (getHeight() - 24) / 2, 24, 24);
}

void PresetCell::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto width = getWidth();
    const auto height = getHeight();

    if (pack != nullptr)
    {
        picture.draw (g, getLocalBounds(), PackPictures::Placement::fill);

        const auto area = getLocalBounds().toFloat().expanded (2.0f);
        // Darkens the picture behind the white name. The gradient ends beyond the right edge, so
        // some shade remains there.
        g.setGradientFill (juce::ColourGradient (juce::Colours::black, area.getX(), area.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 1.5f * (float) width, (float) height, false));
        g.fillRect (area);

        g.setColour (juce::Colours::white);
        g.setFont (getPresetFont (36.0f));
        g.drawFittedText (shownName, 10, 0, width - 20, height, juce::Justification::centredLeft, 1);
        return;
    }

    if (preset == nullptr)
        return;

    auto alpha = 0.75f;
    if (impl.matchesReference (*preset))
    {
        g.fillAll (juce::Colour (colours::currentRow));
        alpha = 1.0f;
    }
    else if (highlighted)
    {
        g.fillAll (juce::Colour (colours::hoveredRow));
    }

    g.setColour (juce::Colours::white.withAlpha (alpha));
    g.setFont (getPresetFont (26.0f));
    // The width comes to max (0, width - 60): a row 800 wide gives the name 740, ending at 750,
    // just short of the dot at 760.
    g.drawFittedText (shownName, 10, 0, width - 20 - juce::jmin (width - 20, 40), height, juce::Justification::centredLeft, 1);
}
} // namespace plain_preset_manager::gui::presets
