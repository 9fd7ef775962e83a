/*
 * Drives a CompressionStyleLink through the plug-in's real parameter tree, without an editor.
 * LinkRig owns the tree, the link and the loading flag that the link asks about, and counts the
 * gestures begun on the parameters. A test changes parameters with set, lets the message loop run
 * with pump, and then reads the values back. Until pump has run, a style change is only pending,
 * and several tests rely on that gap.
 */
#include "ParameterHost.h"
#include "processor/CompressionStyleLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using vandrelith::CompressionStyleLink;

namespace
{
// The numbers are the plain values of comp_style. The first three also serve as indexes into
// compressionStylePresets, where custom has no entry to look up.
enum Style { glue = 0, punch = 1, sustain = 2, custom = 3 };

/** The plug-in's parameter tree with a link on it, as the editor holds one. */
struct LinkRig : private juce::AudioProcessorListener
{
    LinkRig()
    {
        host.addListener (this);
        link = std::make_unique<CompressionStyleLink> (host.tree, [this] { return loading.load(); });
    }

    ~LinkRig() override
    {
        // The link goes first, while the tree and the loading flag it was built with still exist.
        link.reset();
        host.removeListener (this);
    }

    // setValueNotifyingHost takes a value from 0 to 1, hence the conversion. No gesture is begun
    // here, so the gestures counted are never those of the test's own edits.
    void set (const juce::String& id, float plainValue)
    {
        auto& parameter = host.parameter (id);
        parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
    }

    float get (const juce::String& id) const { return host.tree.getRawParameterValue (id)->load(); }

    // Runs the message loop on the calling thread for about 10 ms, which is when the link's
    // pending update is delivered.
    void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (10); }

    /** Sets the compressor by hand, as a user would, then lets the link react. */
    void setValues (float ratio, float attack, float release, int detection, bool autoMakeup)
    {
        // comp_style is left alone, so the values can match one style while another is chosen.
        set ("comp_ratio", ratio);
        set ("comp_attack", attack);
        set ("comp_release", release);
        set ("comp_detection", (float) detection);
        set ("comp_auto_makeup", autoMakeup ? 1.0f : 0.0f);
        pump();
    }

    void chooseStyle (Style style)
    {
        set ("comp_style", (float) style);
        pump();
    }

    void expectValues (float ratio, float attack, float release, int detection, bool autoMakeup) const
    {
        // The tolerances allow for the conversion to 0 to 1 and back, which need not return the
        // very same float.
        EXPECT_NEAR (get ("comp_ratio"), ratio, 1.0e-4f);
        EXPECT_NEAR (get ("comp_attack"), attack, 1.0e-5f);
        EXPECT_NEAR (get ("comp_release"), release, 1.0e-5f);
        EXPECT_EQ ((int) get ("comp_detection"), detection);
        EXPECT_EQ (get ("comp_auto_makeup") > 0.5f, autoMakeup);
    }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    // Counts the beginnings of gestures, which shows whether the link wrote anything even when the
    // values would look the same afterwards.
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }

    ParameterHost host { PluginParameters::createParameterLayout() };
    std::atomic<bool> loading { false };
    std::unique_ptr<CompressionStyleLink> link;
    int gestures = 0;
};
} // namespace

TEST (CompressionStyleLink, choosingAStyleWritesItsSettings)
{
    for (const auto style : { glue, punch, sustain })
    {
        SCOPED_TRACE (style);
        LinkRig rig;
        rig.chooseStyle (custom);
        // These values match no style as a set, so choosing one has something to write.
        rig.setValues (3.0f, 0.05f, 0.7f, 2, false);
        const auto knee = rig.get ("comp_knee");

        // Choosing Custom and setting the values came first, and only what the chosen style writes
        // may count.
        rig.gestures = 0;
        rig.chooseStyle (style);
        // All five are written as a set, even one that already fits: for Sustain the detection is
        // 2 before and after, and five gestures are still expected.
        EXPECT_EQ (rig.gestures, 5) << "one gesture per written parameter";

        const auto& preset = vandrelith::compressionStylePresets[(size_t) style];
        // Every style switches the automatic make-up on, which the values set above had off.
        rig.expectValues (preset.ratio, preset.attackSeconds, preset.releaseSeconds, preset.detection, true);
        EXPECT_EQ (rig.get ("comp_knee"), knee) << "the knee is the editor's drawing, not a setting";
        EXPECT_EQ (rig.link->currentMatchedStyle(), style);
        EXPECT_EQ (rig.get ("comp_style"), (float) style);
    }
}

TEST (CompressionStyleLink, aStyleTheValuesAlreadyHoldWritesNothing)
{
    LinkRig rig;
    rig.chooseStyle (custom);
    rig.setValues (4.0f, 0.02f, 0.15f, 1, true); // Punch's values, typed in by hand
    // The match is worked out from the values alone: the chosen style is still Custom here, yet
    // the answer is Punch.
    EXPECT_EQ (rig.link->currentMatchedStyle(), punch);

    rig.gestures = 0;
    rig.chooseStyle (punch);
    EXPECT_EQ (rig.gestures, 0) << "the link wrote nothing";
}

