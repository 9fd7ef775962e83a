/*
 * Covers the rows of the settings panel: a choice row, a millisecond chip, a hue strip, a button
 * row and a link. Each test builds its rows on a local LookAndFeel, sizes them by hand and then
 * compares bounds, painted pixels or callback counts. Mouse events go directly to the component
 * concerned, without a window. A recurring theme is who gets notified: picks made by the user are
 * reported, while changes made by the owner are reported only where the call asks for it. The link
 * test also needs the message queue to be run, since a triggered click arrives later.
 */
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/ActionButtonRow.h"
#include "gui/toolkit/HueTransform.h"
#include "gui/toolkit/LinkOpener.h"
#include "gui/toolkit/LinkRow.h"
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/MultiButtonRow.h"
#include "gui/toolkit/SignatureHueRow.h"
#include "gui/toolkit/SliderChipRow.h"
#include "gui/toolkit/UiClock.h"
#include "gui/toolkit/WebLinks.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using namespace vandrelith::test;

TEST (SettingsRows, theLabelColumnIsFixedAndTheControlSitsAtTheRightEdge)
{
    // The pills are 100 by 18 units, right-aligned and centred vertically: at scale 1.5 that is
    // 150 by 27, so x = 400 - 150 = 250 and y = (36 - 27) / 2, cut to 4. The pills may reach into
    // the label column, as in the first case, where they start at 100 although the label ends at
    // 134. The chip gives way instead: 200 - 134 = 66.
    struct Case { float scale; int width, height; juce::Rectangle<int> grid, chip; };
    const Case cases[] = {
        { 1.0f, 200, 24, { 100, 3, 100, 18 }, { 134, 4, 66, 15 } },   // the chip shrinks to the 66 pixels right of the label
        { 1.0f, 300, 24, { 200, 3, 100, 18 }, { 200, 4, 100, 15 } },
        { 1.5f, 400, 36, { 250, 4, 150, 27 }, { 250, 7, 150, 22 } },
    };

    for (const auto& c : cases)
    {
        LookAndFeel lnf;
        // The scale is set before the rows are built and sized, so their first layout already uses
        // it.
        lnf.setUiScale (c.scale);

        MultiButtonRow choices ("Theme", { "Dark", "Light" }, lnf);
        choices.setSize (c.width, c.height);
        EXPECT_EQ (choices.getLabelColumnWidth(), juce::roundToInt (134.24501f * c.scale));
        EXPECT_EQ (choices.grid->getBounds(), c.grid) << c.width;

        SliderChipRow chip ("Speed", lnf);
        chip.setSize (c.width, c.height);
        EXPECT_EQ (chip.slider.getBounds(), c.chip) << c.width;
    }

    // Narrower than the pills: they keep their width and stay inside the row, at its right edge.
    LookAndFeel lnf;
    MultiButtonRow narrow ("Theme", { "Dark", "Light" }, lnf);
    // 174 - 100 = 74, well inside the label column of 134.
    narrow.setSize (174, 24);
    EXPECT_EQ (narrow.grid->getBounds(), juce::Rectangle<int> (74, 3, 100, 18));
}

TEST (SettingsRows, aChoiceRowReportsPicksAndRelabelsWithoutLosingTheSelection)
{
    LookAndFeel lnf;
    MultiButtonRow row ("Theme", { "Dark", "Light" }, lnf);
    row.setSize (300, 24);

    juce::Array<int> picked;
    row.onSelectionChanged = [&picked] (int index) { picked.add (index); };
    // Cell bounds are in the grid's own coordinates, so the event is sent to the grid and not to
    // the row.
    row.grid->mouseDown (mouseEventOn (*row.grid, row.grid->getCellBounds (1).getCentre()));
    EXPECT_EQ (picked, juce::Array<int> ({ 1 }));
    EXPECT_EQ (row.selectedIndex, 1);

    row.setButtonLabel (0, "Night");
    // Index 5 is out of range for two options and must be ignored, without adding an entry.
    row.setButtonLabel (5, "Nowhere");
    EXPECT_EQ (row.grid->options, juce::StringArray ({ "Night", "Light" }));
    // Relabelling must keep the pick made above.
    EXPECT_EQ (row.grid->selectedIndex, 1);

    row.select (0);
    EXPECT_EQ (row.grid->selectedIndex, 0);
    EXPECT_EQ (picked.size(), 1) << "the owner's own moves are not reported back";

    row.setEnabled (false);
    EXPECT_FALSE (row.grid->isEnabled());
}

