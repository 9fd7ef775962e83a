/*
 * Builds a small four-parameter state tree for widget tests and records what a processor reports
 * to its listeners as short strings. The tree works with an undo manager of its own, so its edits
 * stay apart from any editor's. The recorder listens from construction to destruction; its
 * callbacks pass through record, which turns an index into an ID and appends under a lock.
 * takeEvents empties the list, so a test can look at one edit at a time.
 */
#include "WidgetTestSupport.h"

namespace vandrelith::test
{
namespace
{
    juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        using Attributes = juce::AudioParameterFloatAttributes;
        juce::AudioProcessorValueTreeState::ParameterLayout layout;

        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "freq", 1 }, "Freq", juce::NormalisableRange<float> (20.0f, 200.0f, 1.0f), 50.0f,
            Attributes().withLabel ("Hz").withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v)); })));
        // Stored as a fraction and shown as a percentage: the default 0.25 gives the text "25",
        // with the sign kept apart in the label.
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "percent", 1 }, "Percent", juce::NormalisableRange<float> (0.0f, 1.0f), 0.25f,
            Attributes().withLabel ("%").withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v * 100.0f)); })));
        // Here the unit is part of the text and no label is set: 0.1 reads "100 ms".
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "seconds", 1 }, "Seconds", juce::NormalisableRange<float> (0.001f, 1.0f), 0.1f,
            Attributes().withStringFromValueFunction ([] (float v, int) { return juce::String (juce::roundToInt (v * 1000.0f)) + " ms"; })));
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { "gain", 1 }, "Gain", juce::NormalisableRange<float> (-12.0f, 12.0f, 0.1f), 0.0f,
            Attributes().withLabel ("dB").withStringFromValueFunction ([] (float v, int) { return juce::String (v, 1); })));
        return layout;
    }
}

WidgetTestTree::WidgetTestTree()
    : tree (processor, &undoManager, "WIDGETS", makeLayout())
{
}

// Gives the plain value, not the normalised one, so a fresh "freq" is 50. The ID must exist,
// because the tree returns a null pointer for an unknown one.
float WidgetTestTree::valueOf (const juce::String& id) const
{
    return tree.getRawParameterValue (id)->load();
}

//==============================================================================
HostRecorder::HostRecorder (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
HostRecorder::~HostRecorder() { processor.removeListener (this); }

void HostRecorder::record (const juce::String& kind, int index)
{
    juce::String id ("?");
    // An index out of range yields null from the array, and the event is then recorded with "?".
    if (auto* parameter = dynamic_cast<juce::AudioProcessorParameterWithID*> (processor.getParameters()[index]))
        id = parameter->paramID;

    const std::scoped_lock guard (lock);
    const auto event = kind + " " + id;
    // Only the newest entry is compared: "set a", "set a", "set b", "set a" leaves three events.
    if (kind == "set" && ! events.isEmpty() && events[events.size() - 1] == event)
        return;
    events.add (event);
}

void HostRecorder::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) { record ("set", index); }
void HostRecorder::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) { record ("begin", index); }
void HostRecorder::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) { record ("end", index); }

juce::StringArray HostRecorder::takeEvents()
{
    const std::scoped_lock guard (lock);
    return std::exchange (events, {});
}

// Leaves the events in place. Since repeated sets are merged, this counts runs of sets and not
// single calls.
int HostRecorder::countOf (const juce::String& event)
{
    const std::scoped_lock guard (lock);
    int count = 0;
    for (const auto& e : events)
        count += e == event ? 1 : 0;
    return count;
}
} // namespace vandrelith::test
