#include "presets/browser/PictureScaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace scaling = plain_preset_manager::gui::presets::picture_scaling;
using scaling::Placement;

TEST (PictureScaling, aPictureIsKeptAtWhatItsAreaShowsOfItAndNeverEnlarged)
{
    const struct
    {
        const char* name;
        juce::Point<int> picture, area;
        Placement placement;
        juce::Rectangle<int> visible;
        juce::Point<int> kept;
    } cases[] = {
        { "a square picture in a smaller square", { 1024, 1024 }, { 114, 114 }, Placement::fit, { 0, 0, 1024, 1024 }, { 114, 114 } },
        { "a wide picture in a square", { 4096, 3072 }, { 114, 114 }, Placement::fit, { 0, 0, 4096, 3072 }, { 114, 86 } },
        { "a small picture in a larger square", { 64, 40 }, { 114, 114 }, Placement::fit, { 0, 0, 64, 40 }, { 64, 40 } },
        { "a square picture behind a header row", { 1024, 1024 }, { 542, 35 }, Placement::fill, { 0, 479, 1024, 66 }, { 542, 35 } },
        { "a tall picture behind a header row", { 600, 2000 }, { 542, 35 }, Placement::fill, { 0, 980, 600, 39 }, { 542, 36 } },
        { "a narrow picture behind a header row", { 300, 300 }, { 542, 35 }, Placement::fill, { 0, 140, 300, 19 }, { 300, 19 } },
        { "a wide strip behind a header row", { 4000, 100 }, { 542, 35 }, Placement::fill, { 1225, 0, 1549, 100 }, { 543, 35 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (scaling::visiblePart (c.picture, c.area, c.placement), c.visible);
        EXPECT_EQ (scaling::keptSize (c.picture, c.area, c.placement), c.kept);
    }
}

TEST (PictureScaling, scalingDownAveragesThePartThatShows)
{
    // Fine black and white stripes on the left half, red on the right half.
    juce::Image picture (juce::Image::RGB, 512, 256, false);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            picture.setPixelAt (x, y, x >= 256 ? juce::Colours::red : (x % 2 == 0 ? juce::Colours::black : juce::Colours::white));

    const auto half = scaling::scaleDown (picture, picture.getBounds(), { 128, 64 });
    ASSERT_EQ (half.getBounds(), juce::Rectangle<int> (128, 64));
    EXPECT_EQ (half.getFormat(), juce::Image::RGB);
    EXPECT_NEAR (half.getPixelAt (20, 30).getBrightness(), 0.5f, 0.02f) << "stripes average to grey, not alias";
    EXPECT_EQ (half.getPixelAt (100, 30), juce::Colours::red);

    const auto right = scaling::scaleDown (picture, { 256, 0, 256, 256 }, { 300, 300 });
    EXPECT_EQ (right.getBounds(), juce::Rectangle<int> (256, 256)) << "never enlarged";
    EXPECT_EQ (right.getPixelAt (0, 0), juce::Colours::red);

    // What is kept has pixels of its own, not a window into the decoded picture.
    picture.clear (picture.getBounds(), juce::Colours::green);
    EXPECT_EQ (right.getPixelAt (10, 10), juce::Colours::red);
    EXPECT_EQ (half.getPixelAt (100, 30), juce::Colours::red);
}

TEST (PictureScaling, theLastStepAveragesWhatEachPixelCovers)
{
    // Grey levels along one row, scaled by ratios under two: each kept pixel is the average of the
    // source it covers, weighted by how much of each source pixel falls inside it.
    const struct
    {
        const char* name;
        std::vector<int> source;
        std::vector<int> kept;
    } cases[] = {
        { "three to two splits the middle pixel", { 0, 255, 0 }, { 85, 85 } },
        { "a flat row stays flat", { 200, 200, 200, 200, 200 }, { 200, 200, 200, 200 } },
        { "a step falls in the pixel it crosses", { 0, 0, 255, 255, 255, 255 }, { 0, 170, 255, 255 } },
        { "the same size is an exact copy", { 3, 250, 17, 96 }, { 3, 250, 17, 96 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        juce::Image row (juce::Image::RGB, (int) c.source.size(), 2, false);
        for (int x = 0; x < row.getWidth(); ++x)
            for (int y = 0; y < 2; ++y)
                row.setPixelAt (x, y, juce::Colour::greyLevel ((float) c.source[(size_t) x] / 255.0f));

        const auto kept = scaling::scaleDown (row, { 0, 0, row.getWidth(), 1 }, { (int) c.kept.size(), 1 });
        ASSERT_EQ (kept.getBounds(), juce::Rectangle<int> ((int) c.kept.size(), 1));
        for (int x = 0; x < kept.getWidth(); ++x)
            EXPECT_NEAR (kept.getPixelAt (x, 0).getRed(), c.kept[(size_t) x], 1) << "pixel " << x;
    }
}
