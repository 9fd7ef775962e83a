/*
 * Checks that parameter changes written on another thread reach the views with the next frames and
 * end at the last values written. Random normalised values go from a std::thread into the
 * parameters of both trees, and the harness's manual clock then releases frames until FrameUpdates
 * has nothing pending. The first test compares the controls of a whole MainView with the
 * parameters named by their component IDs. The second counts repaint requests, which must stay at
 * zero while only messages run and rise once a frame comes. The random seeds are fixed, so the
 * same values are written on a rerun.
 */
#include "gui/shell/MainView.h"
#include "gui/shell/SettingsPopup.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/RepaintRecorder.h"
#include "gui/tweak/DetectPage.h"
#include "gui/tweak/FineTunePages.h"
#include "processor/PluginParameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <thread>

using namespace vandrelith;
using vandrelith::test::EditorHarness;
using vandrelith::test::RepaintRecorder;

namespace
{
/** Every parameter of both trees, as host automation and the hidden settings reach them. */
std::vector<juce::RangedAudioParameter*> everyParameter (AudioPluginAudioProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> all;
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
            all.push_back (ranged);
    // An ID that the hidden tree doesn't know is left out, so the result holds no null pointers.
    for (const auto& id : PluginParameters::hiddenParameterList)
        if (auto* hidden = processor.hiddenParameters.getParameter (id))
            all.push_back (hidden);
    return all;
}

/** Writes the values from a thread of its own, as a host's audio thread automates, and waits for it. */
void automateFromAnotherThread (const std::vector<juce::RangedAudioParameter*>& parameters, const std::vector<float>& values)
{
    // The lambda captures by reference, which holds because the join below ends the thread before
    // the arguments can go. The values need at least as many entries as the parameters, as both
    // are read by the same index.
    std::thread audio ([&]
                       {
                           for (size_t i = 0; i < parameters.size(); ++i)
                               parameters[i]->setValueNotifyingHost (values[i]);
                       });
    audio.join();
}

std::vector<float> randomValues (size_t count, std::mt19937& random)
{
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    std::vector<float> values (count);
    for (auto& value : values)
        value = unit (random);
    return values;
}

// Visits depth first, a parent before its children; the root itself is not visited.
void forEachDescendant (juce::Component& root, const std::function<void (juce::Component&)>& visit)
{
    for (auto* child : root.getChildren())
    {
        visit (*child);
        forEachDescendant (*child, visit);
    }
}

juce::RangedAudioParameter* parameterNamed (AudioPluginAudioProcessor& processor, const juce::String& id)
{
    // A component without an ID arrives here with an empty string and counts as having no
    // parameter.
    if (id.isEmpty())
        return nullptr;
    if (auto* parameter = processor.parameters.getParameter (id))
        return parameter;
    return processor.hiddenParameters.getParameter (id);
}

/** Frames until no view waits for its update (the frame's budget may leave some to the next), at most ten. */
void advanceUntilCaughtUp (EditorHarness& h)
{
    // The condition is tested before the clock moves, so a view that has caught up costs no frame,
    // and the limit keeps one that never settles from hanging the test.
    for (int frame = 0; frame < 10 && FrameUpdates::shared().hasPendingChanges(); ++frame)
        h.advance (ManualUiClock::frameMs);
}
} // namespace

