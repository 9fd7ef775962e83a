/*
 * Checks where a click on the bypass popup opens the download link and where it dismisses the
 * popup, and what the popup paints. The link band is tested first as a pure function of point,
 * size and scale, then through real mouse events with the link opener replaced by a recorder. The
 * painting test counts sufficiently opaque pixels in fixed areas of a 1000 x 681 picture.
 */
#include "gui/shell/BypassPopup.h"
#include "gui/toolkit/WebLinks.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/LinkOpener.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::EditorHarness;

TEST (BypassPopup, theVersionLineIsALinkBandAndEveryOtherClickDismisses)
{
    // The band is half open: at height 681 it takes y from 615 up to but not including 647, and x
    // from -8 up to but not including 1008.
    const struct
    {
        float x, y, scale;
        bool link;
    } cases[] = {
        { 500, 640, 1.0f, true },
        { 500, 600, 1.0f, false },
        { 500, 615, 1.0f, true },   // h - 66
        { 500, 647, 1.0f, false },  // h - 34
        { -8, 640, 1.0f, true },    // the band reaches 8 units beyond the sides
        { 1008, 640, 1.0f, false },
        { 750, 960, 1.5f, true },   // the same place at UI scale 1.5 in a 1500 x 1021 popup
        { 750, 900, 1.5f, false },
    };

    for (const auto& c : cases)
    {
        // The larger height is written out because 681 * 1.5 is 1021.5, which lround would turn
        // into 1022.
        const auto w = (int) std::lround (1000 * c.scale), hgt = c.scale == 1.0f ? 681 : 1021;
        EXPECT_EQ (BypassPopup::isOnDownloadLink ({ c.x, c.y }, w, hgt, c.scale), c.link) << c.x << ", " << c.y << " at " << c.scale;
    }

    EditorHarness h;
    BypassPopup popup (h.context);
    popup.setBounds (0, 0, 1000, 681);
    int dismissals = 0;
    popup.onDismissClick = [&] { ++dismissals; };
    juce::StringArray links;
    // Must be in place before the first click: while it lives, an opened link lands in the list.
    const LinkOpener::ScopedReplacement recorder ([&links] (const juce::URL& url) { links.add (url.toString (false)); });

    popup.mouseDown (vandrelith::test::mouseEventOn (popup, { 500, 640 }));
    EXPECT_EQ (links, juce::StringArray ({ WebLinks::downloads }));
    EXPECT_EQ (dismissals, 0);

    popup.mouseDown (vandrelith::test::mouseEventOn (popup, { 500, 600 }));
    EXPECT_EQ (dismissals, 1);
    EXPECT_EQ (popup.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
}

TEST (BypassPopup, drawsTheMarkTitleRulesHintAndVersionOnNoBackgroundOfItsOwn)
{
    EditorHarness h;
    BypassPopup popup (h.context);
    popup.setBounds (0, 0, 1000, 681);
    const auto image = vandrelith::test::paintToImage (popup);

    EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0) << "no background";
    const auto opaque = [&] (juce::Rectangle<int> area)
    { return vandrelith::test::countPixels (image, [] (juce::Colour c) { return c.getAlpha() > 60; }, area); };

    EXPECT_GT (opaque ({ 426, 286, 148, 18 }), 30) << "maker mark";
    EXPECT_GT (opaque ({ 300, 316, 400, 50 }), 300) << "title";
    EXPECT_GT (opaque ({ 140, 339, 160, 3 }), 150) << "left rule";
    EXPECT_GT (opaque ({ 700, 339, 160, 3 }), 150) << "right rule";
    // The centre is x 500, so the left rule ends at 300 and the right one begins at 700.
    EXPECT_EQ (opaque ({ 300, 339, 20, 3 }), 0) << "the rules stop 200 units from the centre";
    EXPECT_GT (opaque ({ 380, 370, 260, 22 }), 30) << "hint row";
    EXPECT_GT (opaque ({ 400, 621, 200, 20 }), 10) << "version";

    // The hint row (icon, gap, text) is centred as a whole.
    const auto row = vandrelith::test::boundsOfOpaquePixels (image.getClippedImage ({ 0, 368, 1000, 26 }), 60);
    EXPECT_NEAR ((float) row.getCentreX(), 500.0f, 4.0f);
    EXPECT_GT (row.getWidth(), 200);

    // Without the logo drawing, the maker's name in text stands in its place.
    popup.makerLogo.reset();
    // The popup has to be painted again, as the first image still shows the logo.
    const auto text = vandrelith::test::paintToImage (popup);
    EXPECT_GT (vandrelith::test::countPixels (text, [] (juce::Colour c) { return c.getAlpha() > 60; }, { 300, 288, 400, 24 }), 30);
}