TEST (CompressionStyleLink, customBringsBackTheValuesLeftBehind)
{
    LinkRig rig;
    rig.chooseStyle (glue);
    // The attack, release, detection and make-up stay at Glue's settings. One differing value is
    // enough to make the whole set the user's own.
    rig.set ("comp_ratio", 3.5f); // away from Glue: these are the user's own now
    rig.pump();
    EXPECT_EQ (rig.link->currentMatchedStyle(), custom);
    EXPECT_EQ (rig.get ("comp_style"), (float) glue) << "an edit never changes the style choice";

    rig.chooseStyle (punch);
    rig.expectValues (4.0f, 0.02f, 0.15f, 1, true);

    rig.chooseStyle (custom);
    // The set comes back as a whole: the edited ratio of 3.5 together with the four values that
    // were Glue's.
    rig.expectValues (3.5f, 0.03f, 0.3f, 0, true);

    // Leaving Custom for a style and coming back restores the same values again.
    rig.chooseStyle (sustain);
    // Sustain's own values were in place a moment ago. They match a style, so they must not
    // replace the kept set.
    rig.chooseStyle (custom);
    rig.expectValues (3.5f, 0.03f, 0.3f, 0, true);
}

TEST (CompressionStyleLink, customBeforeAnyCaptureChangesNothing)
{
    // A fresh link has seen no values that differ from a style, so Custom has nothing to bring
    // back.
    LinkRig rig;
    rig.gestures = 0;
    rig.chooseStyle (custom);
    rig.expectValues (2.2f, 0.03f, 0.3f, 0, true); // the defaults, which are Glue's
    EXPECT_EQ (rig.gestures, 0) << "the link wrote nothing";
}

TEST (CompressionStyleLink, matchingNeedsAutoMakeupAndEveryValueWithinTolerance)
{
    struct Case { float ratio, attack, release; int detection; bool autoMakeup; int expected; };
    // The first three rows are the styles themselves. Each of the other five changes a single
    // value of one of them: the make-up, the detection, the ratio by 0.1, the attack by 0.001 and
    // the release by 0.001. Each of these steps must already fall outside the tolerance.
    const Case cases[] = {
        { 2.2f, 0.03f, 0.3f, 0, true, glue },
        { 4.0f, 0.02f, 0.15f, 1, true, punch },
        { 8.0f, 0.001f, 0.5f, 2, true, sustain },
        { 8.0f, 0.001f, 0.5f, 2, false, custom },
        { 4.0f, 0.02f, 0.15f, 2, true, custom },
        { 4.1f, 0.02f, 0.15f, 1, true, custom },
        { 4.0f, 0.021f, 0.15f, 1, true, custom },
        { 4.0f, 0.02f, 0.151f, 1, true, custom },
    };

    LinkRig rig;
    rig.chooseStyle (custom);
    for (const auto& c : cases)
    {
        // All five values are written each time, so one rig can serve every row without leftovers
        // from the row before.
        rig.setValues (c.ratio, c.attack, c.release, c.detection, c.autoMakeup);
        EXPECT_EQ (rig.link->currentMatchedStyle(), c.expected)
            << c.ratio << " " << c.attack << " " << c.release << " " << c.detection << " " << c.autoMakeup;
    }
}

TEST (CompressionStyleLink, nothingIsWrittenWhileAPresetOrStateIsApplied)
{
    LinkRig rig;
    rig.chooseStyle (custom);
    rig.setValues (3.0f, 0.05f, 0.7f, 2, true);

    // A preset whose style differs from its stored compressor values keeps the stored values.
    rig.loading = true;
    rig.set ("comp_style", (float) sustain);
    rig.set ("comp_ratio", 5.0f);
    // The flag is down again before the message loop runs. The link must therefore have noticed
    // the load when the parameters changed, since asking only at the update would come too late
    // and write Sustain's ratio of 8 over the 5.
    rig.loading = false;
    rig.pump();
    rig.expectValues (5.0f, 0.05f, 0.7f, 2, true);

    // A load also voids a style change that was still waiting for the message thread.
    rig.set ("comp_style", (float) punch);
    rig.loading = true;
    // The style was changed outside the load, so its update is already waiting. This change during
    // the load is what cancels it, and the ratio stays 6 instead of becoming Punch's 4.
    rig.set ("comp_ratio", 6.0f);
    rig.loading = false;
    rig.pump();
    rig.expectValues (6.0f, 0.05f, 0.7f, 2, true);

    // And a load running when the update comes.
    rig.set ("comp_style", (float) glue);
    rig.loading = true;
    // No parameter changes while the flag is up this time, so only a question asked during the
    // update itself can stop Glue's values from being written.
    rig.pump();
    rig.loading = false;
    rig.expectValues (6.0f, 0.05f, 0.7f, 2, true);
}

TEST (CompressionStyleLink, withoutALinkOnlyTheStyleChanges)
{
    LinkRig rig;
    rig.chooseStyle (custom);
    rig.setValues (3.0f, 0.05f, 0.7f, 2, true);

    rig.set ("comp_style", (float) punch); // the update is pending when the editor closes
    // Destroying the link must also drop its pending update. The pump that follows would otherwise
    // deliver it to an object that is gone.
    rig.link.reset();
    rig.pump();

    rig.expectValues (3.0f, 0.05f, 0.7f, 2, true);
    EXPECT_EQ (rig.get ("comp_style"), (float) punch);
}

TEST (CompressionStyleLink, automationFromAnotherThreadIsAppliedOnTheMessageThread)
{
    LinkRig rig;
    rig.chooseStyle (custom);
    rig.setValues (3.0f, 0.05f, 0.7f, 2, true);

    // The thread only sets the style and begins no gesture, so it doesn't touch the plain gesture
    // counter. It is joined before anything is read.
    std::thread automation ([&] { rig.set ("comp_style", (float) sustain); });
    automation.join();
    // The style has changed but the message loop hasn't run, so a link that wrote directly from
    // the automation thread would already show Sustain's values here.
    rig.expectValues (3.0f, 0.05f, 0.7f, 2, true);

    rig.pump();
    rig.expectValues (8.0f, 0.001f, 0.5f, 2, true);
}
