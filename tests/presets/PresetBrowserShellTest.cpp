/*
 * Builds the preset browser in a fixture, drives it with direct calls and clicks, and reads back
 * bounds, visibility, cursors, text and painted pixels. Tests that need a browser make their own
 * fixture, so no browser state carries over between them. Tooltips are tested by handing a
 * component to updateFloatingTooltip, which fills, sizes and places one shared tooltip; the test
 * then reads it, or paints it into an image to measure where the text falls. The last test needs
 * no browser and inspects the icon data and the default pack picture.
 */
#include "BrowserTestSupport.h"
#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserLook.h"

#include <gtest/gtest.h>

using namespace browser_test;

namespace
{
// Calls paint directly at the tooltip's current size, so updateFloatingTooltip has to have sized
// it first. The image starts cleared, which leaves unpainted pixels at alpha zero and out of the
// ink count.
juce::Image paintTooltip (ui::FloatingTooltip& tooltip)
{
    juce::Image image (juce::Image::ARGB, tooltip.getWidth(), tooltip.getHeight(), true);
    juce::Graphics g (image);
    tooltip.paint (g);
    return image;
}

constexpr int outlineColumns = 2; // the outline's columns at each side of a tooltip

/** The columns where the text leaves ink: light pixels inside the outline, in the rows between its
    rounded corners. */
juce::Range<int> inkColumns (const juce::Image& image)
{
    // Starting beyond both ends lets the first ink pixel set both limits, and leaves last below
    // first when there is no ink.
    auto first = image.getWidth(), last = -1;
    for (int y = 8; y < image.getHeight() - 8; ++y)
        for (int x = outlineColumns; x < image.getWidth() - outlineColumns; ++x)
            if (const auto c = image.getPixelAt (x, y); c.getBrightness() * c.getFloatAlpha() > 0.25f)
            {
                first = juce::jmin (first, x);
                last = juce::jmax (last, x);
            }
    // A juce::Range excludes its end: ink in columns 10 to 89 gives 10 to 90.
    return last < first ? juce::Range<int>() : juce::Range<int> (first, last + 1);
}
} // namespace

TEST (PresetBrowserShell, thePanelSitsInsideTheMarginsWhichLetClicksThroughToWhatLiesBelow)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    // In the 1274 by 1066 used below this leaves 160 at the left and right (1274 - 160 - 954) and
    // 90 above and below (1066 - 90 - 886).
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (160, 90, 954, 886));
    EXPECT_EQ (panel.search.getBounds(), juce::Rectangle<int> (235, 2, 426, 58));
    EXPECT_EQ (panel.packList.getBounds(), juce::Rectangle<int> (4, 68, 204, 760));
    EXPECT_EQ (panel.presetList.getBounds(), juce::Rectangle<int> (230, 70, 712, 804));
    EXPECT_EQ (panel.dialogPanel.getBounds(), panel.presetList.getBounds());
    EXPECT_EQ (panel.saveOverlay.getBounds(), panel.presetList.getBounds());
    EXPECT_EQ (panel.packList.getContent().getWidth(), 186);

    // The host puts the browser over its own view.
    juce::Component host, below;
    host.setSize (1274, 1066);
    host.setVisible (true);
    below.setBounds (host.getLocalBounds());
    host.addAndMakeVisible (below);
    // Added after below, so it lies in front: getComponentAt looks from front to back and reaches
    // below only where the browser refuses the hit.
    host.addAndMakeVisible (*fixture.browser);

    struct Case
    {
        juce::Point<int> point;
        bool reachesBelow;
    };
    // The first four points lie in the left, right, top and bottom margins: 100 is left of 160,
    // 1200 is past 1114, 40 is above 90 and 1030 is past 976. The last two fall on the panel.
    const Case cases[] = { { { 100, 500 }, true }, { { 1200, 500 }, true }, { { 600, 40 }, true }, { { 600, 1030 }, true },
                           { { 170, 100 }, false }, { { 600, 500 }, false } };
    for (const auto& c : cases)
    {
        auto* hit = host.getComponentAt (c.point);
        ASSERT_NE (hit, nullptr);
        EXPECT_EQ (hit == &below, c.reachesBelow) << c.point.toString();
        // isParentOf is true for descendants at any depth but not for the browser itself, so
        // inside the panel a hit on the bare shell would fail too.
        EXPECT_EQ (fixture.browser->isParentOf (hit), ! c.reachesBelow) << c.point.toString();
    }

    host.removeChildComponent (fixture.browser.get());
}

