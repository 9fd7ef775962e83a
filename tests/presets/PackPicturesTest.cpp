#include "BrowserTestSupport.h"
#include "PictureTestSupport.h"
#include "presets/browser/SavePackSelectionOverlay.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace browser_test;
using Placement = ui::PackPictures::Placement;

namespace
{
constexpr float hostScaleAtUiScale1 = 0.6f;                 // the main view draws the browser at UI scale x 0.6
constexpr float largestUiScale = 1.3f;                      // the editor's largest size is 1300 pixels wide
constexpr float largestHostScale = largestUiScale * hostScaleAtUiScale1;

/** The device pixels a length covers at a scale. */
int devicePixels (float length, float scale)
{
    return (int) std::ceil (length * scale - 1.0e-3f);
}

/** The browser drawn as the main view draws it at a UI scale: through a scaling transform. */
juce::Image paintBrowser (ui::PresetBrowserComponent& browser, float hostScale)
{
    juce::Image frame (juce::Image::ARGB, (int) std::ceil (1274.0f * hostScale), (int) std::ceil (1066.0f * hostScale), true);
    juce::Graphics g (frame);
    g.addTransform (juce::AffineTransform::scale (hostScale));
    browser.paintEntireComponent (g, true);
    return frame;
}

/** Points spread over an area of a component (inset, so no frame or outline is among them), in
    the frame's pixels. */
std::vector<juce::Point<int>> probePoints (ui::PresetBrowserComponent& browser, juce::Component& component,
                                           juce::Rectangle<int> area, float hostScale)
{
    const auto inBrowser = browser.getLocalArea (&component, area).toFloat().reduced (8.0f);
    std::vector<juce::Point<int>> points;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 3; ++j)
            points.push_back ({ (int) ((inBrowser.getX() + inBrowser.getWidth() * (0.1f + 0.2f * (float) i)) * hostScale),
                                (int) ((inBrowser.getY() + inBrowser.getHeight() * (0.2f + 0.3f * (float) j)) * hostScale) });
    return points;
}

/** The picture square of a card (its top; the name is below it). */
juce::Rectangle<int> pictureSquare (juce::Rectangle<int> card)
{
    return card.withHeight (card.getWidth());
}

/** The right part of a header row, away from the pack's name. */
juce::Rectangle<int> headerPictureArea (const ui::PresetCell& header)
{
    return header.getLocalBounds().withTrimmedLeft (header.getWidth() / 2);
}

ui::PresetCell& headerRow (BrowserFixture& fixture, const juce::String& packName)
{
    if (auto* cell = browser_rows::headerRow (fixture.panel(), [&packName] (const PackInfo& p) { return p.name == packName; }))
        return *cell;
    throw std::runtime_error ("no header " + packName.toStdString());
}

ui::SavePackSelectionOverlay::PackChoiceButton& saveChoice (BrowserFixture& fixture, const juce::String& packName)
{
    for (const auto& card : fixture.panel().saveOverlay.getCards())
        if (card->getName() == packName)
            return *card;
    throw std::runtime_error ("no save choice " + packName.toStdString());
}

bool isNear (juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

/** Where the same picture must show in two places: a's points against b's. Rows sit at fractions
    of a pixel from each other, so the smoothing of their edges may differ by a level or two. */
void expectSamePixels (const juce::Image& frame, const std::vector<juce::Point<int>>& a, const std::vector<juce::Point<int>>& b)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        const auto pa = frame.getPixelAt (a[i].x, a[i].y);
        const auto pb = frame.getPixelAt (b[i].x, b[i].y);
        EXPECT_TRUE (isNear (pa, pb, 4)) << "probe " << i << ": " << pa.toDisplayString (false) << " against " << pb.toDisplayString (false);
    }
}

/** A pack picture written straight into the thumbnails folder (as an older version installed
    them, or a disk holds them), then the library scanned. */
juce::File givePackPicture (BrowserFixture& fixture, const juce::String& packName, const juce::String& extension,
                            const picture_test::Bytes& bytes)
{
    const auto file = fixture.thumbnails().getChildFile (packName + extension);
    picture_test::write (file, bytes);
    fixture.manager->reloadDatabase();
    return file;
}

