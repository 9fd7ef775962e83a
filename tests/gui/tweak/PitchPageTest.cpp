/*
 * Exercises the three pitch pages, built side by side on one context: how they name frequencies,
 * which rows they offer, where those rows sit and how they follow outside changes. Parameters are
 * written straight into the context, and the pages catch up when the harness advances a frame, so
 * a test that writes and then reads the rows has to advance in between. The pages share the
 * frequency display setting in the UI state, so a click on one page has to show on the other two
 * as well.
 */
#include "gui/support/EditorHarness.h"
#include "TweakTestSupport.h"
#include "gui/tweak/PitchPage.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <limits>
#include <thread>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
struct Pages
{
    explicit Pages (Context& c) : sub (c), resonance (c), root (c)
    {
        // The row bounds expected below depend on this size, which is also what the overlay gives
        // a pitch page at UI scale one.
        for (auto* page : all())
            page->setSize (390, 87);
    }

    // The pointers refer to members of this object, so they must not outlive it.
    std::vector<PitchPage*> all() { return { &sub, &resonance, &root }; }

    SubLayerPitch sub;
    ResonancePitch resonance;
    BellBoostPitch root;
};
} // namespace

TEST (PitchPage, namesFrequenciesAsNotesOrInHertz)
{
    struct Case { float hz; const char* key; const char* hertz; };
    // The nearest note wins, counted from A4 = 69: 20 Hz comes to about 15.49, rounds to 15 and
    // reads D#0, while 8 Hz comes to about -0.38, rounds to 0 and reads C-1.
    const Case cases[] {
        { 20.0f, "D#0", "20 Hz" },
        { 65.0f, "C2", "65 Hz" },
        { 440.0f, "A4", "440 Hz" },
        { 1000.0f, "B5", "1.0 kHz" },
        { 16.0f, "C0", "16 Hz" },
        { 8.0f, "C-1", "8 Hz" },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (PitchPage::frequencyText (c.hz, true), c.key) << c.hz;
        EXPECT_EQ (PitchPage::frequencyText (c.hz, false), c.hertz) << c.hz;
    }

    // A frequency with no note (the logarithm of zero or less) reads as a dash instead of a bogus name.
    for (const auto hz : { 0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN() })
        EXPECT_EQ (PitchPage::frequencyText (hz, true), "-") << hz;
}

TEST (PitchPage, zeroLatencyModeAndAutoFrequencyDecideWhatTheFirstRowsOffer)
{
    EditorHarness h;
    Pages pages (h.context);

    struct Case { bool zeroLatency; bool autoFreq; };
    // Covers all four combinations on one set of pages, so each step also checks that the state
    // left by the previous one is undone.
    for (const auto c : { Case { false, true }, Case { false, false }, Case { true, true }, Case { true, false } })
    {
        setPlain (h.context.hiddenParameters, "processing_mode", c.zeroLatency ? 0.0f : 1.0f);
        for (const auto* id : { "sub_auto_freq", "reso_auto_freq", "root_auto_freq" })
            setPlain (h.context.parameters, id, c.autoFreq ? 1.0f : 0.0f);
        h.advance (ManualUiClock::frameMs); // the pages follow on the next frame

        for (auto* page : pages.all())
        {
            const auto what = juce::String (page == &pages.sub ? "sub layer" : page == &pages.resonance ? "resonance" : "root boost")
                            + (c.zeroLatency ? ", zero latency" : ", tracked") + (c.autoFreq ? ", auto" : ", manual");
            // The sub page alone swaps its offset slider for the octave grid; the other two keep
            // the slider and grey it out.
            const auto octaveChoice = page == &pages.sub && c.zeroLatency;
            // The offset needs both tracking and auto frequency. With zero latency and auto on,
            // this is false: resonance shows a disabled slider, its label at 0.4, while the sub
            // page shows the octave grid with its label at full strength.
            const auto live = ! c.zeroLatency && c.autoFreq;

            EXPECT_EQ (page->octaveGrid.isVisible(), octaveChoice) << what;
            EXPECT_EQ (page->offsetSlider.isVisible(), ! octaveChoice) << what;
            EXPECT_EQ (page->offsetValueLabel.isVisible(), ! octaveChoice) << what;
            EXPECT_EQ (page->offsetSlider.manualActive, live) << what;
            EXPECT_EQ (page->offsetSlider.getSlider().isEnabled(), live) << what;
            EXPECT_EQ (page->offsetValueLabel.isEnabled(), live) << what;
            EXPECT_EQ (page->autoGrid.isEnabled(), ! c.zeroLatency) << what;

            const auto label = page->offsetRowLabel();
            EXPECT_EQ (label.text, octaveChoice ? "Sub Harmo" : "Root Offset") << what;
            EXPECT_FLOAT_EQ (label.alpha, octaveChoice || live ? 1.0f : 0.4f) << what;
            EXPECT_EQ (page->frequencyRowLabel(), live ? "Fallback" : "Frequency") << what;
        }
    }
}

