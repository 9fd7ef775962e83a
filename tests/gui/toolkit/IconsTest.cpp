/*
 * Loads embedded SVG artwork, recolours it and renders it, then checks the XML walks that do the
 * recolouring and the caches that keep finished drawables. The first test turns every listed
 * resource red and inspects the painted pixels. The next ones run the walks on small hand-written
 * documents, where attributes can be compared directly. The cache tests count entries while
 * ScopedCacheLifetime objects come and go, because the process-wide caches live as long as at
 * least one of those exists.
 */
#include "gui/toolkit/IconData.h"
#include "gui/toolkit/Icons.h"
#include "gui/toolkit/ImageData.h"

#include <gtest/gtest.h>

#include <functional>

using vandrelith::Icons;
namespace IconData = vandrelith::IconData;
namespace ImageData = vandrelith::ImageData;

namespace
{
// Green and blue are both zero here, so paintAndInspect can find a leftover tint, such as white or
// teal, from those two channels alone.
const juce::Colour probeRed { 0xFFFF0000 };

std::unique_ptr<juce::XmlElement> xml (const char* text)
{
    auto element = juce::XmlDocument::parse (text);
    EXPECT_NE (element, nullptr);
    return element;
}

struct Coverage
{
    int painted = 0;    // pixels with any coverage
    int offColour = 0;  // of those, pixels with any green or blue
};

// Paints the drawable fitted into a square (or the chart's proportions) and looks at every pixel.
Coverage paintAndInspect (const juce::Drawable& drawable, int width, int height)
{
    // The final argument clears the image to transparent, so a pixel with alpha above zero was
    // painted by the drawable.
    juce::Image image (juce::Image::ARGB, width, height, true);
    {
        // The context is destroyed at the end of this block, before the pixels are read, since a
        // renderer may hold back work until then.
        juce::Graphics g (image);
        drawable.drawWithin (g, image.getBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
    }

    Coverage coverage;
    const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (const auto colour = pixels.getPixelColour (x, y); colour.getAlpha() > 0)
            {
                // Soft edges count as painted too. A half-covered red pixel loses alpha, while its
                // green and blue stay 0, so antialiasing does not raise offColour.
                ++coverage.painted;
                coverage.offColour += (colour.getGreen() > 0 || colour.getBlue() > 0) ? 1 : 0;
            }

    return coverage;
}

struct Resource
{
    const char* name;
    const char* data;
    int size;
    // Builds the drawable in the given colour. Entries differ here because some artwork goes
    // through its own factory instead of the plain Icons::load.
    std::function<std::unique_ptr<juce::Drawable> (juce::Colour)> recolour;
};

// Binds one resource to Icons::load and leaves the colour open. The lambda copies the pointer and
// not the bytes, so the data must outlive the returned function.
std::function<std::unique_ptr<juce::Drawable> (juce::Colour)> wholesale (const char* data, int size)
{
    return [data, size] (juce::Colour colour) { return Icons::load (data, size, colour); };
}

// Recolours the logo by its four known hex values instead of wholesale. A shape in some fifth
// colour would keep it, and the pixel check would then count it if it holds green or blue.
std::unique_ptr<juce::Drawable> productLogo (const char* data, int size, juce::Colour colour)
{
    auto svg = juce::XmlDocument::parse (juce::String::fromUTF8 (data, size));

    // Text that does not parse gives an empty pointer, which the caller's ASSERT_NE reports, and
    // the walks below never dereference null.
    if (svg == nullptr)
        return {};

    for (auto* stop : { "2C65A5", "A4E2ED", "84B1C5", "4D77D2" })
        Icons::replaceAccentHex (*svg, stop, colour);

    return juce::Drawable::createFromSVG (*svg);
}

// Fills the first three fields of a Resource from one identifier: zoom_svg becomes "zoom_svg",
// IconData::zoom_svg, IconData::zoom_svgSize. The data and its size must therefore keep to this
// naming pair.
#define VANDRELITH_ICON(name) #name, IconData::name, IconData::name##Size
#define VANDRELITH_WHOLESALE(name) { VANDRELITH_ICON (name), wholesale (IconData::name, IconData::name##Size) }

class IconsTest : public ::testing::Test
{
protected:
    Icons::ScopedCacheLifetime caches; // the process-wide caches are emptied when the test ends
};

TEST_F (IconsTest, everyIconLogoAndChartParsesAndTakesTheRequestedColourEverywhere)
{
    // Braces with VANDRELITH_ICON mark the entries that bring their own recolour function. The two
    // charts are written out in full because they live in ImageData, while the macros name
    // IconData.
    const Resource resources[] = {
        VANDRELITH_WHOLESALE (arrow_left_svg),
        VANDRELITH_WHOLESALE (arrow_right_svg),
        VANDRELITH_WHOLESALE (arrow_rounded_svg),
        { VANDRELITH_ICON (zorvaudio_svg), Icons::zorvAudioLogo },
        VANDRELITH_WHOLESALE (close_svg),
        VANDRELITH_WHOLESALE (gear_svg),
        VANDRELITH_WHOLESALE (gear_ring_svg),
        VANDRELITH_WHOLESALE (info_svg),
        VANDRELITH_WHOLESALE (keyboard_svg),
        VANDRELITH_WHOLESALE (menu_svg),
        { VANDRELITH_ICON (pitch_detect_svg), Icons::pitchDetectDrawable },
        VANDRELITH_WHOLESALE (power_bypass_svg),
        VANDRELITH_WHOLESALE (redo_svg),
        VANDRELITH_WHOLESALE (save_svg),
        { VANDRELITH_ICON (solo_button_svg), Icons::soloButtonDrawable },
        { VANDRELITH_ICON (vandrelith_svg), [] (juce::Colour c) { return productLogo (IconData::vandrelith_svg, IconData::vandrelith_svgSize, c); } },
        { VANDRELITH_ICON (vandrelith_lighttheme_svg), [] (juce::Colour c) { return productLogo (IconData::vandrelith_lighttheme_svg, IconData::vandrelith_lighttheme_svgSize, c); } },
        VANDRELITH_WHOLESALE (undo_svg),
        VANDRELITH_WHOLESALE (warning_svg),
        VANDRELITH_WHOLESALE (zoom_svg),
        VANDRELITH_WHOLESALE (zoom_minus_svg),
        { "signalflowdark_svg", ImageData::signalflowdark_svg, ImageData::signalflowdark_svgSize, wholesale (ImageData::signalflowdark_svg, ImageData::signalflowdark_svgSize) },
        { "signalflowlight_svg", ImageData::signalflowlight_svg, ImageData::signalflowlight_svgSize, wholesale (ImageData::signalflowlight_svg, ImageData::signalflowlight_svgSize) },
    };

    for (const auto& resource : resources)
    {
        // Adds the resource's name to any failure below. The ASSERT lines leave the whole test, so
        // resources after a failing one are not looked at in that run.
        SCOPED_TRACE (resource.name);
        ASSERT_GT (resource.size, 0);

        const auto text = juce::String::fromUTF8 (resource.data, resource.size);
        const auto svg = juce::XmlDocument::parse (text);
        ASSERT_NE (svg, nullptr);
        EXPECT_TRUE (svg->hasTagName ("svg"));
        // Recolouring is done on attributes such as fill, stroke and stop-color. Colours inside a
        // style, or the pixels of an embedded image, would not be found there, so artwork must not
        // use these constructs.
        EXPECT_FALSE (text.contains ("<text") || text.contains ("<style") || text.contains ("style=")
                      || text.contains ("<filter") || text.contains ("<mask") || text.contains ("<image"));

        const auto drawable = resource.recolour (probeRed);
        ASSERT_NE (drawable, nullptr);
        // The height below is computed by dividing by the width of these bounds, so they must not
        // be empty.
        ASSERT_FALSE (drawable->getDrawableBounds().isEmpty());

        // Every painted pixel is red: no shape kept a colour of its own, none fell back to black.
        const auto bounds = drawable->getDrawableBounds();
        const auto width = 96;
        // Keeps the drawable's proportions at a width of 96, within limits. A square gives 96; a
        // strip ten times as wide as high would give 10 and is raised to 24; a shape three times
        // as high as wide would give 288 and is cut to 192.
        const auto height = juce::jlimit (24, 192, juce::roundToInt (width * bounds.getHeight() / bounds.getWidth()));
        const auto coverage = paintAndInspect (*drawable, width, height);
        // A blank picture would have no off-colour pixels either, so the next check means
        // something only once enough has been painted.
        EXPECT_GT (coverage.painted, 20);
        EXPECT_EQ (coverage.offColour, 0);
    }
}

TEST_F (IconsTest, replaceColourWritesColourAndOpacityAndLeavesNoneAlone)
{
    auto svg = xml (R"(<svg>
                         <path id="outline" stroke="#FFFFFF" fill="none"/>
                         <g id="group" fill="#FFFFFF"><rect id="inherits"/></g>
                         <path id="fillOnly" stroke="none" fill="white"/>
                       </svg>)");

    // Alpha 0x80 is 128 / 255 = 0.50196, written with three decimals as 0.502. The hex text
    // carries red, green and blue alone, so the opacity needs an attribute of its own.
    Icons::replaceColour (*svg, juce::Colour (0x80FF0000));

    const auto* outline = svg->getChildByAttribute ("id", "outline");
    EXPECT_EQ (outline->getStringAttribute ("stroke"), "#FF0000");
    EXPECT_EQ (outline->getStringAttribute ("stroke-opacity"), "0.502");
    EXPECT_EQ (outline->getStringAttribute ("fill"), "none");
    // An attribute set to none gets no opacity beside it either.
    EXPECT_FALSE (outline->hasAttribute ("fill-opacity"));

    const auto* group = svg->getChildByAttribute ("id", "group");
    EXPECT_EQ (group->getStringAttribute ("fill"), "#FF0000");
    EXPECT_EQ (group->getStringAttribute ("fill-opacity"), "0.502");
    EXPECT_FALSE (group->getChildElement (0)->hasAttribute ("fill")); // inherits from the group

    // A stroke of "none" stays none: recolouring it would outline a shape meant to be filled only.
    const auto* fillOnly = svg->getChildByAttribute ("id", "fillOnly");
    EXPECT_EQ (fillOnly->getStringAttribute ("stroke"), "none");
    EXPECT_FALSE (fillOnly->hasAttribute ("stroke-opacity"));
    EXPECT_EQ (fillOnly->getStringAttribute ("fill"), "#FF0000");
}

TEST_F (IconsTest, hexWalksMatchTheirHexWhateverTheCaseAndHashAndTouchNothingElse)
{
    // The same colour is spelled three ways: without a hash, with a hash in upper case, and with a
    // hash in lower case. The path called other holds colours that match none of them.
    const auto* text = R"(<svg>
                            <path id="accent" fill="A4E2ED" stroke="#A4E2ED"/>
                            <path id="other" fill="#FFFFFF" stroke="#4C5261"/>
                            <linearGradient><stop id="stop" offset="0" stop-color="#a4e2ed"/></linearGradient>
                          </svg>)";
    const juce::Colour teal (0xFF008080);

    {
        // The walks rewrite the tree in place, so each block parses a fresh copy of the text.
        auto svg = xml (text);
        Icons::replaceFillHexColour (*svg, "#a4e2ed", teal);
        const auto* accent = svg->getChildByAttribute ("id", "accent");
        EXPECT_EQ (accent->getStringAttribute ("fill"), "#008080");
        EXPECT_EQ (accent->getStringAttribute ("fill-opacity"), "1.000");
        EXPECT_EQ (accent->getStringAttribute ("stroke"), "#A4E2ED"); // fills only
        EXPECT_EQ (svg->getChildByAttribute ("id", "other")->getStringAttribute ("fill"), "#FFFFFF");
        // Child 2 is the linearGradient. Its stop has the searched hex, yet the fill walk passes
        // it by; replaceAccentHex in the next block does change it.
        EXPECT_EQ (svg->getChildElement (2)->getChildElement (0)->getStringAttribute ("stop-color"), "#a4e2ed");
    }
    {
        auto svg = xml (text);
        // With alpha 0 the colour is still written and the opacity becomes 0.000; the attribute is
        // neither removed nor turned into none.
        Icons::replaceAccentHex (*svg, "A4E2ED", teal.withAlpha (0.0f));
        const auto* accent = svg->getChildByAttribute ("id", "accent");
        EXPECT_EQ (accent->getStringAttribute ("fill"), "#008080");
        EXPECT_EQ (accent->getStringAttribute ("stroke"), "#008080");
        EXPECT_EQ (accent->getStringAttribute ("stroke-opacity"), "0.000");
        const auto* stop = svg->getChildElement (2)->getChildElement (0);
        EXPECT_EQ (stop->getStringAttribute ("stop-color"), "#008080");
        EXPECT_EQ (stop->getStringAttribute ("stop-opacity"), "0.000");
        const auto* other = svg->getChildByAttribute ("id", "other");
        EXPECT_EQ (other->getStringAttribute ("fill"), "#FFFFFF");
        EXPECT_EQ (other->getStringAttribute ("stroke"), "#4C5261");
    }
}

TEST_F (IconsTest, loadGivesNoneForTextThatIsNoSvgDocument)
{
    // Four different failures: no text, text that is not XML, a tag that is never closed, and
    // well-formed XML whose root is not svg.
    const char* texts[] = { "", "not xml at all", "<svg><path d='M0 0 L1 1'", "<html><body/></html>" };

    for (const auto* text : texts)
        EXPECT_EQ (Icons::load (text, (int) std::strlen (text), probeRed), nullptr) << text;

    // A null pointer is refused even though the size claims ten bytes.
    EXPECT_EQ (Icons::load (nullptr, 10, probeRed), nullptr);
}

TEST_F (IconsTest, cachedDrawableParsesOncePerColourAndCachesAFailureToo)
{
    Icons::Cache cache;
    const auto* first = Icons::cachedDrawable (cache, probeRed, IconData::zoom_svg, IconData::zoom_svgSize);
    const auto* again = Icons::cachedDrawable (cache, probeRed, IconData::zoom_svg, IconData::zoom_svgSize);
    // Alpha belongs to the cache key: the same red at half opacity gets a drawable of its own,
    // which makes two entries after three calls.
    const auto* halfRed = Icons::cachedDrawable (cache, probeRed.withAlpha (0.5f), IconData::zoom_svg, IconData::zoom_svgSize);

    ASSERT_NE (first, nullptr);
    EXPECT_EQ (again, first);
    EXPECT_NE (halfRed, first);
    EXPECT_EQ (cache.size(), 2u);

    Icons::Cache broken;
    // The text is seven characters long and parses as XML, but its root is not svg, so loading it
    // fails.
    EXPECT_EQ (Icons::cachedDrawable (broken, probeRed, "<html/>", 7), nullptr);
    EXPECT_EQ (Icons::cachedDrawable (broken, probeRed, "<html/>", 7), nullptr);
    // The null result occupies an entry like any drawable.
    EXPECT_EQ (broken.size(), 1u);
}

TEST (IconCaches, cachedFactoriesHandOutCopiesAndTheLastEditorToCloseEmptiesTheCaches)
{
    Icons::ScopedCacheLifetime firstEditor;
    {
        Icons::ScopedCacheLifetime secondEditor;
        // Counts are compared with this starting value, so the test does not depend on what the
        // caches held before.
        const auto before = Icons::cachedIconCount();

        const auto a = Icons::gearRingDrawable (probeRed);
        const auto b = Icons::gearRingDrawable (probeRed);
        ASSERT_NE (a, nullptr);
        EXPECT_NE (a.get(), b.get()); // each caller owns its copy
        EXPECT_EQ (Icons::cachedIconCount(), before + 1);

        // Every factory is called twice but adds one entry. Together with the gear ring above,
        // that makes 1 + 4 = 5.
        for (auto* factory : { &Icons::pitchDetectDrawable, &Icons::zoom, &Icons::zoomMinus, &Icons::soloButtonDrawable })
        {
            EXPECT_NE ((*factory) (probeRed), nullptr);
            EXPECT_NE ((*factory) (probeRed), nullptr);
        }

        EXPECT_EQ (Icons::cachedIconCount(), before + 5);
    }

    EXPECT_GT (Icons::cachedIconCount(), 0u); // one editor is still open
}

// Uses plain TEST and not the IconsTest fixture: the fixture's own lifetime would last beyond the
// inner block and keep the caches filled when the count is read.
TEST (IconCaches, areEmptyOnceNoEditorHoldsThem)
{
    {
        Icons::ScopedCacheLifetime editor;
        Icons::zoom (probeRed);
    }

    EXPECT_EQ (Icons::cachedIconCount(), 0u);
}

TEST (IconCaches, theRoundedArrowPointsEitherWayAndIsCachedPerColourAndDirection)
{
    Icons::ScopedCacheLifetime editor;
    const auto before = Icons::cachedIconCount();

    // Columns of coverage of an arrow fitted into a 40 x 40 square.
    const auto columns = [] (const juce::Drawable& arrow)
    {
        juce::Image image (juce::Image::ARGB, 40, 40, true);
        {
            juce::Graphics g (image);
            arrow.drawWithin (g, { 0.0f, 0.0f, 40.0f, 40.0f }, juce::RectanglePlacement::centred, 1.0f);
        }
        // Each element sums the alpha of one column, from 0 for an empty column to 40 x 255 =
        // 10200 for a solid one.
        std::vector<int> alpha (40, 0);
        for (int x = 0; x < 40; ++x)
            for (int y = 0; y < 40; ++y)
                alpha[(size_t) x] += image.getPixelAt (x, y).getAlpha();
        return alpha;
    };

    const auto right = Icons::arrowRounded (probeRed, true);
    const auto left = Icons::arrowRounded (probeRed, false);
    ASSERT_NE (right, nullptr);
    ASSERT_NE (left, nullptr);

    const auto r = columns (*right), l = columns (*left);
    // Sums the columns from the first index up to, but not including, the second, so 0 to 20 and
    // 20 to 40 split the picture without overlap.
    const auto mass = [] (const std::vector<int>& c, int from, int to)
    { int sum = 0; for (int x = from; x < to; ++x) sum += c[(size_t) x]; return sum; };

    // A right-pointing triangle is widest at its left; the left one mirrors it column for column.
    EXPECT_GT (mass (r, 0, 20), mass (r, 20, 40));
    // Column 0 of the left arrow is held against column 39 of the right one. The tolerance of 40
    // over 40 rows allows about one alpha level per pixel for rounding.
    for (int x = 0; x < 40; ++x)
        EXPECT_NEAR (l[(size_t) x], r[(size_t) (39 - x)], 40) << x;

    EXPECT_NE (Icons::arrowRounded (probeRed, true), nullptr);
    // Right and left made two entries and the repeated right arrow reused its own. The
    // half-transparent left arrow below is a new colour and adds the third.
    EXPECT_EQ (Icons::cachedIconCount(), before + 2);
    Icons::arrowRounded (probeRed.withAlpha (0.5f), false);
    EXPECT_EQ (Icons::cachedIconCount(), before + 3);
}
} // namespace