TEST (PresetBrowserShell, theColourFilterButtonAndItsCloseButtonTakeTurnsInOnePlace)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    EXPECT_EQ (panel.colourFilterButton.getBounds(), panel.closeFilterButton.getBounds());
    EXPECT_TRUE (panel.colourFilterButton.isVisible());
    EXPECT_FALSE (panel.closeFilterButton.isVisible());
    EXPECT_FALSE (panel.filterPanel.isVisible());

    click (panel.colourFilterButton);
    EXPECT_TRUE (panel.filterPanel.isVisible());
    EXPECT_FALSE (panel.colourFilterButton.isVisible());
    EXPECT_TRUE (panel.closeFilterButton.isVisible());

    // A layout pass while the panel is open keeps its close button.
    fixture.browser->setSize (1274, 1066);
    // setSize lays out only when the size really changes, so the direct call makes sure a pass
    // happens.
    panel.resized();
    EXPECT_TRUE (panel.closeFilterButton.isVisible());
    EXPECT_FALSE (panel.colourFilterButton.isVisible());

    click (panel.closeFilterButton);
    EXPECT_FALSE (panel.filterPanel.isVisible());
    EXPECT_TRUE (panel.colourFilterButton.isVisible());
    EXPECT_FALSE (panel.closeFilterButton.isVisible());
    panel.resized();
    EXPECT_FALSE (panel.closeFilterButton.isVisible());
}

TEST (PresetBrowserShell, everyIconOfTheTopBarShowsThePointingHand)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    juce::Component* icons[] = { &panel.search.getSearchIcon(), &panel.search.getClearButton(), &panel.importButton,
                                 &panel.createPackButton, &panel.shopButton, &panel.previousButton, &panel.nextButton,
                                 &panel.deleteButton, &panel.saveButton, &panel.randomButton, &panel.closeFilterButton,
                                 &panel.colourFilterButton };
    // A component left at JUCE's default reports the parent cursor here, not the hand, so
    // inheriting the hand from the panel would not be enough.
    for (auto* icon : icons)
        EXPECT_EQ (icon->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor)) << icon->getName();
}

TEST (PresetBrowserShell, theShopIconOpensOurShopThroughTheLinkOpener)
{
    LinkRecorder links;
    BrowserFixture fixture;
    click (fixture.panel().shopButton);
    EXPECT_EQ (links.urls, juce::StringArray ({ Impl::shopAddress }));
}

// Hands updateFloatingTooltip the component that would be under the pointer, so no real mouse is
// needed. The steps share one tooltip and some build on the one before, so their order matters.
TEST (PresetBrowserShell, tooltipsDescribeTheControlDirectlyUnderThePointer)
{
    BrowserFixture fixture;
    auto& browser = *fixture.browser;
    auto& tooltip = browser.getFloatingTooltip();
    auto& panel = fixture.panel();

    // Previous button at (674, 22, 17, 17) in the panel: (834, 112) in the shell; the tooltip is
    // centred 18 below it.
    browser.updateFloatingTooltip (&panel.previousButton);
    EXPECT_TRUE (tooltip.isVisible());
    EXPECT_EQ (tooltip.getText(), "Go to previous preset");
    EXPECT_EQ (tooltip.getY(), 112 + 17 + 18);
    // The tooltip is wider than the button, so the division is negative and truncates toward zero:
    // at a width of 220, (17 - 220) / 2 is -101 and x is 733.
    EXPECT_EQ (tooltip.getX(), 834 + (17 - tooltip.getWidth()) / 2);
    EXPECT_EQ (tooltip.getHeight(), 40);

    // Shop at (145, 846, 20, 20): (305, 936) in the shell; the tooltip goes 15 above.
    browser.updateFloatingTooltip (&panel.shopButton);
    EXPECT_EQ (tooltip.getText(), "Shop expansion packs");
    EXPECT_EQ (tooltip.getBottom(), 936 - 15);
    EXPECT_EQ (tooltip.getX(), 305 + (20 - tooltip.getWidth()) / 2);

    auto& row = fixture.presetRow ("Alpha");
    browser.updateFloatingTooltip (&row);
    EXPECT_FALSE (tooltip.isVisible()) << "a row's name has no tooltip";
    // Hiding clears the text as well, so the next checks cannot pass on a leftover.
    EXPECT_TRUE (tooltip.getText().isEmpty());

    auto& dot = *row.getColourButton();
    browser.updateFloatingTooltip (&dot);
    EXPECT_EQ (tooltip.getText(), "Tag preset");
    const auto dotInShell = browser.getLocalArea (&row, dot.getBounds());
    EXPECT_EQ (tooltip.getPosition(), dotInShell.getPosition() + juce::Point<int> (80, -15));

    // The pointer over the tooltip itself keeps what it describes.
    browser.updateFloatingTooltip (&tooltip);
    EXPECT_EQ (tooltip.getText(), "Tag preset");

    juce::Component elsewhere;
    elsewhere.setComponentID ("presetSaveB");
    browser.updateFloatingTooltip (&elsewhere);
    EXPECT_FALSE (tooltip.isVisible()) << "outside the browser nothing is described";
    browser.updateFloatingTooltip (nullptr);
    EXPECT_FALSE (tooltip.isVisible());

    // Hiding the browser hides the tooltip and stops the poll.
    browser.updateFloatingTooltip (&panel.saveButton);
    EXPECT_TRUE (tooltip.isVisible());
    browser.setVisible (false);
    EXPECT_FALSE (tooltip.isVisible());
    EXPECT_TRUE (tooltip.getText().isEmpty());
}