TEST (PitchPage, theKeySwitchTurnsEveryFrequencyReadoutIntoNoteNames)
{
    EditorHarness h;
    Pages pages (h.context);
    // 440 Hz is exactly A4, so the same value gives a clear text in both displays.
    setPlain (h.context.parameters, "sub_freq", 440.0f);

    clickCell (pages.sub.unitGrid, 0);
    EXPECT_EQ ((int) h.getUiState().get (UIState::FREQ_DISPLAY), 0);
    EXPECT_EQ (pages.sub.freqSlider.getDisplayText(), "440 Hz");
    // The click was on the sub page; the root page's grid follows through the shared UI state.
    EXPECT_EQ (pages.root.unitGrid.selectedIndex, 0);

    clickCell (pages.resonance.unitGrid, 1);
    EXPECT_EQ ((int) h.getUiState().get (UIState::FREQ_DISPLAY), 1);
    EXPECT_EQ (pages.sub.freqSlider.getDisplayText(), "A4");
    for (auto* page : pages.all())
        EXPECT_EQ (page->unitGrid.selectedIndex, 1);
}

TEST (PitchPage, placesItsRowsInPageUnits)
{
    EditorHarness h;
    Pages pages (h.context);
    auto& p = pages.sub;

    // Rows start 23 units apart (23, 46, 69). The sliders end at 90 + 225 = 315, where the value
    // label begins and where the unit grid ends (233 + 82).
    EXPECT_EQ (p.offsetSlider.getBounds(), juce::Rectangle<int> (90, 23, 225, 20));
    EXPECT_EQ (p.freqSlider.getBounds(), juce::Rectangle<int> (90, 46, 225, 20));
    EXPECT_EQ (p.offsetValueLabel.getBounds(), juce::Rectangle<int> (315, 23, 51, 20));
    EXPECT_EQ (p.autoGrid.getBounds(), juce::Rectangle<int> (90, 69, 82, 18));
    EXPECT_EQ (p.unitGrid.getBounds(), juce::Rectangle<int> (233, 69, 82, 18));
    EXPECT_EQ (p.octaveGrid.getBounds(), juce::Rectangle<int> (90, 24, 225, 18));
}

TEST (PitchPage, automationFromAHostThreadReachesThePageOnTheMessageThread)
{
    EditorHarness h;
    Pages pages (h.context);

    std::thread host ([&h]
    {
        // Ends on 0 after passing through 1, so the page has to show the last value written, not
        // one from the middle.
        for (const auto mode : { 0.0f, 1.0f, 0.0f })
            setPlain (h.context.hiddenParameters, "processing_mode", mode);
        setPlain (h.context.parameters, "reso_auto_freq", 0.0f);
        setPlain (h.context.parameters, "root_freq", 300.0f);
    });
    // Joining first means all the writes are finished before the message thread looks at the
    // pages.
    host.join();

    // Nothing has changed on screen yet; the next frame catches up with the latest values.
    h.dispatchMessages();
    // Dispatching messages alone leaves the page as it was; the visible change belongs to the
    // frame that follows.
    EXPECT_TRUE (pages.sub.offsetSlider.isVisible());
    h.advance (ManualUiClock::frameMs);
    EXPECT_FALSE (pages.sub.offsetSlider.isVisible());
    EXPECT_TRUE (pages.sub.octaveGrid.isVisible());
    EXPECT_FALSE (pages.resonance.autoGrid.isEnabled());
    EXPECT_EQ (pages.resonance.frequencyRowLabel(), "Frequency");
}
