/*
 * Tests the assembled mixer panel on a real processor: where its cells sit, which parameter
 * records they use, whether they follow automation, and whether two plugin instances stay apart.
 * Cells are reached by child index, which follows the left-to-right table of placements, so that
 * table, the child order and the automation cases have to agree. Automation is written from a
 * second thread and reaches the cells at the next tick, so every check of a cell's state after it
 * comes behind one.
 */
#include "gui/mixer/Mixer.h"
#include "gui/mixer/MixerTestSupport.h"
#include "gui/support/ImageProbe.h"
#include "dsp/analysis/AutoGainMatcher.h"
#include "dsp/analysis/LevelSource.h"
#include "processor/PluginParameters.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
struct MixerFixture
{
    explicit MixerFixture (float scale = 1.0f, Theme theme = Theme::dark) : h (scale, theme)
    {
        // The panel's size is converted from design units by the same function that the tests use
        // for the cells' expected bounds.
        mixer.setSize (Layout::toPixels (Mixer::designWidth, scale), Layout::toPixels (Mixer::designHeight, scale));
        mixer.setVisible (true);
        // The harness themes the look and feel, but the panel keeps a theme of its own that it
        // passes on to its cells, so both have to be given.
        mixer.setTheme (theme);
    }

    // Must come before the mixer, which is built from its context.
    EditorHarness h;
    Mixer mixer { h.context };
};

// Positions and sizes are in design units, as at scale 1, and turn into pixels only in the
// comparison.
struct Placement
{
    const char* title;
    float x, y, w, h;
};

// Left to right, the order of the layout and of the z-order.
constexpr Placement placements[] {
    { "Sub Layer", 2.0f, 16.0f, 262.89078f, 345.95816f },       { "Root Boost", 273.89078f, 16.0f, 164.87257f, 345.95816f },
    { "Resonance", 447.76337f, 16.0f, 163.87257f, 345.95816f }, { "Saturation", 620.6359f, 16.0f, 201.36407f, 170.97908f },
    { "Compression", 620.6359f, 190.97908f, 201.36407f, 170.97908f }, { "Output", 831.0f, 16.0f, 154.0f, 345.95816f },
};

/** Pixels whose colours differ between two images of the same size. */
int differingPixels (const juce::Image& a, const juce::Image& b)
{
    // A channel distance of up to 16 counts as equal, so slight blending differences are not taken
    // for a repaint.
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += channelDistance (a.getPixelAt (x, y), b.getPixelAt (x, y)) > 16 ? 1 : 0;
    return count;
}

/** Sets a parameter from a thread of its own, as a host's automation does. */
void automate (EditorHarness& h, const juce::String& id, float plain)
{
    // Joining at once means the write comes from another thread yet is finished on return. The
    // captured references therefore stay valid, and the next tick is sure to see the value.
    std::thread host ([&] { setPlain (h, id, plain); });
    host.join();
}
} // namespace

TEST (MixerPanel, placesItsSixCellsLeftToRightAtBothScalesInBothThemes)
{
    for (const auto scale : { 1.0f, 1.5f })
        for (const auto theme : { Theme::dark, Theme::light })
        {
            MixerFixture f (scale, theme);
            // An assertion rather than an expectation, since the loop below would index missing
            // children if the count were wrong.
            ASSERT_EQ (f.mixer.getNumChildComponents(), 6);
            for (int i = 0; i < 6; ++i)
            {
                const auto& p = placements[i];
                auto* cell = dynamic_cast<MixerCell*> (f.mixer.getChildComponent (i));
                ASSERT_NE (cell, nullptr);
                EXPECT_EQ (cell->title, p.title);
                EXPECT_EQ (cell->getBounds(), Layout::toPixels (p.x, p.y, p.w, p.h, scale)) << p.title << " at " << scale;
                EXPECT_EQ (cell->getTheme(), theme) << p.title;
                EXPECT_TRUE (cell->isVisible());
            }
            // The number itself is pinned because source ids are kept in the UI state as plain
            // integers.
            EXPECT_EQ (static_cast<int> (f.mixer.outputCell.sourceId), 7);

            // All cells start at least 16 units down, which is 24 pixels at scale 1.5, so the
            // pixel at (1, 1) can only come from the panel itself.
            const auto image = paintToImage (f.mixer);
            const auto background = f.h.lookAndFeel.getColours().mixerBackground;
            EXPECT_EQ (image.getPixelAt (1, 1), background); // the panel's own fill around the cells
        }
}

TEST (MixerPanel, bindsTheCurveCellsToTheirRecordsAndGradients)
{
    MixerFixture f;
    auto& saturation = f.mixer.saturationCell;
    auto& compression = f.mixer.compressionCell;
    // Comparing addresses shows that the cell refers to the parameter's own record and not to
    // another with equal contents.
    EXPECT_EQ (saturation.choiceInfo, &PluginParameters::Saturation::MODEL);
    EXPECT_EQ (saturation.amountInfo, &PluginParameters::Saturation::MIX);
    EXPECT_EQ (compression.choiceInfo, &PluginParameters::Compression::STYLE);
    EXPECT_EQ (compression.amountInfo, &PluginParameters::Compression::THRESHOLD);
    // The casts give both cells their common base type; without them the list would hold two
    // different pointer types and not compile.
    for (auto* cell : { static_cast<CurvePagerCell*> (&saturation), static_cast<CurvePagerCell*> (&compression) })
    {
        EXPECT_TRUE (cell->slider.gradientEnabled);
        EXPECT_EQ (cell->slider.gradientTop, f.h.lookAndFeel.getColours().sliderFillTop());
    }
    EXPECT_EQ (saturation.slider.parameter, &parameterOf (f.h, "sat_mix"));
    EXPECT_EQ (compression.slider.parameter, &parameterOf (f.h, "comp_threshold"));
}