/** A picture full of detail finer than a card's pixels: seeded random blocks of 3 pixels. */
juce::Image detailedPicture (int width, int height)
{
    juce::Image picture (juce::Image::RGB, width, height, false);
    const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
    juce::Random random (36);
    for (int y = 0; y < height; y += 3)
        for (int x = 0; x < width; x += 3)
        {
            const juce::Colour colour ((juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256), (juce::uint8) random.nextInt (256));
            for (int by = y; by < juce::jmin (height, y + 3); ++by)
                for (int bx = x; bx < juce::jmin (width, x + 3); ++bx)
                    pixels.setPixelColour (bx, by, colour);
        }
    return picture;
}

/** A picture as a PNG or a JPEG file at the best quality. */
picture_test::Bytes encoded (const juce::Image& picture, const juce::String& extension)
{
    if (extension == ".png")
        return picture_test::encode (juce::PNGImageFormat(), picture);
    juce::JPEGImageFormat jpeg;
    jpeg.setQuality (1.0f);
    return picture_test::encode (std::move (jpeg), picture);
}

/** The picture scaled to a size by plain area averaging: what each pixel covers, in one step. */
juce::Image boxDownscale (const juce::Image& picture, juce::Point<int> size)
{
    juce::Image scaled (juce::Image::RGB, size.x, size.y, false);
    const juce::Image::BitmapData from (picture, juce::Image::BitmapData::readOnly);
    const auto rx = (double) picture.getWidth() / size.x, ry = (double) picture.getHeight() / size.y;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
        {
            double sum[3] {}, total = 0.0;
            for (auto sy = (int) (y * ry); sy < picture.getHeight() && sy < (y + 1) * ry; ++sy)
                for (auto sx = (int) (x * rx); sx < picture.getWidth() && sx < (x + 1) * rx; ++sx)
                {
                    const auto weight = (juce::jmin ((x + 1) * rx, sx + 1.0) - juce::jmax (x * rx, (double) sx))
                                      * (juce::jmin ((y + 1) * ry, sy + 1.0) - juce::jmax (y * ry, (double) sy));
                    const auto c = from.getPixelColour (sx, sy);
                    sum[0] += weight * c.getRed();
                    sum[1] += weight * c.getGreen();
                    sum[2] += weight * c.getBlue();
                    total += weight;
                }
            scaled.setPixelAt (x, y, juce::Colour ((juce::uint8) juce::roundToInt (sum[0] / total), (juce::uint8) juce::roundToInt (sum[1] / total),
                                                   (juce::uint8) juce::roundToInt (sum[2] / total)));
        }
    return scaled;
}

/** How sharp an area of an image is: the standard deviation of the Laplacian of its brightness. */
double sharpness (const juce::Image& image, juce::Rectangle<int> area)
{
    const auto brightness = [&] (int x, int y)
    {
        const auto c = image.getPixelAt (x, y);
        return 0.299 * c.getRed() + 0.587 * c.getGreen() + 0.114 * c.getBlue();
    };
    double sum = 0.0, squares = 0.0;
    auto count = 0;
    for (int y = area.getY() + 1; y < area.getBottom() - 1; ++y)
        for (int x = area.getX() + 1; x < area.getRight() - 1; ++x)
        {
            const auto laplacian = 4.0 * brightness (x, y) - brightness (x - 1, y) - brightness (x + 1, y) - brightness (x, y - 1) - brightness (x, y + 1);
            sum += laplacian;
            squares += laplacian * laplacian;
            ++count;
        }
    const auto mean = sum / juce::jmax (1, count);
    return std::sqrt (juce::jmax (0.0, squares / juce::jmax (1, count) - mean * mean));
}
} // namespace

