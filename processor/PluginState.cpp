#include "processor/PluginState.h"

#include "processor/InitPresetFile.h"
#include "processor/PluginParameters.h"
#include "processor/StateXml.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <utility>

namespace vandrelith
{
namespace
{
juce::String lookUpId (const ParameterStruct& record) { return record.id.getParamID(); }

// The largest chunk holds every parameter, and every kept and unknown UI property with its longest
// name (and the "base64:" of binary data) and its longest value of the character that grows most
// when written ('"' as "&quot;"): far below what a restore reads.
static_assert ((UIState::numProperties + (size_t) UIState::maximumUnknownProperties)
                       * ((size_t) UIState::maximumNameLength + 7 + 6 * UIState::maximumValueBytes + 4)
                   + 128 * 128
               < (size_t) StateXml::maximumTextBytes / 16);

// A save that keeps meeting applies that start or end while it reads the values takes the last
// reading, with the applies then under way laid over it.
constexpr int maximumSnapshotAttempts = 8;

bool isMessageThread()
{
    // Without a message manager nothing could be posted: the calling thread is the only one.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

void writeNormalised (juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter,
                      const juce::String& id, float plainValue, float normalised)
{
    PluginState::syncStoredParameterValue (tree, id, plainValue);
    if (std::abs (parameter.getValue() - normalised) > 1.0e-6f)
        parameter.setValueNotifyingHost (normalised);
}

/** The framework's own listener on its parameter tree, which hands every stored value written there
    back to the parameter. The framework keeps it a private base, hence the explicit cast. */
juce::ValueTree::Listener* frameworkListenerOf (juce::AudioProcessorValueTreeState& tree)
{
    static_assert (std::is_base_of_v<juce::ValueTree::Listener, juce::AudioProcessorValueTreeState>);
    return (juce::ValueTree::Listener*) &tree;
}

const juce::Identifier idProperty { "id" }, valueProperty { "value" }, parameterType { "PARAM" };

juce::ValueTree parameterChild (const juce::String& id, float value)
{
    juce::ValueTree child (parameterType);
    child.setProperty (idProperty, id, nullptr);
    child.setProperty (valueProperty, value, nullptr);
    return child;
}
} // namespace

/** Makes an apply's plan visible to saves on every thread from its first write to its last. */
class PluginState::ScopedPlan
{
public:
    ScopedPlan (PluginState& stateToUse, const Plan& planToShow) : state (stateToUse), plan (planToShow)
    {
        const std::scoped_lock lock (state.shadowLock);
        state.plansUnderWay.push_back (&plan);
        ++state.plansGeneration;
    }

    ~ScopedPlan()
    {
        const std::scoped_lock lock (state.shadowLock);
        state.plansUnderWay.erase (std::find (state.plansUnderWay.begin(), state.plansUnderWay.end(), &plan));
        ++state.plansGeneration;
    }

private:
    PluginState& state;
    const Plan& plan;