TEST (AutomationFrames, theFramesAfterABurstOfAutomationShowExactlyTheFinalValues)
{
    EditorHarness h;
    MainView view { h.context, *h.getProcessor().presetManager, false };
    view.setBounds (0, 0, 1000, 681);
    view.setVisible (true);
    h.getUiState().set (UIState::ACTIVE_SETTINGS_SOURCE, 1); // a calibration page with its sliders shows too
    h.advance (500.0);

    const auto parameters = everyParameter (h.getProcessor());
    std::mt19937 random (37);
    for (int round = 0; round < 20; ++round)
    {
        automateFromAnotherThread (parameters, randomValues (parameters.size(), random));
        if (round % 3 == 0)
            h.advance (ManualUiClock::frameMs); // some rounds within a frame, some across frames
    }

    // Rounds 0, 3 and so on up to 18 were followed by a frame, so round 19 is still waiting here
    // and its values are the ones to be shown.
    h.advance (ManualUiClock::frameMs);
    advanceUntilCaughtUp (h);

    int checked = 0;
    forEachDescendant (view, [&] (juce::Component& component)
    {
        auto* parameter = parameterNamed (h.getProcessor(), component.getComponentID());
        if (parameter == nullptr)
            return;

        const auto plain = parameter->convertFrom0to1 (parameter->getValue());
        // A two-value slider has no single value to compare, so it is passed over and not counted.
        if (auto* slider = dynamic_cast<juce::Slider*> (&component); slider != nullptr && ! slider->isTwoValue())
        {
            const auto& range = parameter->getNormalisableRange();
            // The tolerance follows the range: for one 48 units wide it is 0.0048.
            EXPECT_NEAR (slider->getValue(), plain, 1.0e-4 * (range.end - range.start)) << component.getComponentID();
            ++checked;
        }
        else if (auto* box = dynamic_cast<juce::ComboBox*> (&component))
        {
            // The index is the normalised value spread over the items: with 5 items, 0.6 gives 2.4
            // and so index 2.
            EXPECT_EQ (box->getSelectedItemIndex(), juce::roundToInt (parameter->getValue() * (float) (box->getNumItems() - 1)))
                << component.getComponentID();
            ++checked;
        }
    });
    EXPECT_GT (checked, 10) << "the sliders and option grids of the mixer and the open page";

    const auto bypassed = h.getProcessor().parameters.getRawParameterValue ("out_bypass")->load() > 0.5f;
    EXPECT_EQ (view.modalHandler.activeModal == ModalId::bypass, bypassed) << "the bypass popup as the last value says";
}

TEST (AutomationFrames, aViewUpdatesOncePerFrameHoweverManyChangesArriveBetweenFrames)
{
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<juce::Component> (Context&)> make;
    };
    const Case cases[] = {
        { "the pitch detection page", [] (Context& c) { return std::make_unique<DetectPage> (c); } },
        { "the compression page", [] (Context& c) { return std::make_unique<CompressionFineTune> (c); } },
        { "the sub layer page", [] (Context& c) { return std::make_unique<SubLayerFineTune> (c); } },
        { "the settings popup", [] (Context& c) { return std::make_unique<SettingsPopup> (c, false); } },
    };

    for (const auto& c : cases)
    {
        EditorHarness h;
        auto view = c.make (h.context);
        view->setBounds (0, 0, 390, 420);
        view->setVisible (true);
        h.advance (500.0);

        const auto parameters = everyParameter (h.getProcessor());
        std::mt19937 random (7);
        // The two sets alternate below, so consecutive rounds write different values and there is
        // a change to report.
        const auto one = randomValues (parameters.size(), random), other = randomValues (parameters.size(), random);

        // Made only after the 500 ms of settling, so repaints from building and laying out the
        // view are not counted.
        RepaintRecorder recorder (*view);
        int roundsThatRepainted = 0;
        // Within one frame, the host's idle loop runs the message queue again and again while the
        // automation goes on: nothing of it reaches the view before the frame.
        for (int round = 0; round < 8; ++round)
        {
            automateFromAnotherThread (parameters, round % 2 == 0 ? one : other);
            EditorHarness::dispatchMessages();
            roundsThatRepainted += recorder.requests() > 0 ? 1 : 0;
            // Clearing makes the count one round's own and leaves the recorder empty for the check
            // after the frame.
            recorder.clear();
        }
        EXPECT_EQ (roundsThatRepainted, 0) << c.what;

        h.advance (ManualUiClock::frameMs);
        advanceUntilCaughtUp (h);
        EXPECT_GT (recorder.requests(), 0) << c.what << ": the frame shows what changed";
    }
}