TEST (SettingsRows, theChipReadsMillisecondsFillsUpToItsValueAndDimsAtZero)
{
    LookAndFeel lnf;
    SliderChipRow row ("Speed", lnf);
    row.slider.setRange (0.0, 100.0);
    row.setSize (300, 24);
    EXPECT_EQ (SliderChipRow::chipText (0.0), "0 ms");
    EXPECT_EQ (SliderChipRow::chipText (12.6), "13 ms");

    const auto fill = row.chipLookAndFeel.fillColour;
    // Counts pixels close to the fill colour and not exactly equal to it, which leaves room for
    // blending at edges. The chip is painted again on each call, so the count reflects the current
    // value.
    const auto countFill = [&] (juce::Rectangle<int> area)
    {
        return countPixels (paintToImage (row.slider), [&] (juce::Colour c) { return channelDistance (c, fill) < 12; }, area);
    };

    // In a row of 300 the chip is 100 pixels wide, so these 20 pixels are well clear of the fill
    // at a value of 10.
    const auto topEdge = juce::Rectangle<int> (60, 0, 20, 1); // outline only, right of a small fill
    const auto leftInside = juce::Rectangle<int> (3, 5, 12, 5);
    row.slider.setValue (0.0);
    EXPECT_EQ (countFill (leftInside), 0) << "no fill at 0";
    const auto outlineAtZero = averageColour (paintToImage (row.slider), topEdge);

    row.slider.setValue (10.0);
    const auto outlineAbove = averageColour (paintToImage (row.slider), topEdge);
    // At 10 of 100 the fill covers roughly the first tenth of the chip, which overlaps the sampled
    // area from x = 3 to 15.
    EXPECT_GT (countFill (leftInside), 0);
    EXPECT_GT (outlineAbove.getAlpha(), outlineAtZero.getAlpha()) << "the outline is dimmed at 0";

    row.slider.setValue (100.0);
    const auto w = row.slider.getWidth(), h = row.slider.getHeight();
    // Sampled at mid height and a few pixels in from the edge, away from the rounded corners that
    // the next check looks at.
    EXPECT_GT (countFill ({ w - 8, h / 2 - 1, 4, 2 }), 0) << "the fill reaches the right end";
    EXPECT_EQ (countFill ({ w - 1, 0, 1, 2 }), 0) << "with the right corners rounded";
}

TEST (SettingsRows, theHueStripPicksHuesFromZeroToNinetyNineHundredthsAndTheKnobStaysOnIt)
{
    LookAndFeel lnf;
    SignatureHueRow row ("Signature", lnf);
    row.setSize (300, 24);
    EXPECT_EQ (row.stripBounds, juce::Rectangle<int> (185, 7, 115, 9));

    juce::StringArray notified;
    row.onHexChanged = [&notified] (const juce::String& hex) { notified.add (hex); };
    const juce::Colour base (HueTransform::defaultSignatureArgb);

    // The strip covers x = 185 to 300. Positions outside it are clamped, so 0 gives the same hue
    // as 185, and 400 the same as the last pixel, 299. The top is 0.99 because a hue of 1.0 would
    // be the same red as 0.0.
    struct Case { int x; float hue; };
    for (const auto& c : { Case { 0, 0.0f }, Case { 185, 0.0f }, Case { 299, 0.99f }, Case { 400, 0.99f } })
    {
        row.setHueFromPosition (c.x, juce::sendNotificationSync);
        const juce::Colour picked (HueTransform::parseHexToArgb (row.hex));
        EXPECT_EQ (row.hex, HueTransform::argbToHexString (base.withHue (c.hue).getARGB())) << c.x;
        // The picked colour has been through a hex string with 8 bits per channel, so saturation
        // and brightness are compared with a tolerance.
        EXPECT_NEAR (picked.getSaturation(), base.getSaturation(), 0.01f) << c.x;
        EXPECT_NEAR (picked.getBrightness(), base.getBrightness(), 0.01f) << c.x;

        const auto knob = row.getKnobCentre();
        EXPECT_GE (knob.x, (float) row.stripBounds.getX()) << c.x;
        EXPECT_LE (knob.x, (float) row.stripBounds.getRight()) << c.x;
    }
    // One call per pick, even though the second and fourth picks produce the same hex as the one
    // before them.
    EXPECT_EQ (notified.size(), 4);

    // A double-click anywhere in the row: back to the default, notified once.
    notified.clear();
    // x = 20 is over the label, far left of the strip.
    row.mouseDoubleClick (mouseEventOn (row, { 20.0f, 12.0f }));
    EXPECT_EQ (notified, juce::StringArray ({ "#B3E0EC" }));
    EXPECT_EQ (row.hex, "#B3E0EC");
}