    JUCE_DECLARE_NON_COPYABLE (ScopedPlan)
};

PluginState::PluginState (juce::AudioProcessorValueTreeState& mainParameters,
                          juce::AudioProcessorValueTreeState& hidden,
                          UIState& ui,
                          std::function<void()> wake)
    : parameters (mainParameters), hiddenParameters (hidden), uiState (ui), wakeMessageThread (std::move (wake))
{
    for (auto* tree : { &parameters, &hiddenParameters })
    {
        const auto& ids = tree == &parameters ? PluginParameters::parameterList : PluginParameters::hiddenParameterList;
        for (const auto& id : ids)
            if (auto* parameter = tree->getParameter (id))
                slots.push_back ({ tree, id, parameter, tree->getRawParameterValue (id), tree->state.getChildWithProperty (idProperty, id) });

        if (tree == &parameters)
            numMainSlots = slots.size();
    }

    for (size_t i = 0; i < slots.size(); ++i)
        slotsById.emplace (slots[i].id, i);

    uiShadow = UIState::propertiesOf (uiState.tree);
    uiState.tree.addListener (this);
}

PluginState::~PluginState()
{
    uiState.tree.removeListener (this);
}

//==============================================================================
PluginState::ScopedApplication::ScopedApplication (PluginState& stateToMark)
    : state (stateToMark), hostTurn (stateToMark.hostApplicationTurn, std::defer_lock)
{
    if (! isMessageThread())
        hostTurn.lock();

    state.applyingState.fetch_add (1);
    state.loadingState.fetch_add (1);
}

PluginState::ScopedApplication::~ScopedApplication()
{
    state.loadingState.fetch_sub (1);
    state.applyingState.fetch_sub (1);
}

PluginState::ScopedDirtySuppression::ScopedDirtySuppression (PluginState& stateToMark) noexcept
    : state (stateToMark)
{
    state.applyingState.fetch_add (1);
}

PluginState::ScopedDirtySuppression::~ScopedDirtySuppression()
{
    state.applyingState.fetch_sub (1);
}

//==============================================================================
void PluginState::syncStoredParameterValue (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto child = tree.state.getChildWithProperty ("id", id);
    if (child.isValid())
        child.setProperty ("value", value, nullptr);
}

void PluginState::writeParameter (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float plainValue)
{
    if (auto* parameter = tree.getParameter (id))
        writeNormalised (tree, *parameter, id, plainValue, parameter->convertTo0to1 (plainValue));
}

bool PluginState::shouldKeepCurrentValueWhenLoadingPreset (const juce::String& id, bool lockInputAndOutput)
{
    if (lockInputAndOutput && (id == lookUpId (PluginParameters::Mix::INPUT_GAIN) || id == lookUpId (PluginParameters::Mix::OUTPUT_GAIN)))
        return true;

    return id == lookUpId (PluginParameters::Analysis::MIDI_INPUT)
        || id == lookUpId (PluginParameters::Analysis::SCALE_TYPE)
        || id == lookUpId (PluginParameters::Analysis::SCALE_ROOT)
        || id == lookUpId (PluginParameters::Settings::PROCESSING_MODE);
}

//==============================================================================
PluginState::Snapshot PluginState::takeSnapshot() const
{
    Snapshot snapshot;
    snapshot.values.resize (slots.size());
    std::vector<Plan> plans;

    for (int attempt = 1;; ++attempt)
    {
        juce::uint64 generationBefore;
        {
            const std::scoped_lock lock (shadowLock);
            generationBefore = plansGeneration;
        }

        for (size_t i = 0; i < slots.size(); ++i)
            snapshot.values[i] = slots[i].value->load();

        const std::scoped_lock lock (shadowLock);
        // An apply that started or ended meanwhile may have been read half-way: read again.
        if (plansGeneration != generationBefore && attempt < maximumSnapshotAttempts)
            continue;

        for (const auto* plan : plansUnderWay)
            plans.push_back (*plan);

        snapshot.ui = uiShadow;
        for (const auto& plan : plans)
            for (const auto& property : plan.ui)
                snapshot.ui.set (property.name, property.value);
        for (const auto& property : uiWaiting)
            snapshot.ui.set (property.name, property.value);
        break;
    }

    // Applies under way are laid over the values as they will leave them.
    for (const auto& plan : plans)
        for (const auto& write : plan.writes)
            snapshot.values[write.slot] = slots[write.slot].parameter->convertFrom0to1 (write.normalisedValue);

    return snapshot;
}

juce::ValueTree PluginState::copyInHostOrder() const
{
    const auto snapshot = takeSnapshot();

    juce::ValueTree state (stateType);
    for (size_t i = 0; i < numMainSlots; ++i)
        state.appendChild (parameterChild (slots[i].id, snapshot.values[i]), nullptr);

    juce::ValueTree ui (UIState::TREE_TYPE);
    for (const auto& property : UIState::acceptable (snapshot.ui, {}))
        ui.setProperty (property.name, property.value, nullptr);
    state.appendChild (ui, nullptr);

    juce::ValueTree hidden (hiddenStateType);
    for (auto i = numMainSlots; i < slots.size(); ++i)
        hidden.appendChild (parameterChild (slots[i].id, snapshot.values[i]), nullptr);
    state.appendChild (hidden, nullptr);

    return state;
}

juce::ValueTree PluginState::copyForChunk() const
{
    auto state = copyInHostOrder();
    if (auto ui = state.getChildWithName (UIState::TREE_TYPE); ui.isValid())
        UIState::removePropertiesNotInChunk (ui);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);
    return state;
}

juce::ValueTree PluginState::copyForPreset() const
{
    auto state = copyInHostOrder();

    const auto midiInputId = lookUpId (PluginParameters::Analysis::MIDI_INPUT);
    for (auto i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty (idProperty).toString() == midiInputId)
            state.removeChild (i, nullptr);

    if (auto ui = state.getChildWithName (UIState::TREE_TYPE); ui.isValid())
        UIState::removePropertiesNotInPresets (ui);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);
    return state;
}