TEST (PresetBrowserShell, everyDescribedControlHasItsTooltipText)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    auto& card = fixture.packCard ("User");

    struct Case
    {
        juce::Component* control;
        const char* text;
        int width;
    };
    const Case cases[] = {
        { &panel.shopButton, "Shop expansion packs", 200 }, { &panel.previousButton, "Go to previous preset", 220 },
        { &panel.nextButton, "Go to next preset", 180 },     { &panel.colourFilterButton, "Sort by tag", 120 },
        { &panel.randomButton, "Load random preset", 200 },  { &panel.saveButton, "Save preset", 130 },
        { &panel.deleteButton, "Delete preset", 130 },       { &panel.importButton, "Import preset pack", 180 },
        { &panel.createPackButton, "Create preset pack", 180 }, { &card.getEditButton(), "Edit pack", 100 },
        { &card, "Go to pack", 100 },                        { &card.getEyeButton(), "Show/Hide", 100 },
        { fixture.presetRow ("Alpha").getColourButton(), "Tag preset", 100 },
    };
    auto& tooltip = fixture.browser->getFloatingTooltip();
    for (const auto& c : cases)
    {
        fixture.browser->updateFloatingTooltip (c.control);
        EXPECT_EQ (tooltip.getText(), c.text);
        EXPECT_EQ (tooltip.getHeight(), 40) << c.text;

        // The table's width, unless the text with the padding the others keep would not fit in it:
        // then just wide enough for that.
        const auto needed = ui::getPresetFont (tooltip.textScale * 38.0f).getStringWidthFloat (c.text) + 2.0f * ui::FloatingTooltip::textPadding;
        if (needed <= (float) c.width)
        {
            EXPECT_EQ (tooltip.getWidth(), c.width) << c.text;
        }
        else
        {
            // Together these leave one whole width: if 107.3 is needed, 108 passes while 107 and
            // 109 fail.
            EXPECT_GE ((float) tooltip.getWidth(), needed) << c.text;
            EXPECT_LT ((float) tooltip.getWidth(), needed + 1.0f) << c.text;
        }

        // Drawn, the text keeps clear of the outline on both sides: a blank column at least between them.
        const auto ink = inkColumns (paintTooltip (tooltip));
        // With no ink the range is empty and the end check below would pass for nothing, so this
        // stops first.
        ASSERT_FALSE (ink.isEmpty()) << c.text;
        EXPECT_GT (ink.getStart(), outlineColumns) << c.text;
        // The range's end is exclusive: at a width of 100 it may be 97 at most, so the last ink is
        // in column 96 and column 97 stays blank before the outline at 98 and 99.
        EXPECT_LT (ink.getEnd(), tooltip.getWidth() - outlineColumns) << c.text;
    }
}

TEST (PresetBrowserShell, iconsAreOurOwnWhiteAndBlackDrawings)
{
    // The buttons recolour exactly white and black; any other colour would stay as drawn.
    for (const auto& icon : ui::assets::allIcons())
    {
        SCOPED_TRACE (icon.name);
        const auto text = juce::String::fromUTF8 (icon.data, icon.size);
        auto xml = juce::parseXML (text);
        ASSERT_NE (xml, nullptr);
        EXPECT_TRUE (xml->hasTagName ("svg"));
        // The colour check reads only fill and stroke attributes, so a colour in a style would
        // escape it.
        EXPECT_FALSE (text.contains ("style=") || text.contains ("<filter") || text.contains ("<mask") || text.contains ("<text"));

        // Upper case makes #ffffff and #FFFFFF equal; a name such as white or a short #fff would
        // still fail.
        juce::StringArray colours;
        for (auto* element : xml->getChildIterator())
            for (const auto* attribute : { "fill", "stroke" })
                if (const auto value = element->getStringAttribute (attribute); value.isNotEmpty() && value != "none")
                    colours.addIfNotAlreadyThere (value.toUpperCase());
        for (const auto& colour : colours)
            EXPECT_TRUE (colour == "#FFFFFF" || colour == "#000000") << colour;

        // Well-formed XML need not draw anything, so the same bytes also go through the loader and
        // must give non-empty bounds.
        const auto drawing = ui::loadDrawable (icon.data, icon.size);
        ASSERT_NE (drawing, nullptr);
        EXPECT_FALSE (drawing->getDrawableBounds().isEmpty());
    }

    const auto picture = ui::PackPictures::defaultPicture();
    ASSERT_TRUE (picture.isValid());
    EXPECT_EQ (picture.getWidth(), 512);
    EXPECT_EQ (picture.getPixelAt (256, 256).getAlpha(), 255);
    EXPECT_EQ (picture.getPixelAt (2, 2).getAlpha(), 255) << "the picture fills its corners";
}
