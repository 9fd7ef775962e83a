#include "gui/shell/PluginEditor.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/ImageProbe.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** Values away from the defaults, each shown by a view of the editor's first picture. */
struct StoredValue
{
    const char* id;
    float plain;
};
constexpr StoredValue firstPictureValues[] = {
    { "sub_tracking_offset", -24.0f }, // the sub layer's stepper: "-2 oct"
    { "sub_slope", 3.0f },             // the sub layer's lit slope label
    { "sub_gain", -6.0f },
    { "root_tracking_offset", 12.0f },
    { "root_gain", 9.0f },
    { "reso_tracking_offset", 0.0f },
    { "reso_amount", 60.0f },
    { "sat_model", 4.0f },
    { "sat_mix", 40.0f },
    { "comp_style", 2.0f },
    { "out_mix", 0.5f },
    { "out_gain", -6.0f },
    { "out_hpf", 40.0f },
};
} // namespace

TEST (EditorFirstPicture, theFirstPictureOfANewEditorIsTheOneItShowsOnceItsTimersHaveRun)
{
    // The first picture is painted before any timer of the views runs (the stand-alone application
    // maps its window within a frame of building the editor): every view shows the state it was
    // built on from its first paint, not what its first tick brings.
    vandrelith::test::EditorHarness h;
    auto& processor = h.getProcessor();
    for (const auto& value : firstPictureValues)
    {
        auto* parameter = processor.parameters.getParameter (value.id);
        ASSERT_NE (parameter, nullptr) << value.id;
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value.plain));
    }
    // The parameter tree takes the values into its state (and the undo history) on a timer of its
    // own, which a slow build may run between the two pictures: a copy of the state takes them at once.
    processor.parameters.copyState();
    processor.undoManager.clearUndoHistory();
    vandrelith::test::EditorHarness::dispatchMessages();

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    const auto first = vandrelith::test::paintToImage (*editor);
    h.advance (1000.0);
    const auto settled = vandrelith::test::paintToImage (*editor);

    EXPECT_EQ (vandrelith::test::channelDistance (first, settled), 0);
}
