#include "processor/PluginState.h"

#include "processor/InitPresetFile.h"
#include "processor/PluginParameters.h"

#include <cmath>
#include <utility>

namespace vandrelith
{
namespace
{
juce::String lookUpId (const ParameterStruct& record) { return record.id.getParamID(); }

bool isMessageThread()
{
    // Without a message manager nothing could be posted: the calling thread is the only one.
    const auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    return messageManager == nullptr || messageManager->isThisTheMessageThread();
}

/** The framework keeps "PARAM" children in the order of its own lookup table; saved states list them
    in host order, other children after them in their order. */
void putParametersInHostOrder (juce::ValueTree& state, const juce::StringArray& ids)
{
    struct HostOrder
    {
        const juce::StringArray& ids;

        int rank (const juce::ValueTree& child) const
        {
            const auto index = child.hasType ("PARAM") ? ids.indexOf (child.getProperty ("id").toString()) : -1;
            return index >= 0 ? index : ids.size();
        }

        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const { return rank (a) - rank (b); }
    };

    HostOrder order { ids };
    state.sort (order, nullptr, true);
}

void writeNormalised (juce::AudioProcessorValueTreeState& tree, juce::RangedAudioParameter& parameter,
                      const juce::String& id, float plainValue, float normalised)
{
    PluginState::syncStoredParameterValue (tree, id, plainValue);
    if (std::abs (parameter.getValue() - normalised) > 1.0e-6f)
        parameter.setValueNotifyingHost (normalised);
}

void copyProperties (const juce::ValueTree& from, juce::ValueTree& to)
{
    for (int i = 0; i < from.getNumProperties(); ++i)
    {
        const auto name = from.getPropertyName (i);
        to.setProperty (name, from.getProperty (name), nullptr);
    }
}
} // namespace

PluginState::PluginState (juce::AudioProcessorValueTreeState& mainParameters,
                          juce::AudioProcessorValueTreeState& hidden,
                          UIState& ui,
                          std::function<void()> wake)
    : parameters (mainParameters), hiddenParameters (hidden), uiState (ui), wakeMessageThread (std::move (wake))
{
}

//==============================================================================
PluginState::ScopedApplication::ScopedApplication (PluginState& stateToMark)
    : state (stateToMark), lock (stateToMark.applicationLock)
{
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
juce::ValueTree PluginState::copyInHostOrder()
{
    // Held while copying, so a restore that is half-way onto the live trees is never saved half.
    const juce::ScopedLock applying (applicationLock);
    const juce::ScopedLock lock (deferredUiLock);

    auto state = parameters.copyState();
    overlayDeferredUiProperties (state);
    putParametersInHostOrder (state, PluginParameters::parameterList);

    auto hidden = hiddenParameters.copyState();
    putParametersInHostOrder (hidden, PluginParameters::hiddenParameterList);
    state.appendChild (hidden, nullptr);
    return state;
}

juce::ValueTree PluginState::copyForChunk()
{
    auto state = copyInHostOrder();
    if (auto ui = state.getChildWithName (UIState::TREE_TYPE); ui.isValid())
        UIState::removePropertiesNotInChunk (ui);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);
    return state;
}

juce::ValueTree PluginState::copyForPreset()
{
    auto state = copyInHostOrder();

    const auto midiInputId = lookUpId (PluginParameters::Analysis::MIDI_INPUT);
    for (auto i = state.getNumChildren(); --i >= 0;)
        if (state.getChild (i).getProperty ("id").toString() == midiInputId)
            state.removeChild (i, nullptr);

    if (auto ui = state.getChildWithName (UIState::TREE_TYPE); ui.isValid())
        UIState::removePropertiesNotInPresets (ui);
    state.setProperty ("pluginVersion", pluginVersion, nullptr);
    return state;
}

//==============================================================================
void PluginState::apply (const juce::ValueTree& tree, bool presetLoad)
{
    if (! tree.isValid() || ! tree.hasType (parameters.state.getType()))
        return;

    const auto lock = getInOutLock();
    const auto isInit = static_cast<bool> (tree.getProperty (InitPresetFile::initPresetProperty, false));
    const auto outputGainId = lookUpId (PluginParameters::Mix::OUTPUT_GAIN);

    const auto skipped = [&] (const juce::String& id)
    {
        // The INIT preset always sets the output gain, lock or not.
        return presetLoad && shouldKeepCurrentValueWhenLoadingPreset (id, lock) && ! (isInit && id == outputGainId);
    };

    if (presetLoad)
    {
        // Older presets lack this switch; it must not survive from the previous preset.
        const auto id = lookUpId (PluginParameters::SubLayer::PERCUSSIVE);
        if (auto* percussive = parameters.getParameter (id))
        {
            const auto normalisedDefault = percussive->getDefaultValue();
            writeNormalised (parameters, *percussive, id, percussive->convertFrom0to1 (normalisedDefault), normalisedDefault);
        }
    }

    const auto applyFrom = [&skipped] (juce::AudioProcessorValueTreeState& target, const juce::ValueTree& source, const juce::StringArray& ids)
    {
        for (const auto& id : ids)
        {
            if (skipped (id))
                continue;

            const auto child = source.getChildWithProperty ("id", id);
            auto* parameter = target.getParameter (id);
            if (! child.isValid() || ! child.hasProperty ("value") || parameter == nullptr)
                continue;

            const auto value = (float) child.getProperty ("value");
            if (! std::isfinite (value))
                continue;

            writeNormalised (target, *parameter, id, value, juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value)));
        }
    };

    applyFrom (parameters, tree, PluginParameters::parameterList);

    const auto hiddenSource = tree.getChildWithName (hiddenStateType);
    applyFrom (hiddenParameters, hiddenSource.isValid() ? hiddenSource : tree, PluginParameters::hiddenParameterList);

    const auto uiSource = tree.getChildWithName (UIState::TREE_TYPE);
    if (uiSource.isValid())
    {
        auto properties = uiSource.createCopy();
        if (presetLoad)
            UIState::removePropertiesNotInPresets (properties);
        else
            UIState::removePropertiesNotInChunk (properties);

        applyUiProperties (properties);
    }
}

void PluginState::applyUiProperties (const juce::ValueTree& properties)
{
    if (isMessageThread())
    {
        // Older values still waiting from another thread must not land on top of these.
        applyDeferredUiProperties();
        copyProperties (properties, uiState.tree);
        return;
    }

    {
        const juce::ScopedLock lock (deferredUiLock);
        if (! deferredUiProperties.isValid())
            deferredUiProperties = juce::ValueTree (UIState::TREE_TYPE);

        copyProperties (properties, deferredUiProperties);
    }

    if (wakeMessageThread != nullptr)
        wakeMessageThread();
}

void PluginState::applyDeferredUiProperties()
{
    // The lock spans the writes: a host thread saving meanwhile sees either the values still
    // waiting here or the tree with all of them, never the tree half-way.
    const juce::ScopedLock lock (deferredUiLock);
    const auto properties = std::exchange (deferredUiProperties, {});
    if (properties.isValid())
        copyProperties (properties, uiState.tree);
}

void PluginState::overlayDeferredUiProperties (juce::ValueTree& stateCopy) const
{
    const juce::ScopedLock lock (deferredUiLock);
    if (! deferredUiProperties.isValid())
        return;

    auto ui = stateCopy.getChildWithName (UIState::TREE_TYPE);
    if (ui.isValid())
        copyProperties (deferredUiProperties, ui);
}
} // namespace vandrelith