//==============================================================================
PluginState::Plan PluginState::planFor (const juce::ValueTree& tree, bool presetLoad) const
{
    Plan plan;

    const auto lock = getInOutLock();
    const auto isInit = static_cast<bool> (tree.getProperty (InitPresetFile::initPresetProperty, false));
    const auto outputGainId = lookUpId (PluginParameters::Mix::OUTPUT_GAIN);
    const auto percussiveId = lookUpId (PluginParameters::SubLayer::PERCUSSIVE);

    const auto skipped = [&] (const juce::String& id)
    {
        // The INIT preset always sets the output gain, lock or not.
        return presetLoad && shouldKeepCurrentValueWhenLoadingPreset (id, lock) && ! (isInit && id == outputGainId);
    };

    if (presetLoad)
    {
        // Older presets lack this switch; it must not survive from the previous preset.
        if (const auto found = slotsById.find (percussiveId); found != slotsById.end())
        {
            const auto* percussive = slots[found->second].parameter;
            const auto normalisedDefault = percussive->getDefaultValue();
            plan.writes.push_back ({ found->second, percussive->convertFrom0to1 (normalisedDefault), normalisedDefault });
        }
    }

    // The first child with each slot's "id", as the framework's own lookup finds it: hidden values
    // in the hidden tree, or at the root of a chunk that has none.
    std::vector<juce::ValueTree> sources (slots.size());
    const auto hiddenSource = tree.getChildWithName (hiddenStateType);
    const auto collect = [&] (const juce::ValueTree& parent, bool main, bool hidden)
    {
        for (const auto& child : parent)
        {
            const auto* id = child.getPropertyPointer (idProperty);
            const auto found = id != nullptr ? slotsById.find (id->toString()) : slotsById.end();
            if (found == slotsById.end() || sources[found->second].isValid())
                continue;

            if (found->second < numMainSlots ? main : hidden)
                sources[found->second] = child;
        }
    };
    collect (tree, true, ! hiddenSource.isValid());
    if (hiddenSource.isValid())
        collect (hiddenSource, false, true);

    for (size_t i = 0; i < slots.size(); ++i)
    {
        const auto& slot = slots[i];
        const auto* stored = sources[i].getPropertyPointer (valueProperty);
        if (stored == nullptr || skipped (slot.id))
            continue;

        const auto value = (float) *stored;
        if (! std::isfinite (value))
            continue;

        plan.writes.push_back ({ i, value, juce::jlimit (0.0f, 1.0f, slot.parameter->convertTo0to1 (value)) });
    }

    if (const auto uiSource = tree.getChildWithName (UIState::TREE_TYPE); uiSource.isValid())
    {
        auto properties = uiSource.createCopy();
        if (presetLoad)
            UIState::removePropertiesNotInPresets (properties);
        else
            UIState::removePropertiesNotInChunk (properties);

        plan.ui = UIState::propertiesOf (properties);
    }

    return plan;
}