TEST (PackPictures, aPictureThatGivesNoneShowsTheDefaultPictureOnCardsHeadersAndSaveChoices)
{
    for (const auto& bad : picture_test::badPictures())
    {
        SCOPED_TRACE (bad.name);
        BrowserFixture fixture;
        givePackPicture (fixture, "Deep Cuts", bad.extension, bad.make());
        ASSERT_FALSE (fixture.pack ("Deep Cuts").thumbnail == juce::File());

        auto& pictures = fixture.panel().pictures;
        paintBrowser (*fixture.browser, largestHostScale);
        ASSERT_TRUE (pictures.waitForDecoding());
        EXPECT_GE (pictures.getNumDecoded(), 1);
        auto frame = paintBrowser (*fixture.browser, largestHostScale);

        // "User" has no picture at all: what it shows is the default picture.
        auto& badCard = fixture.packCard ("Deep Cuts");
        auto& plainCard = fixture.packCard ("User");
        expectSamePixels (frame, probePoints (*fixture.browser, badCard, pictureSquare (badCard.getCardArea()), largestHostScale),
                          probePoints (*fixture.browser, plainCard, pictureSquare (plainCard.getCardArea()), largestHostScale));

        auto& badHeader = headerRow (fixture, "Deep Cuts");
        auto& plainHeader = headerRow (fixture, "User");
        expectSamePixels (frame, probePoints (*fixture.browser, badHeader, headerPictureArea (badHeader), largestHostScale),
                          probePoints (*fixture.browser, plainHeader, headerPictureArea (plainHeader), largestHostScale));

        // The save choices lie over the preset list.
        fixture.panel().saveOverlay.open ("New preset");
        paintBrowser (*fixture.browser, largestHostScale);
        ASSERT_TRUE (pictures.waitForDecoding());
        frame = paintBrowser (*fixture.browser, largestHostScale);
        auto& badChoice = saveChoice (fixture, "Deep Cuts");
        auto& plainChoice = saveChoice (fixture, "User");
        const juce::Rectangle<int> choiceCard (20, 10, badChoice.getWidth() - 40, badChoice.getHeight() - 20);
        expectSamePixels (frame, probePoints (*fixture.browser, badChoice, pictureSquare (choiceCard), largestHostScale),
                          probePoints (*fixture.browser, plainChoice, pictureSquare (choiceCard), largestHostScale));
    }
}

TEST (PackPictures, aLargePictureIsDecodedOffTheMessageThreadWhileTheDefaultPictureShows)
{
    BrowserFixture fixture;
    const juce::Colour amber (0xFFF2A03D);
    givePackPicture (fixture, "Deep Cuts", ".jpg", picture_test::jpeg (4096, 3072, amber));
    auto& pictures = fixture.panel().pictures;
    const auto scale = hostScaleAtUiScale1;

    // The paint that first asks for the picture returns without it: nothing was decoded here.
    auto frame = paintBrowser (*fixture.browser, scale);
    EXPECT_EQ (pictures.getNumDecoded(), 0);
    auto& card = fixture.packCard ("Deep Cuts");
    auto& none = fixture.packCard ("User");
    const auto cardPoints = probePoints (*fixture.browser, card, pictureSquare (card.getCardArea()), scale);
    expectSamePixels (frame, cardPoints, probePoints (*fixture.browser, none, pictureSquare (none.getCardArea()), scale));

    // Handing the picture on returns at once: its result can only come back through the message
    // thread, which has not run since.
    pictures.startDecoding();
    EXPECT_TRUE (pictures.isDecoding());
    EXPECT_EQ (pictures.getNumDecoded(), 0);

    // Once decoded, the browser is told to repaint, and the picture shows.
    auto repaints = 0;
    const auto previous = pictures.onPicturesArrived;
    pictures.onPicturesArrived = [&] { ++repaints; previous(); };
    ASSERT_TRUE (pictures.waitForDecoding());
    EXPECT_EQ (pictures.getNumDecoded(), 1);
    EXPECT_GE (repaints, 1);

    frame = paintBrowser (*fixture.browser, scale);
    for (const auto& p : cardPoints)
        EXPECT_TRUE (isNear (frame.getPixelAt (p.x, p.y), amber, 6)) << p.toString() << " " << frame.getPixelAt (p.x, p.y).toDisplayString (false);
}

