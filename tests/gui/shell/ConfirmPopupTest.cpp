/*
 * Checks how the confirm dialog splits its message, lays out its card and draws its buttons. The
 * layout test reads computeLayout() directly at two scales, first with two buttons and then with
 * one. The drawing test repaints the dialog after each change of state and counts pixels near the
 * button colours, so it depends on those colours as well as on the layout.
 */
#include "gui/shell/ConfirmPopup.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

TEST (ConfirmPopup, aBlankLineSplitsTitleFromBodyOnlyForTheOneButtonDialog)
{
    // The split is at the blank line, and both halves are then trimmed. Without a blank line the
    // title is empty and the body is the message untouched, trailing space included.
    const struct
    {
        const char* message;
        const char* title;
        const char* body;
    } cases[] = {
        { "Polyphonic Signal Detected\n\nUse MIDI mode.", "Polyphonic Signal Detected", "Use MIDI mode." },
        { "  Title  \n\n  Body text \n", "Title", "Body text" },
        { "No blank line\nhere ", "", "No blank line\nhere " },
        { "\n\nOnly a body", "", "Only a body" },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (ConfirmPopup::confirmTitle (c.message), c.title) << c.message;
        EXPECT_EQ (ConfirmPopup::confirmBody (c.message), c.body) << c.message;
    }
}

TEST (ConfirmPopup, theCardIsCentredWithItsIconTextAndButtonsInOrder)
{
    for (const auto scale : { 1.0f, 1.5f })
    {
        SCOPED_TRACE (scale);
        EditorHarness h (scale);
        ConfirmPopup dialog (h.context);
        dialog.setBounds (0, 0, (int) (1000 * scale), (int) (681 * scale));
        const auto s = scale;
        // Halved as floats, because the height at scale 1.5 is cut to 1021 and its centre lies at
        // 510.5.
        const auto cx = (float) dialog.getWidth() / 2.0f, cy = (float) dialog.getHeight() / 2.0f;

        // Two buttons: the whole message is the body, even with a blank line in it.
        dialog.message = "Warning: Zero Latency mode disables automatic pitch tracking.\n\nSecond paragraph.";
        auto two = dialog.computeLayout();
        EXPECT_FLOAT_EQ (two.card.getWidth(), 520.0f * s);
        EXPECT_FLOAT_EQ (two.card.getCentreX(), cx);
        EXPECT_NEAR (two.card.getCentreY(), cy, 0.01f);
        EXPECT_FLOAT_EQ (two.icon.getX(), cx - 33.0f * s);
        EXPECT_FLOAT_EQ (two.icon.getY(), two.card.getY() + 22.0f * s);
        EXPECT_FLOAT_EQ (two.title.getHeight(), 0.0f);
        EXPECT_FLOAT_EQ (two.body.getX(), two.card.getX() + 22.0f * s);
        // The card's 520 units less 22 on both sides leave 476 for the text.
        EXPECT_FLOAT_EQ (two.body.getWidth(), 476.0f * s);
        EXPECT_FLOAT_EQ (two.body.getY(), two.icon.getBottom() + 18.0f * s);
        // The blank line between the paragraphs takes a line of its own, so the body must be
        // higher than two lines.
        EXPECT_GT (two.body.getHeight(), 2.0f * 15.5f * s) << "three lines";
        // The fixed parts add up to 183 units at scale 1; only the body's height varies with the
        // text.
        EXPECT_NEAR (two.card.getHeight(), (22 + 59 + 18 + 22 + 40 + 22) * s + two.body.getHeight(), 0.01f);
        EXPECT_FLOAT_EQ (two.cancelButton.getHeight(), 30.0f * s);
        EXPECT_NEAR (two.confirmButton.getX() - two.cancelButton.getRight(), 28.0f * s, 0.01f);
        EXPECT_NEAR ((two.cancelButton.getX() + two.confirmButton.getRight()) / 2.0f, cx, 0.01f);
        // A 30-unit button centred in the 40-unit row has 5 units below it, and with the 22 of the
        // card's margin its top is 57 above the card's bottom.
        EXPECT_NEAR (two.confirmButton.getY(), two.card.getBottom() - 57.0f * s, 0.01f);
        EXPECT_GT (two.cancelButton.getWidth(), 56.0f * s);

        // One button: a title, 7 units, then the body; the confirm button alone in the middle.
        dialog.singleButton = true;
        dialog.confirmLabel = "Proceed";
        dialog.message = "Polyphonic Signal Detected\n\nPolyphonic input may make pitch tracking unstable.";
        auto one = dialog.computeLayout();
        EXPECT_GT (one.title.getHeight(), 0.0f);
        EXPECT_FLOAT_EQ (one.title.getY(), one.icon.getBottom() + 18.0f * s);
        EXPECT_NEAR (one.body.getY(), one.title.getBottom() + 7.0f * s, 0.01f);
        EXPECT_NEAR (one.confirmButton.getCentreX(), cx, 0.01f);
    }
}

TEST (ConfirmPopup, theOneButtonDialogDrawsOnlyTheConfirmButtonAndHoverBrightensIt)
{
    EditorHarness h;
    ConfirmPopup dialog (h.context);
    dialog.setBounds (0, 0, 1000, 681);
    dialog.message = "Question?";

    // Paints anew on each call, so the count reflects the dialog's state at that moment.
    const auto cancelGrey = [&] { return vandrelith::test::countPixelsNear (vandrelith::test::paintToImage (dialog), juce::Colour (0xFF4C5261), 4); };
    EXPECT_GT (cancelGrey(), 40);

    dialog.singleButton = true;
    EXPECT_LT (cancelGrey(), 5) << "no cancel button in the one-button dialog";

    // Hover over the confirm button brightens it.
    const auto confirm = dialog.computeLayout().confirmButton;
    const auto brightened = [&]
    { return vandrelith::test::countPixelsNear (vandrelith::test::paintToImage (dialog), juce::Colour (0xFFA4E2ED).brighter (0.25f), 3); };
    EXPECT_EQ (brightened(), 0);
    dialog.mouseMove (vandrelith::test::mouseEventOn (dialog, confirm.getCentre()));
    // The confirm button keeps index 1 even when it is the only one; -1 means no button is
    // hovered.
    EXPECT_EQ (dialog.hoveredButton, 1);
    EXPECT_GT (brightened(), 20);

    dialog.mouseMove (vandrelith::test::mouseEventOn (dialog, { 5, 5 }));
    EXPECT_EQ (dialog.hoveredButton, -1);
}
