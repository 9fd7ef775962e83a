// Every kind of widget edit, made right after a mixer-style named edit on a real parameter tree:
// one Undo must take back exactly that last edit, and the host must see the change gestures the
// widgets are meant to send.

#include "WidgetTestSupport.h"

#include "gui/support/EditorHarness.h"
#include "gui/support/Pointer.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/MirroredRangeSlider.h"
#include "gui/toolkit/ModelGrid.h"
#include "gui/toolkit/RangeSlider.h"
#include "gui/toolkit/ScaleSelector.h"
#include "processor/PluginParameters.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <map>

using namespace vandrelith;
using namespace vandrelith::test;

namespace
{
const auto button = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto commandButton = juce::ModifierKeys (juce::ModifierKeys::commandModifier | juce::ModifierKeys::leftButtonModifier);
const auto altButton = juce::ModifierKeys (juce::ModifierKeys::altModifier | juce::ModifierKeys::leftButtonModifier);

// One editor harness with the widgets under test attached to its processor's real parameters. The
// widgets are not children of an editor; the tests send mouse events or typed text straight to
// them.
struct Widgets
{
    Widgets()
    {
        drive.attachToParameter (tree, "sat_drive");
        drive.setBounds (0, 0, 300, 20);
        range.attachToParameters (tree, "pitch_min", "pitch_max");
        range.setBounds (0, 0, 400, 20);
        band.attachToParameters (tree, "sub_width_low", "sub_width_high");
        band.setBounds (0, 0, 300, 20);
        model.setOptions ({ "Tube", "Tape", "Diode", "Vintage", "Crystal" });
        model.attachToParameter (tree, "sat_model");
        model.setBounds (0, 0, 300, 40);
        scale.typeParameter = tree.getParameter ("pitch_scale_type");
        scale.undoManager = tree.undoManager;
        scale.typeValue = tree.getRawParameterValue ("pitch_scale_type");
        scale.rootValue = tree.getRawParameterValue ("pitch_scale_root");
        scale.setBounds (0, 0, 225, 20);

        // Away from the defaults, so the resets have something to undo.
        setPlain ("sat_drive", 60.0f);
        setPlain ("pitch_min", 80.0f);
        setPlain ("pitch_max", 900.0f);
        flush();
    }

