/*
 * Checks the shared view base class through ProbeView, a view that records the hooks called on it.
 * Layout turns design units into pixels by the UI scale; tooltips pass from the pointer through
 * the view into the shared UI state and are cleared after a delay; themes go down the component
 * tree, while UI state and parameter changes reach the views separately. Changes made on another
 * thread must arrive in a view's hooks on the message thread, and not once the view is being
 * destroyed. The tests advance the harness clock themselves, so delays are checked to the
 * millisecond.
 */
#include "gui/toolkit/Component.h"
#include "processor/UIState.h"
#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vandrelith;
using vandrelith::test::DesktopPointer;
using vandrelith::test::EditorHarness;

namespace
{
/** A view that records its hooks and lays out whatever children it is given. */
class ProbeView : public vandrelith::Component
{
public:
    explicit ProbeView (Context& c) : vandrelith::Component (c) {}

    void themeChanged (Theme t) override { themes.push_back (t); }
    void freqDisplayChanged (bool on) override { modes.push_back (on); }
    // Stores the mode and the thread as they are during the call, because a check made afterwards
    // could no longer tell whether the display mode had already switched.
    void uiStateChanged (const juce::Identifier& property) override
    {
        changes.push_back ({ property.toString(), getFreqDisplayMode(), juce::MessageManager::existsAndIsCurrentThread() });
    }
    void onParameterChanged (const juce::String& id, float value) override { parameterChanges.push_back ({ id, value }); }

    // With toLayOut empty nothing is added, and the base class asks again at the next resize; once
    // something has been added, a later resize does not ask again.
    void defineLayout() override
    {
        ++defineLayoutCalls;
        for (const auto& [child, rect] : toLayOut)
            layout.add (*child, rect.getX(), rect.getY(), rect.getWidth(), rect.getHeight());
    }

    using vandrelith::Component::deferTooltipClear;
    using vandrelith::Component::publishTooltipText;
    // Goes up by one for a single publish, so tests can count publishes even when the text stays
    // the same.
    int generation() const { return tooltipGeneration; }
    void setOwnTooltip (const juce::String& text) { tooltipText = text; }

    struct Change { juce::String property; bool freqDisplayAtCall; bool onMessageThread; };
    std::vector<Theme> themes;
    std::vector<bool> modes;
    std::vector<Change> changes;
    std::vector<std::pair<juce::String, float>> parameterChanges;
    std::vector<std::pair<juce::Component*, juce::Rectangle<float>>> toLayOut;
    int defineLayoutCalls = 0;
};

juce::String tooltip (EditorHarness& h) { return h.getUiState().get (UIState::TOOLTIP_TEXT).toString(); }
void setTooltipsShown (EditorHarness& h, bool shown) { h.getUiState().set (UIState::SHOW_TOOLTIPS, shown); }

/** A 100 x 100 view with one 50 x 50 child at its top left. */
struct ViewWithChild
{
    explicit ViewWithChild (bool tooltipsShown)
    {
        setTooltipsShown (h, tooltipsShown);
        view.setBounds (0, 0, 100, 100);
        view.addAndMakeVisible (child);
        child.setBounds (0, 0, 50, 50);
    }

    // The view needs the harness context, so the harness comes first; the child is destroyed first
    // and then removes itself from the view. Tests also unpack these fields by position, so a new
    // order would change what their names bind to.
    EditorHarness h;
    ProbeView view { h.context };
    juce::Component child;
};
} // namespace