TEST (PackPictures, eachPictureIsKeptAtTheSizeItIsDrawnAt)
{
    BrowserFixture fixture;
    const auto file = givePackPicture (fixture, "Deep Cuts", ".png", picture_test::png (1024, 1024, juce::Colours::teal));
    auto& pictures = fixture.panel().pictures;

    // Larger, then smaller again: kept at the size it is drawn at now, so it is drawn without resampling.
    for (const auto uiScale : { 1.0f, largestUiScale, 1.1f })
    {
        SCOPED_TRACE (uiScale);
        const auto scale = uiScale * hostScaleAtUiScale1;
        paintBrowser (*fixture.browser, scale);
        ASSERT_TRUE (pictures.waitForDecoding());

        // The header row shows the picture's middle across its whole width: kept as wide as the row's
        // pixels, and only the strip that shows.
        const auto headerWidth = (float) headerRow (fixture, "Deep Cuts").getWidth();
        const auto headerHeight = (float) headerRow (fixture, "Deep Cuts").getHeight();
        const auto strip = pictures.getKept (file, Placement::fill);
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getWidth(), devicePixels (headerWidth, scale));
        EXPECT_LE (strip.getHeight(), devicePixels (headerHeight, scale) + 1);

        // The card shows the whole picture in its square: kept at the square's size, not the file's.
        const auto square = (float) fixture.packCard ("Deep Cuts").getCardArea().getWidth();
        const auto whole = pictures.getKept (file, Placement::fit);
        ASSERT_TRUE (whole.isValid());
        EXPECT_EQ (whole.getWidth(), devicePixels (square, scale));
        EXPECT_EQ (whole.getWidth(), whole.getHeight());
    }

    // The default picture is drawn for the pixels it is asked for, neither stretched nor shrunk.
    for (const auto area : { juce::Point<int> (88, 88), juce::Point<int> (1131, 43), juce::Point<int> (1, 1) })
        for (const auto placement : { Placement::fit, Placement::fill })
            EXPECT_EQ (ui::PackPictures::defaultPicture (placement, area).getBounds(), juce::Rectangle<int> (area.x, area.y));
}

TEST (PackPictures, aPictureOnACardAndOnASaveChoiceOfNearlyTheSameSizeIsDecodedOnlyOnce)
{
    BrowserFixture fixture;
    givePackPicture (fixture, "Deep Cuts", ".png", picture_test::png (1024, 1024, juce::Colours::teal));
    auto& pictures = fixture.panel().pictures;
    fixture.panel().saveOverlay.open ("New preset");

    for (const auto scale : { hostScaleAtUiScale1, largestHostScale })
    {
        SCOPED_TRACE (scale);
        paintBrowser (*fixture.browser, scale);
        ASSERT_TRUE (pictures.waitForDecoding());
        const auto decoded = pictures.getNumDecoded();
        for (int i = 0; i < 4; ++i)
        {
            paintBrowser (*fixture.browser, scale);
            ASSERT_TRUE (pictures.waitForDecoding());
        }
        EXPECT_EQ (pictures.getNumDecoded(), decoded);
    }
}

TEST (PackPictures, aPictureSmallerThanItsPlaceIsKeptAsItIs)
{
    BrowserFixture fixture;
    const auto file = givePackPicture (fixture, "Deep Cuts", ".png", picture_test::png (64, 40, juce::Colours::teal));
    auto& pictures = fixture.panel().pictures;
    paintBrowser (*fixture.browser, largestHostScale);
    ASSERT_TRUE (pictures.waitForDecoding());
    EXPECT_EQ (pictures.getKept (file, Placement::fit).getBounds(), juce::Rectangle<int> (64, 40));
    EXPECT_EQ (pictures.getKept (file, Placement::fill).getWidth(), 64);
    EXPECT_LT (pictures.getKept (file, Placement::fill).getHeight(), 40) << "only the strip a header row shows";

    // Nothing more to decode when drawn again, at any size.
    paintBrowser (*fixture.browser, largestHostScale);
    ASSERT_TRUE (pictures.waitForDecoding());
    EXPECT_EQ (pictures.getNumDecoded(), 1);
}