    // The host call takes a normalised value, hence the conversion. No gesture and no new
    // transaction is opened, so at the next flush the change joins whatever undo step is open.
    void setPlain (const juce::String& id, float value)
    {
        auto* parameter = tree.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** The tree records parameter changes into the undo manager when it copies them into its state
        (every 20 to 500 ms on its timer); here that happens at once after each edit, as it would
        between two edits of a user. */
    void flush() { tree.copyState(); }

    /** A mixer cell's edit: its named transaction opened before its gesture. */
    void namedMixerEdit (float gainDb)
    {
        // The undo manager gathers everything into this named step until another transaction
        // begins. A widget that failed to open its own would have its edit merged in here, and one
        // Undo would then take back the gain as well.
        harness.getProcessor().undoManager.beginNewTransaction ("Mixer plot edit");
        auto* gain = tree.getParameter ("out_gain");
        gain->beginChangeGesture();
        gain->setValueNotifyingHost (gain->convertTo0to1 (gainDb));
        gain->endChangeGesture();
        // Puts the gain change into the named step now. Left for later, it would be recorded
        // together with the widget's edit.
        flush();
    }

    // Reads the live plain values of every listed parameter, so a comparison also catches an edit
    // or undo that touches a parameter it should leave alone.
    std::map<juce::String, float> values() const
    {
        std::map<juce::String, float> result;
        for (const auto& id : PluginParameters::parameterList)
            result[id] = tree.getRawParameterValue (id)->load();
        return result;
    }

    // A whole press, move and release at a fixed height. With from equal to to it becomes a click
    // without movement, which the command-click case uses.
    void drag (juce::Slider& slider, float from, float to, juce::ModifierKeys mods = button)
    {
        slider.mouseDown (mouseEventOn (slider, { from, 10.0f }, mods));
        slider.mouseDrag (mouseEventOn (slider, { to, 10.0f }, mods, 1, true));
        slider.mouseUp (mouseEventOn (slider, { to, 10.0f }, mods.withoutMouseButtons()));
    }

    // Must stay the first member: the tree reference and the widgets below are initialised from
    // it, and being destroyed last it outlives them.
    EditorHarness harness;
    juce::AudioProcessorValueTreeState& tree = harness.getProcessor().parameters;
    HorizontalSlider drive { harness.lookAndFeel, "Drive" };
    RangeSlider range { harness.lookAndFeel, "Range" };
    MirroredRangeSlider band { harness.lookAndFeel, "Bandwidth" };
    ModelGrid model { harness.lookAndFeel };
    ScaleSelector scale { harness.lookAndFeel };
};

// Empty text means that nothing differs. The comparison is exact, and both maps need the same IDs,
// since at() throws on a missing one. A gain of 1 where -1.5 was expected reads "out_gain: 1
// instead of -1.5; ".
juce::String differences (const std::map<juce::String, float>& expected, const std::map<juce::String, float>& actual)
{
    juce::String text;
    for (const auto& [id, value] : expected)
        if (actual.at (id) != value)
            text << id << ": " << actual.at (id) << " instead of " << value << "; ";
    return text;
}
} // namespace

TEST (WidgetUndo, afterANamedMixerEditOneUndoTakesBackExactlyTheWidgetsEditWithThePartsGestures)
{
    Widgets w;

    struct Case
    {
        const char* what;
        std::function<void (Widgets&)> edit;
        juce::StringArray hostSees;
        std::function<void (Widgets&)> prepare = {}; // before the named edit, in an undo step of its own
    };

    // The expected events are part of each case. Typed values send bare sets, while drags wrap
    // theirs in gestures. A range drag opens gestures on both ends even if one end moves, so
    // "range drag" expects two begins but a set for pitch_max alone. The command-click expects an
    // empty gesture from the press, then a second one that carries the reset. Repeated sets during
    // a drag show once, as the recorder merges them. "scale ON" needs the scale switched off
    // first, which its prepare step does in a transaction of its own.
    const Case cases[] = {
        { "typed slider value", [] (Widgets& f) { f.drive.applyTextEntry ("50"); }, { "set sat_drive" } },
        { "Alt-click reset", [] (Widgets& f) { f.drive.slider.mouseDown (mouseEventOn (f.drive.slider, { 60.0f, 10.0f }, altButton)); },
          { "begin sat_drive", "set sat_drive", "end sat_drive" } },
        { "command-click reset", [] (Widgets& f) { f.drag (f.drive.slider, 60.0f, 60.0f, commandButton); },
          { "begin sat_drive", "end sat_drive", "begin sat_drive", "set sat_drive", "end sat_drive" } },
        { "slider drag", [] (Widgets& f) { f.drag (f.drive.slider, 40.0f, 120.0f); },
          { "begin sat_drive", "set sat_drive", "end sat_drive" } },
        { "range drag", [] (Widgets& f) { f.drag (f.range.slider, 225.0f, 150.0f); },
          { "begin pitch_min", "begin pitch_max", "set pitch_max", "end pitch_min", "end pitch_max" } },
        { "typed range", [] (Widgets& f) { f.range.applyTextEntry ("100, 700"); }, { "set pitch_min", "set pitch_max" } },
        { "typed band", [] (Widgets& f) { f.band.applyTextEntry ("7, 25"); }, { "set sub_width_low", "set sub_width_high" } },
        { "band drag", [] (Widgets& f) { f.drag (f.band.slider, 10.0f, 20.0f); },
          { "begin sub_width_low", "begin sub_width_high", "set sub_width_low", "end sub_width_low", "end sub_width_high" } },
        { "option grid click", [] (Widgets& f) { f.model.mouseDown (mouseEventOn (f.model, f.model.getCellBounds (4).getCentre())); },
          { "begin sat_model", "set sat_model", "end sat_model" } },
        { "scale OFF", [] (Widgets& f) { f.scale.mouseDown (mouseEventOn (f.scale, f.scale.zoneBounds (ScaleSelector::offPill).getCentre())); },
          { "set pitch_scale_type" } },
        { "scale ON", [] (Widgets& f) { f.scale.lastType = 3; f.scale.mouseDown (mouseEventOn (f.scale, f.scale.zoneBounds (ScaleSelector::onPill).getCentre())); },
          { "set pitch_scale_type" },
          [] (Widgets& f) { f.harness.getProcessor().undoManager.beginNewTransaction(); f.setPlain ("pitch_scale_type", 0.0f); f.flush(); } },
    };

    // Alternates between 1 and -1.5 dB (-1 - 0.5 = -1.5, then 1.5 - 0.5 = 1). The cases share one
    // rig and Undo leaves the mixer edit standing, so a constant gain would make the next named
    // edit change nothing.
    float gain = 1.0f;
    for (const auto& c : cases)
    {
        if (c.prepare != nullptr)
            c.prepare (w);

        w.namedMixerEdit (gain);
        gain = -gain - 0.5f;
        // Taken after the mixer edit, so this is the state that one Undo has to restore, new gain
        // included.
        const auto before = w.values();
        // Created after the mixer edit to keep that edit's gesture out of the list. It lasts for
        // one case, so no events carry over to the next.
        HostRecorder host (w.harness.getProcessor());

        c.edit (w);
        // Undo knows only changes already copied into the state, so this has to come before the
        // undo below.
        w.flush();
        EXPECT_EQ (host.takeEvents().joinIntoString (", "), c.hostSees.joinIntoString (", ")) << c.what;

        const auto after = w.values();
        // With no change from the widget, Undo would reach back to the mixer edit and the check
        // below would fail with a misleading message.
        EXPECT_NE (differences (before, after), "") << c.what << ": the edit changed nothing";

        w.harness.getProcessor().undoManager.undo();
        // Fails if Undo takes back too little, and also if it takes the mixer edit along.
        EXPECT_EQ (differences (before, w.values()), "") << c.what;
        w.harness.dispatchMessages();
    }
}

TEST (WidgetUndo, aDoubleClickResetOfARangeSliderIsOneUndoStep)
{
    Widgets w;
    w.namedMixerEdit (3.0f);

    auto& inner = w.range.slider;
    // The position is relative to the inner slider, so the slider's own offset is added to get a
    // point on the low handle in the outer widget's coordinates.
    const auto x = (float) inner.getX() + (float) inner.getPositionOfValue (inner.getMinValue());
    std::map<juce::String, float> beforeReset;
    {
        DesktopPointer pointer (w.range);
        pointer.click ({ x, 10.0f });
        // The first click of the pair may be an edit in its own right. Flushing it and taking the
        // snapshot between the clicks makes the state after that click the one Undo must return
        // to.
        w.flush();
        beforeReset = w.values();
        pointer.click ({ x, 10.0f });
    }
    w.flush();
    // The double-click lands on the low handle, yet both ends return to their defaults, away from
    // the 80 and 900 set by the rig. Both changes have to sit in one undo step for the check below
    // to hold.
    EXPECT_FLOAT_EQ (w.values().at ("pitch_min"), 45.0f);
    EXPECT_FLOAT_EQ (w.values().at ("pitch_max"), 2000.0f);

    w.harness.getProcessor().undoManager.undo();
    EXPECT_EQ (differences (beforeReset, w.values()), "");
}