TEST (ViewLayout, designUnitsBecomePixelsEachRoundedHalvesToEven)
{
    // Exact halves go to the even neighbour: 15 x 0.5 = 7.5 becomes 8, 25 x 0.5 = 12.5 becomes 12,
    // and -2.5 becomes -2.
    struct Case { float value, scale; int pixels; };
    const Case cases[] = {
        { 15.0f, 0.5f, 8 }, { 25.0f, 0.5f, 12 }, { 5.0f, 1.3f, 6 }, { 5.0f, 1.5f, 8 }, { 15.0f, 1.5f, 22 },
        { 25.0f, 1.5f, 38 }, { 681.0f, 1.0f, 681 }, { 616.1359f, 1.0f, 616 }, { 0.5f, 1.0f, 0 }, { 1.5f, 1.0f, 2 },
        { -2.5f, 1.0f, -2 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (Layout::toPixels (c.value, c.scale), c.pixels) << c.value << " x " << c.scale;
}

TEST (ViewLayout, childrenAreLaidOutAtTheFirstResizeAndFollowEveryNewScale)
{
    EditorHarness h (0.5f);
    ProbeView view (h.context);
    juce::Component child;

    view.setSize (100, 100);
    EXPECT_EQ (view.defineLayoutCalls, 1); // adds nothing: asked again next time

    view.toLayOut.push_back ({ &child, { 15.0f, 15.0f, 25.0f, 25.0f } });
    view.setSize (200, 200);
    EXPECT_EQ (view.defineLayoutCalls, 2);
    EXPECT_EQ (child.getParentComponent(), &view);
    EXPECT_TRUE (child.isVisible());
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (8, 8, 12, 12));

    h.lookAndFeel.setUiScale (1.5f);
    view.setSize (300, 300);
    // The count stays at 2 because the stored design units are scaled afresh: 15 x 1.5 = 22.5
    // gives 22 and 25 x 1.5 = 37.5 gives 38.
    EXPECT_EQ (view.defineLayoutCalls, 2);
    EXPECT_EQ (child.getBounds(), juce::Rectangle<int> (22, 22, 38, 38));
}

TEST (ViewTooltips, aChildsTooltipIsWrittenOnEnterAndClearedFiftyMillisecondsAfterLeaving)
{
    EditorHarness h;
    setTooltipsShown (h, true);
    ProbeView view (h.context);
    juce::Component first, second;
    view.setBounds (0, 0, 200, 100);
    view.addAndMakeVisible (first);
    view.addAndMakeVisible (second);
    first.setBounds (0, 0, 50, 50);
    second.setBounds (100, 0, 50, 50);
    view.setChildTooltip (first, "First");
    view.setChildTooltip (second, "Second");

    DesktopPointer pointer (view);
    pointer.moveTo ({ 10, 10 });
    EXPECT_EQ (tooltip (h), "First");

    pointer.moveTo ({ 80, 80 });
    h.advance (49.0);
    EXPECT_EQ (tooltip (h), "First");
    h.advance (1.0);
    EXPECT_EQ (tooltip (h), "");

    // Moving on to a sibling within the 50 ms shows the sibling's text and cancels the clear.
    pointer.moveTo ({ 10, 10 });
    pointer.moveTo ({ 110, 10 });
    EXPECT_EQ (tooltip (h), "Second");
    // Twice the delay, so a clear left over from the first child would have struck by now.
    h.advance (100.0);
    EXPECT_EQ (tooltip (h), "Second");

    // Another view's text written in between survives the pending clear.
    pointer.moveTo ({ 80, 80 });
    // This view shares the UI state, so its text replaces "Second" while the first view's clear is
    // still waiting; that clear must leave it alone.
    ProbeView other (h.context);
    other.publishTooltipText ("Other");
    h.advance (100.0);
    EXPECT_EQ (tooltip (h), "Other");
}

TEST (ViewTooltips, withTooltipsOffEnteringWritesNothingAndLeavingOnlyEverWritesEmptyText)
{
    ViewWithChild scene (false);
    auto& [h, view, child] = scene;
    view.setChildTooltip (child, "Hidden");

    std::vector<juce::String> written;
    // Notes down the tooltip texts in the order they are written, which shows writes that a later
    // one would hide from a look at the final state.
    struct Recorder : juce::ValueTree::Listener
    {
        std::vector<juce::String>& out;
        explicit Recorder (std::vector<juce::String>& o) : out (o) {}
        void valueTreePropertyChanged (juce::ValueTree& t, const juce::Identifier& p) override
        {
            if (p == UIState::TOOLTIP_TEXT.key)
                out.push_back (t[p].toString());
        }
    } recorder (written);
    h.getUiState().tree.addListener (&recorder);
    // A value tree reports a property only when its value changes, so some text must be there for
    // the clear to be seen. The listener hears this write too, hence the emptied record.
    h.getUiState().set (UIState::TOOLTIP_TEXT, "Stale");
    written.clear();

    DesktopPointer pointer (view);
    pointer.moveTo ({ 10, 10 });
    EXPECT_TRUE (written.empty());
    EXPECT_EQ (tooltip (h), "Stale");

    pointer.moveTo ({ 80, 80 });
    h.advance (60.0);
    EXPECT_EQ (written, (std::vector<juce::String> { "" }));
    // The tree keeps only a pointer to the recorder, and the recorder goes out of scope before the
    // harness that owns the state.
    h.getUiState().tree.removeListener (&recorder);
}

TEST (ViewTooltips, movingOntoANestedPartOfAChildKeepsItsTooltip)
{
    ViewWithChild scene (true);
    auto& [h, view, child] = scene;
    juce::Component nested;
    child.addAndMakeVisible (nested);
    nested.setBounds (20, 20, 20, 20);
    view.setChildTooltip (child, "Child");

    DesktopPointer pointer (view);
    pointer.moveTo ({ 5, 5 });
    ASSERT_EQ (tooltip (h), "Child");
    const auto generation = view.generation();

    // JUCE reports an exit from the child here although the pointer is still within its bounds, so
    // a clear started by that exit must not take effect.
    pointer.moveTo ({ 30, 30 }); // onto the nested part
    h.advance (100.0);
    EXPECT_EQ (tooltip (h), "Child");

    pointer.moveTo ({ 5, 5 }); // back to the child itself
    h.advance (100.0);
    EXPECT_EQ (tooltip (h), "Child");
    EXPECT_GE (view.generation(), generation); // republished, never cleared

    pointer.moveTo ({ 90, 90 });
    h.advance (60.0);
    EXPECT_EQ (tooltip (h), "");
}

TEST (ViewTooltips, anEmptyTextKeepsTheEarlierTooltipAndTheSameTextAddsNoSecondListener)
{
    ViewWithChild scene (true);
    auto& [h, view, child] = scene;

    view.setChildTooltip (child, "Kept");
    view.setChildTooltip (child, "");
    view.setChildTooltip (child, "Kept");

    DesktopPointer pointer (view);
    // Read after the three calls above so that only the pointer's entry is counted; a second
    // listener would publish twice and give before + 2.
    const auto before = view.generation();
    pointer.moveTo ({ 10, 10 });
    EXPECT_EQ (tooltip (h), "Kept");
    EXPECT_EQ (view.generation(), before + 1); // one listener published once

    view.setChildTooltip (child, "Replaced");
    // Leaving and coming back gives a fresh entry, which must show the new text.
    pointer.moveTo ({ 80, 80 });
    pointer.moveTo ({ 10, 10 });
    EXPECT_EQ (tooltip (h), "Replaced");
}

TEST (ViewTooltips, aViewsOwnTooltipFollowsThePointerOverTheView)
{
    EditorHarness h;
    setTooltipsShown (h, true);
    // The plain parent gives the pointer somewhere to go outside the view, which is itself the
    // component being entered and left.
    juce::Component window;
    window.setBounds (0, 0, 100, 100);
    ProbeView view (h.context);
    view.setOwnTooltip ("Own");
    window.addAndMakeVisible (view);
    view.setBounds (0, 0, 50, 50);

    DesktopPointer pointer (window);
    pointer.moveTo ({ 10, 10 });
    EXPECT_EQ (tooltip (h), "Own");
    pointer.moveTo ({ 80, 80 });
    h.advance (50.0);
    EXPECT_EQ (tooltip (h), "");
}

TEST (ViewClickable, aClickableChildShowsTheHandAndFadesOnlyWhenItsAlphasDiffer)
{
    EditorHarness h;
    ProbeView view (h.context);
    juce::Component steady, fading;
    view.setBounds (0, 0, 100, 100);
    view.addAndMakeVisible (steady);
    view.addAndMakeVisible (fading);
    steady.setBounds (0, 0, 40, 40);
    fading.setBounds (50, 0, 40, 40);

    // Equal alphas mean no fading at all: the child keeps its full alpha of 1, not 0.85.
    view.setChildClickable (steady, 0.85f, 0.85f);
    view.setChildClickable (fading, 0.85f, 1.0f);
    EXPECT_EQ (steady.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    EXPECT_EQ (steady.getAlpha(), 1.0f);
    EXPECT_NEAR (fading.getAlpha(), 0.85f, 0.01f);

    DesktopPointer pointer (view);
    pointer.moveTo ({ 60, 10 });
    EXPECT_EQ (fading.getAlpha(), 1.0f);
    pointer.moveTo ({ 10, 10 });
    EXPECT_NEAR (fading.getAlpha(), 0.85f, 0.01f);
    EXPECT_EQ (steady.getAlpha(), 1.0f);
}

TEST (ViewTree, themeAndDisplayModeReachEveryViewUntilAPlainComponentIntervenes)
{
    EditorHarness h;
    ProbeView root (h.context), child (h.context), grandChild (h.context), hidden (h.context);
    juce::Component plain;
    root.addAndMakeVisible (child);
    child.addAndMakeVisible (grandChild);
    root.addAndMakeVisible (plain);
    plain.addAndMakeVisible (hidden);

    root.setTheme (Theme::light);
    for (auto* view : { &root, &child, &grandChild })
        EXPECT_EQ (view->themes, (std::vector<Theme> { Theme::light }));
    EXPECT_TRUE (hidden.themes.empty());

    // The same theme again re-applies the colours everywhere (how a new signature colour spreads).
    root.setTheme (Theme::light);
    for (auto* view : { &root, &child, &grandChild })
        EXPECT_EQ (view->themes.size(), 2u);

    // "freqDisplay": 1 is on, anything else off; uiStateChanged comes after the switch.
    struct Case { int value; bool on; };
    for (const auto& c : { Case { 0, false }, Case { 1, true }, Case { 2, false } })
    {
        h.getUiState().set (UIState::FREQ_DISPLAY, c.value);
        // Here hidden takes part too, although the theme did not get past the plain component: the
        // display mode comes from the UI state the views share, not down the component tree.
        for (auto* view : { &root, &child, &grandChild, &hidden })
        {
            EXPECT_EQ (view->getFreqDisplayMode(), c.on) << c.value;
            ASSERT_FALSE (view->changes.empty());
            EXPECT_EQ (view->changes.back().property, "freqDisplay");
            EXPECT_EQ (view->changes.back().freqDisplayAtCall, c.on);
        }
    }
}

TEST (ViewTree, uiStateWrittenOnAnotherThreadReachesViewsOnlyOnTheMessageThread)
{
    EditorHarness h;
    auto view = std::make_unique<ProbeView> (h.context);

    std::thread writer ([&] { h.getUiState().tree.setProperty (UIState::HOVERED_SOURCE.key, 3, nullptr); });
    writer.join();
    // The write has finished, but the message thread has not run anything since, so the hook must
    // not have been called.
    EXPECT_TRUE (view->changes.empty());

    h.advance (1.0);
    ASSERT_EQ (view->changes.size(), 1u);
    EXPECT_EQ (view->changes[0].property, "hoveredSource");
    EXPECT_TRUE (view->changes[0].onMessageThread);

    // A view gone before the message thread gets to it hears nothing and nothing breaks.
    std::thread lateWriter ([&] { h.getUiState().tree.setProperty (UIState::HOVERED_SOURCE.key, 4, nullptr); });
    lateWriter.join();
    view.reset();
    h.advance (1.0);
}

TEST (ViewParameters, registeredParametersReachTheHookUntilTheViewIsGone)
{
    EditorHarness h;
    auto view = std::make_unique<ProbeView> (h.context);
    // The two ids live in separate parameter trees, so each needs its own register call; both end
    // in onParameterChanged.
    view->registerParameter ("sub_gain");
    view->registerHiddenParameter ("processing_mode");

    auto* gain = h.context.parameters.getParameter ("sub_gain");
    auto* mode = h.context.hiddenParameters.getParameter ("processing_mode");
    ASSERT_NE (gain, nullptr);
    ASSERT_NE (mode, nullptr);

    gain->setValueNotifyingHost (gain->convertTo0to1 (-6.0f));
    mode->setValueNotifyingHost (1.0f);
    // No harness step is needed: a change made on the message thread calls the hook directly.
    ASSERT_EQ (view->parameterChanges.size(), 2u);
    EXPECT_EQ (view->parameterChanges[0].first, "sub_gain");
    EXPECT_NEAR (view->parameterChanges[0].second, -6.0f, 0.01f);
    EXPECT_EQ (view->parameterChanges[1].first, "processing_mode");

    // The parameter outlives the view, so a listener left registered would be called on a
    // destroyed object.
    view.reset();
    gain->setValueNotifyingHost (gain->convertTo0to1 (0.0f)); // no listener left behind
}

namespace
{
/** A subclass that registers a parameter and then, still in its own constructor, has a host's
    automation thread change it; it does the same again in its destructor. It records on which thread
    its hook ran and whether its own part was whole then. */
class BuiltAndTakenApartUnderAutomation : public vandrelith::Component
{
public:
    struct Call
    {
        bool onMessageThread;
        bool whole;
    };

    BuiltAndTakenApartUnderAutomation (Context& c, juce::RangedAudioParameter& p, std::vector<Call>& record)
        : vandrelith::Component (c), parameter (p), calls (record)
    {
        // Registering comes first so that the change hits a live listener while this object is
        // half built. Inside this constructor a virtual call already resolves to the override
        // below, so a premature call would be recorded with whole still false.
        registerParameter (parameter.getParameterID());
        changeFromAnotherThread (0.25f);
        whole = true;
    }

    ~BuiltAndTakenApartUnderAutomation() override
    {
        // The base class is still intact here, because its destructor runs after this one, so the
        // change below meets a view that is only partly gone.
        whole = false;
        changeFromAnotherThread (0.75f);
    }

    void onParameterChanged (const juce::String&, float) override
    {
        calls.push_back ({ juce::MessageManager::existsAndIsCurrentThread(), whole });
    }

private:
    void changeFromAnotherThread (float normalised)
    {
        // Joined at once, so the change is made in full before the constructor or destructor goes
        // on.
        std::thread automation ([this, normalised] { parameter.setValueNotifyingHost (normalised); });
        automation.join();
    }

    juce::RangedAudioParameter& parameter;
    std::vector<Call>& calls;
    bool whole = false;
};
} // namespace

TEST (ViewParameters, aChangeFromAnotherThreadReachesAViewOnlyWholeAndOnTheMessageThread)
{
    EditorHarness h;
    auto* gain = h.context.parameters.getParameter ("sub_gain");
    ASSERT_NE (gain, nullptr);

    std::vector<BuiltAndTakenApartUnderAutomation::Call> calls;
    auto view = std::make_unique<BuiltAndTakenApartUnderAutomation> (h.context, *gain, calls);
    EXPECT_TRUE (calls.empty()) << "the hook ran while the view was being built";

    // The change made while it was being built is not lost: it arrives on the view's next frame.
    h.advance (ManualUiClock::frameMs);
    ASSERT_EQ (calls.size(), 1u);
    EXPECT_TRUE (calls[0].onMessageThread);
    EXPECT_TRUE (calls[0].whole);

    view.reset();
    EXPECT_EQ (calls.size(), 1u) << "the hook ran while the view was being taken apart";
    // A delivery left pending by the change to 0.75 in the destructor would show up here.
    h.advance (ManualUiClock::frameMs);
    EXPECT_EQ (calls.size(), 1u);
}

TEST (ViewParameters, aValueTextCarriesItsLabelWhenTheParameterHasOne)
{
    juce::AudioParameterFloat withLabel ({ "a", 1 }, "A", { -12.0f, 12.0f }, 3.0f, juce::AudioParameterFloatAttributes().withLabel ("dB"));
    juce::AudioParameterFloat withoutLabel ({ "b", 1 }, "B", { 0.0f, 10.0f }, 2.5f);

    // The label follows the value after one space; without a label no space is added, and a null
    // parameter gives an empty text.
    EXPECT_EQ (formatParamValue (&withLabel), withLabel.getCurrentValueAsText() + " dB");
    EXPECT_EQ (formatParamValue (&withoutLabel), withoutLabel.getCurrentValueAsText());
    EXPECT_EQ (formatParamValue (nullptr), "");
}