TEST (PackPictures, aChangedFileIsDecodedAgainAndBrowsersCanCloseWhilePicturesAreDecoded)
{
    BrowserFixture fixture;
    const auto file = givePackPicture (fixture, "Deep Cuts", ".png", picture_test::png (2048, 2048, juce::Colours::teal));
    picture_test::write (fixture.thumbnails().getChildFile ("User.jpg"), picture_test::jpeg (2048, 1536, juce::Colours::orange));
    fixture.manager->reloadDatabase();

    // Several browsers of several instances in one process, each with its own pictures; some close
    // before their pictures arrive, one while nothing was even sent to be decoded. Once the last
    // one has gone, the next browser starts the decoder again.
    fixture.browser.reset();
    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<ui::PresetBrowserComponent>> browsers;
        for (int i = 0; i < 4; ++i)
        {
            browsers.push_back (std::make_unique<ui::PresetBrowserComponent> (*fixture.manager));
            browsers.back()->setSize (1274, 1066);
            paintBrowser (*browsers.back(), hostScaleAtUiScale1);
            if (i > 0)
                browsers.back()->getPanel().pictures.startDecoding();
        }

        browsers[1].reset();
        browsers[0].reset();
        ASSERT_TRUE (browsers[2]->getPanel().pictures.waitForDecoding());
        EXPECT_TRUE (browsers[2]->getPanel().pictures.getKept (file, Placement::fit).isValid());
        browsers.clear(); // the last one still decoding
        pumpMessages (5);
    }
    fixture.openBrowser();

    // A new picture under the same name is decoded again; the old one's late result is not used.
    auto& pictures = fixture.panel().pictures;
    paintBrowser (*fixture.browser, hostScaleAtUiScale1);
    pictures.startDecoding();
    picture_test::write (file, picture_test::png (300, 200, juce::Colours::red));
    fixture.manager->reloadDatabase();
    paintBrowser (*fixture.browser, hostScaleAtUiScale1);
    ASSERT_TRUE (pictures.waitForDecoding());
    const auto kept = pictures.getKept (file, Placement::fit);
    ASSERT_TRUE (kept.isValid());
    EXPECT_EQ (kept.getPixelAt (kept.getWidth() / 2, kept.getHeight() / 2), juce::Colours::red);
    EXPECT_NEAR ((double) kept.getWidth() / kept.getHeight(), 1.5, 0.03);
}

TEST (PackPictures, keptPicturesStayWithinTheirBudgetLettingTheLongestUndrawnGo)
{
    const TemporaryFolder folder;
    std::vector<juce::File> files;
    for (int i = 0; i < 4; ++i)
    {
        files.push_back (folder.root.getChildFile ("picture" + juce::String (i) + ".png"));
        picture_test::write (files.back(), picture_test::png (512, 512, juce::Colours::teal));
    }

    // Room for three pictures of 200 x 200 (kept as RGB: 120,000 bytes each).
    ui::PackPictures pictures (3 * 200 * 200 * 3);
    juce::Image canvas (juce::Image::ARGB, 200, 200, true);
    const auto drawAll = [&] (std::initializer_list<int> order)
    {
        for (const auto i : order)
        {
            juce::Graphics g (canvas);
            pictures.refer (files[(size_t) i]).draw (g, canvas.getBounds(), Placement::fit);
        }
        return pictures.waitForDecoding();
    };

    ASSERT_TRUE (drawAll ({ 0, 1, 2, 3 }));
    EXPECT_LE (pictures.getKeptBytes(), (size_t) 3 * 200 * 200 * 3);
    EXPECT_FALSE (pictures.getKept (files[0], Placement::fit).isValid()) << "drawn longest ago";
    for (const auto i : { 1, 2, 3 })
        EXPECT_TRUE (pictures.getKept (files[(size_t) i], Placement::fit).isValid()) << i;

    // Drawn again, it comes back, and the one drawn longest ago now goes.
    ASSERT_TRUE (drawAll ({ 2, 3, 0 }));
    EXPECT_TRUE (pictures.getKept (files[0], Placement::fit).isValid());
    EXPECT_FALSE (pictures.getKept (files[1], Placement::fit).isValid());
    EXPECT_EQ (pictures.getNumDecoded(), 5);
}