void PluginState::apply (const juce::ValueTree& tree, bool presetLoad)
{
    if (! tree.isValid() || ! tree.hasType (stateType))
        return;

    const auto plan = planFor (tree, presetLoad);
    const ScopedPlan underWay (*this, plan);

    if (isMessageThread())
        applyOnMessageThread (plan);
    else
        applyElsewhere (plan);
}

void PluginState::applyOnMessageThread (const Plan& plan)
{
    // What applies on other threads left waiting is older than this one.
    catchUpOnMessageThread();

    for (const auto& write : plan.writes)
    {
        auto& slot = slots[write.slot];
        slot.stored.setProperty (valueProperty, write.plainValue, nullptr);
        if (std::abs (slot.parameter->getValue() - write.normalisedValue) > 1.0e-6f)
            slot.parameter->setValueNotifyingHost (write.normalisedValue);
    }

    writeUiProperties (plan.ui);
}

void PluginState::applyElsewhere (const Plan& plan)
{
    // The parameters' own thread-safe path, with the effect the stored value's write has on the
    // message thread: the framework hands a changed stored value to its parameter.
    for (const auto& write : plan.writes)
    {
        const auto& slot = slots[write.slot];
        if (write.plainValue != slot.value->load())
            slot.parameter->setValueNotifyingHost (slot.parameter->convertTo0to1 (write.plainValue));
        if (std::abs (slot.parameter->getValue() - write.normalisedValue) > 1.0e-6f)
            slot.parameter->setValueNotifyingHost (write.normalisedValue);
    }

    storedValuesBehind = true;

    if (! plan.ui.isEmpty())
    {
        const std::scoped_lock lock (shadowLock);
        for (const auto& property : UIState::acceptable (plan.ui, uiWaiting))
            uiWaiting.set (property.name, property.value);
    }

    if (wakeMessageThread != nullptr)
        wakeMessageThread();
}

void PluginState::writeUiProperties (const juce::NamedValueSet& properties)
{
    if (properties.isEmpty())
        return;

    for (const auto& property : UIState::acceptable (properties, UIState::propertiesOf (uiState.tree)))
        uiState.tree.setProperty (property.name, property.value, nullptr);
}

void PluginState::catchUpOnMessageThread()
{
    if (storedValuesBehind.exchange (false))
        syncStoredValues();

    juce::NamedValueSet waiting;
    {
        const std::scoped_lock lock (shadowLock);
        waiting = uiWaiting;
    }

    if (waiting.isEmpty())
        return;

    // Still waiting while they are written, so a save meanwhile sees all of them.
    writeUiProperties (waiting);

    const std::scoped_lock lock (shadowLock);
    for (const auto& property : waiting)
        if (const auto* now = uiWaiting.getVarPointer (property.name); now != nullptr && *now == property.value)
            uiWaiting.remove (property.name);
}

void PluginState::syncStoredValues()
{
    // Each stored value becomes its parameter's current one. The framework's listener is left out:
    // it would hand the value back to the parameter, which a host thread may have moved on since.
    for (auto& slot : slots)
    {
        const auto value = slot.value->load();
        const auto* stored = slot.stored.getPropertyPointer (valueProperty);
        if (slot.stored.isValid() && (stored == nullptr || (float) *stored != value))
            slot.stored.setPropertyExcludingListener (frameworkListenerOf (*slot.tree), valueProperty, value, nullptr);
    }
}

void PluginState::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    jassert (isMessageThread());

    const std::scoped_lock lock (shadowLock);
    if (const auto* value = tree.getPropertyPointer (property))
        uiShadow.set (property, *value);
    else
        uiShadow.remove (property);
}
} // namespace vandrelith