// The host automates each cell's main parameter from a thread of its own; one tick of the cells'
// 30 Hz timers later the cell shows it.
TEST (MixerPanel, aHostAutomationOfEachCellsMainParameterRepaintsThatCellWithinOneTick)
{
    // The cell numbers index the panel's children. Saturation appears twice because both its drive
    // and its mix have to change the picture.
    struct Case { int cell; const char* id; float plain; };
    for (const auto& c : { Case { 0, "sub_gain", -40.0f }, Case { 1, "root_gain", 12.0f }, Case { 2, "reso_amount", 0.8f },
                           Case { 3, "sat_drive", 90.0f }, Case { 3, "sat_mix", 0.6f }, Case { 4, "comp_threshold", -40.0f },
                           Case { 5, "out_mix", 0.3f } })
    {
        MixerFixture f;
        // This tick settles the initial values before the first picture, so that catching up at
        // start cannot pass for a response to the automation.
        tick (f.h);
        auto& cell = *f.mixer.getChildComponent (c.cell);
        const auto before = paintToImage (cell);
        automate (f.h, c.id, c.plain);
        tick (f.h);
        const auto after = paintToImage (cell);

        EXPECT_GT (differingPixels (before, after), 10) << c.id;
    }
}

TEST (MixerPanel, twoEditorsOfTwoInstancesDoNotDisturbEachOther)
{
    MixerFixture first;
    // The plugin factory hands over ownership through the base class pointer, hence the cast
    // before the smart pointer takes it. The processor, look and feel and context are declared
    // outside the inner scope so that they outlive the second mixer.
    std::unique_ptr<AudioPluginAudioProcessor> otherProcessor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    LookAndFeel otherLookAndFeel;
    auto otherContext = makeContext (*otherProcessor, otherLookAndFeel);
    {
        Mixer second (otherContext);
        second.setSize (1000, 378);
        second.setVisible (true);
        // Ticking through the first harness also runs the second mixer's timers, since both live
        // on the same message thread.
        tick (first.h);

        // Automation of one instance reaches only its own editor.
        automate (first.h, "sat_drive", 95.0f);
        tick (first.h);
        EXPECT_FLOAT_EQ (first.mixer.saturationCell.drive, 95.0f);
        EXPECT_FLOAT_EQ (second.saturationCell.drive, 35.0f);

        // An edit in one editor changes its own instance and undo history only.
        HandlerPointer pointer (second.outputCell);
        pointer.drag ({ 136, 250 }, { 136, 220 });
        // The unequal values show that the drag reached the second instance alone; the first one's
        // undo history must stay empty as well.
        EXPECT_NE (otherProcessor->parameters.getParameter ("out_gain")->getValue(), parameterOf (first.h, "out_gain").getValue());
        EXPECT_EQ (undoName (first.h), "");
        // copyState first flushes pending parameter changes into the value tree, where the undo
        // manager records them. Without it the description might not be there yet. The returned
        // copy is not used.
        [[maybe_unused]] const auto settled = otherProcessor->parameters.copyState();
        EXPECT_EQ (otherProcessor->undoManager.getUndoDescription(), "Mixer output edit");

        // Each output cell reads its own meters and asks its own matcher.
        first.h.getProcessor().inputLevel.prepare (2, 48000.0, 0.1);
        // Full-scale samples should read close to 0 dB. Each block of 480 samples lasts 10 ms at
        // 48 kHz.
        juce::AudioBuffer<float> loud (2, 480);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (loud.getWritePointer (ch), 1.0f, 480);
        // Measuring and ticking alternate so that the first cell picks up a fresh level each time,
        // while the second meter is given no audio and its display can fall.
        for (int i = 0; i < 4; ++i)
        {
            first.h.getProcessor().inputLevel.measureBlock (loud);
            tick (first.h);
        }
        EXPECT_GT (first.mixer.outputCell.inputDb, -1.0f);
        EXPECT_LT (second.outputCell.inputDb, -20.0f); // falling from its start at -12 dB towards silence

        HandlerPointer (first.mixer.outputCell).click ({ 110, 325 });
        // The click raises an atomic request flag on the processor, so it can be checked without
        // running any audio through the matcher.
        EXPECT_TRUE (first.h.getProcessor().autoGain.startRequested.load());
        EXPECT_FALSE (otherProcessor->autoGain.startRequested.load());
    }
    // Runs whatever is still queued once the second mixer is gone but while its processor and look
    // and feel exist, so a callback that outlived the mixer would surface here.
    EditorHarness::dispatchMessages();
}