TEST (SettingsRows, setHexNormalisesAndNotifiesOnlyWhenAskedAndNotSuppressed)
{
    LookAndFeel lnf;
    SignatureHueRow row ("Signature", lnf);
    int notifications = 0;
    row.onHexChanged = [&notifications] (const juce::String&) { ++notifications; };

    // The cases share one row, so their order counts: the third is "unchanged" only because the
    // second left #FFA0B1 behind. Spaces, lower case and a missing # are normalised, and text that
    // is no colour falls back to the default. Suppression silences the callback but still stores
    // the new hex.
    struct Case { const char* text; juce::NotificationType notification; bool suppressed; const char* hex; int notifications; };
    const Case cases[] = {
        { "#B3E0EC", juce::dontSendNotification, false, "#B3E0EC", 0 },
        { " ffa0b1 ", juce::dontSendNotification, false, "#FFA0B1", 0 },
        { "#FFA0B1", juce::sendNotificationSync, false, "#FFA0B1", 1 },   // unchanged, but asked for
        { "not a colour", juce::sendNotificationSync, false, "#B3E0EC", 1 },
        { "#123456", juce::sendNotificationSync, true, "#123456", 0 },
    };

    for (const auto& c : cases)
    {
        notifications = 0;
        row.suppressNotify = c.suppressed;
        row.setHex (c.text, c.notification);
        EXPECT_EQ (row.hex, juce::String (c.hex)) << c.text;
        EXPECT_EQ (notifications, c.notifications) << c.text;
    }
}

TEST (SettingsRows, aButtonRowIsOnePillOrAPairMeetingInTheMiddle)
{
    LookAndFeel lnf;
    ActionButtonRow row (lnf);
    row.setSize (200, 20);
    EXPECT_FALSE (row.secondaryButton.isVisible());
    EXPECT_EQ (row.primaryButton.getBounds(), juce::Rectangle<int> (0, 0, 200, 20));
    EXPECT_EQ (row.primaryButton.segmentPosition, OutlinePillButton::alone);

    row.setHasSecondary (true);
    EXPECT_TRUE (row.secondaryButton.isVisible());
    // The pair shares the width with a gap of 4: (200 - 4) / 2 = 98, so the primary starts at 98 +
    // 4 = 102. The secondary takes the left side. The test does not resize the row, so
    // setHasSecondary() has to lay it out again itself.
    EXPECT_EQ (row.secondaryButton.getBounds(), juce::Rectangle<int> (0, 0, 98, 20));
    EXPECT_EQ (row.primaryButton.getBounds(), juce::Rectangle<int> (102, 0, 98, 20));
    EXPECT_EQ (row.secondaryButton.segmentPosition, OutlinePillButton::leftOfPair);
    EXPECT_EQ (row.primaryButton.segmentPosition, OutlinePillButton::rightOfPair);
}

TEST (SettingsRows, aLinkOpensItsAddressThroughTheLinkOpenerAndAMalformedOneDoesNothing)
{
    juce::StringArray opened;
    // Declared after `opened`, so it is gone before the list that its callback writes to.
    const LinkOpener::ScopedReplacement recorder ([&opened] (const juce::URL& url) { opened.add (url.toString (false)); });

    LookAndFeel lnf;
    LinkRow link ("Manual", lnf);
    link.setSize (200, 18);
    link.triggerClick();
    // triggerClick() only posts the click. Without running the queue here, this first click could
    // be handled after the address is set below and would then be recorded.
    ManualUiClock::dispatchPendingMessages();

    link.url = juce::URL (WebLinks::manual);
    link.triggerClick();
    ManualUiClock::dispatchPendingMessages();

    // Exactly one entry: the first click, made while the link had no address, must leave no trace.
    EXPECT_EQ (opened, juce::StringArray ({ WebLinks::manual }));
}