TEST (PackPictures, whatIsKeptOfAPictureIsAsSharpAsABoxDownscaleOfIt)
{
    const preset_test::TemporaryFolder folder;
    struct Case
    {
        const char* extension;
        juce::Point<int> picture, area;
    };
    for (const auto& c : { Case { ".png", { 1024, 1024 }, { 88, 88 } }, Case { ".png", { 1700, 1300 }, { 131, 131 } },
                           Case { ".jpg", { 1024, 1024 }, { 88, 88 } }, Case { ".jpg", { 1400, 875 }, { 88, 88 } },
                           Case { ".jpg", { 2400, 2400 }, { 131, 131 } } })
    {
        SCOPED_TRACE (juce::String::formatted ("%s %d x %d into %d", c.extension, c.picture.x, c.picture.y, c.area.x).toStdString());
        const auto picture = detailedPicture (c.picture.x, c.picture.y);
        const auto file = folder.root.getChildFile (juce::String ("picture") + c.extension);
        picture_test::write (file, encoded (picture, c.extension));

        const auto result = ui::PackPictureDecoder::decode ({ file, 1, { c.area, {} } });
        const auto& kept = result.kept[(size_t) Placement::fit];
        ASSERT_TRUE (kept.isValid());
        const auto reference = boxDownscale (picture, { kept.getWidth(), kept.getHeight() });
        const auto sharp = sharpness (kept, kept.getBounds().reduced (2));
        const auto expected = sharpness (reference, reference.getBounds().reduced (2));
        EXPECT_GT (sharp, 0.9 * expected) << "kept " << sharp << ", box downscale " << expected;
        EXPECT_LT (sharp, 1.1 * expected) << "kept " << sharp << ", box downscale " << expected;
    }
}

TEST (PackPictures, aCardShowsItsPictureAsSharpAsABoxDownscaleOfItAtEveryScaleAndPosition)
{
    struct Picture
    {
        const char* extension;
        juce::Point<int> size;
    };
    for (const auto& p : { Picture { ".png", { 1024, 1024 } }, Picture { ".jpg", { 1400, 875 } } })
    {
        BrowserFixture fixture;
        const auto picture = detailedPicture (p.size.x, p.size.y);
        givePackPicture (fixture, "Deep Cuts", p.extension, encoded (picture, p.extension));
        auto& pictures = fixture.panel().pictures;

        struct Case
        {
            float uiScale;
            juce::Point<float> offset; // where the main view puts the browser, in the frame's pixels
        };
        // Larger, then smaller again: a picture kept for one size is not drawn at another.
        for (const auto& c : { Case { 1.0f, { 0.0f, 0.0f } }, Case { 1.5f, { 0.0f, 0.0f } }, Case { 1.0f, { 117.8f, 0.3f } },
                               Case { 1.5f, { 76.7f, 42.45f } }, Case { 1.3f, { 0.5f, 0.5f } } })
        {
            SCOPED_TRACE (juce::String::formatted ("%s, UI scale %.2f at %.2f, %.2f", p.extension, c.uiScale, c.offset.x, c.offset.y).toStdString());
            const auto toFrame = juce::AffineTransform::scale (c.uiScale * hostScaleAtUiScale1).translated (c.offset);
            const auto paint = [&]
            {
                juce::Image frame (juce::Image::ARGB, (int) std::ceil (1274.0f * c.uiScale * hostScaleAtUiScale1 + c.offset.x),
                                   (int) std::ceil (1066.0f * c.uiScale * hostScaleAtUiScale1 + c.offset.y), true);
                juce::Graphics g (frame);
                g.addTransform (toFrame);
                fixture.browser->paintEntireComponent (g, true);
                return frame;
            };
            paint();
            ASSERT_TRUE (pictures.waitForDecoding());
            const auto frame = paint();

            // The picture as the card's square shows it, and the same picture box-scaled to that many pixels.
            auto& card = fixture.packCard ("Deep Cuts");
            const auto square = fixture.browser->getLocalArea (&card, pictureSquare (card.getCardArea())).toFloat().transformedBy (toFrame);
            const auto width = juce::roundToInt (square.getWidth());
            const auto reference = boxDownscale (picture, { width, juce::roundToInt ((float) width * (float) p.size.y / (float) p.size.x) });
            const auto shown = square.withSizeKeepingCentre ((float) reference.getWidth(), (float) reference.getHeight());

            // Away from the rounded corners and the outline.
            const auto inset = juce::roundToInt (10.0f * c.uiScale);
            const auto drawn = sharpness (frame, shown.getSmallestIntegerContainer().reduced (inset));
            const auto expected = sharpness (reference, reference.getBounds().reduced (inset));
            EXPECT_GT (drawn, 0.9 * expected) << "drawn " << drawn << ", box downscale " << expected;
            EXPECT_LT (drawn, 1.1 * expected) << "drawn " << drawn << ", box downscale " << expected;
        }
    }
}
