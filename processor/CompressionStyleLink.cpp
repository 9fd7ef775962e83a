/*
 * Follows the style parameter and the five compressor values it governs. parameterChanged() only
 * raises a flag for the kind of change and asks for an update; applyPendingChanges() later takes
 * both flags, then either writes the chosen style's values or captures the user's own. Writes are
 * bracketed by the writing flag, because they come straight back into parameterChanged() and would
 * otherwise look like the user's edits.
 */
#include "processor/CompressionStyleLink.h"

#include <cmath>

namespace vandrelith
{
namespace
{
// styledIds copies these strings during start-up, in order of definition, so they must stay above
// it.
const juce::String styleId { "comp_style" };
const juce::String ratioId { "comp_ratio" };
const juce::String attackId { "comp_attack" };
const juce::String releaseId { "comp_release" };
const juce::String detectionId { "comp_detection" };
const juce::String autoMakeupId { "comp_auto_makeup" };

// The five values a style sets, in the order they are captured and written back.
const std::array styledIds { ratioId, attackId, releaseId, detectionId, autoMakeupId };
static_assert (std::tuple_size_v<decltype (styledIds)> == CompressionStyleLink::numStyledValues);

// Values pass through the normalised range and may not come back exact. A ratio of 2.16 still
// counts as 2.2, while 2.3 does not.
constexpr float ratioTolerance = 0.05f;
constexpr float timeTolerance = 0.0005f;
} // namespace

CompressionStyleLink::CompressionStyleLink (juce::AudioProcessorValueTreeState& parametersToUse, std::function<bool()> isLoadingPredicate,
                                            std::function<void()> updateRequester)
    : parameters (parametersToUse), isLoading (std::move (isLoadingPredicate)), requestUpdate (std::move (updateRequester))
{
    parameters.addParameterListener (styleId, this);
    for (const auto& id : styledIds)
        parameters.addParameterListener (id, this);
}

CompressionStyleLink::~CompressionStyleLink()
{
    cancelPendingUpdate();
    parameters.removeParameterListener (styleId, this);
    for (const auto& id : styledIds)
        parameters.removeParameterListener (id, this);
}

void CompressionStyleLink::parameterChanged (const juce::String& parameterID, float)
{
    // Our own writes and a preset or state being applied: nothing to follow, and a change that was
    // still pending is void as well.
    if (writing.load() || loading())
    {
        styleChanged.exchange (false);
        otherChanged.exchange (false);
        return;
    }

    // Listeners are registered for the style and the styled values alone, so any other ID here is
    // one of those five.
    if (parameterID == styleId)
        styleChanged.exchange (true);
    else
        otherChanged.exchange (true);

    if (requestUpdate != nullptr)
        requestUpdate();
    else
        triggerAsyncUpdate();
}

// Several changes since the last call merge into one pass over the current values. A style change
// goes first: a value change pending beside it is dropped, since the style decides the values.
void CompressionStyleLink::applyPendingChanges()
{
    const auto style = styleChanged.exchange (false);
    const auto other = otherChanged.exchange (false);

    // The flags are already taken, so changes that were waiting when loading began are dropped,
    // not postponed.
    if (loading())
        return;

    const auto index = (int) std::lround (raw (styleId));

    if (style)
    {
        if (index == customStyle)
        {
            // Until something has been captured, choosing Custom leaves the values as they are.
            if (hasCustom)
            {
                writing = true;
                for (size_t i = 0; i < styledIds.size(); ++i)
                    setParam (styledIds[i], customValues[i]);
                writing = false;
                // Another thread may have passed the writing check just before it was set and
                // raised the flag since; that must not count as an edit.
                otherChanged = false;
            }
        }
        else if (index >= 0 && index < (int) compressionStylePresets.size())
        {
            // Values that already hold the style are left alone, so the host sees no needless
            // edits.
            if (currentMatchedStyle() != index)
            {
                // The values being left are the user's own when no style holds them.
                if (lastStyle == customStyle || currentMatchedStyle() == customStyle)
                    captureCustomSettings();

                // Example: a ratio of 3.0 set under Glue is captured above, Punch then writes 4.0,
                // and Custom later brings 3.0 back.
                const auto& preset = compressionStylePresets[(size_t) index];
                writing = true;
                setParam (ratioId, preset.ratio);
                setParam (attackId, preset.attackSeconds);
                setParam (releaseId, preset.releaseSeconds);
                setParam (detectionId, (float) preset.detection);
                // A style is recognised only with make-up on; without this, currentMatchedStyle()
                // would answer customStyle right after the writes.
                setParam (autoMakeupId, 1.0f);
                writing = false;
                otherChanged = false;
            }
        }

        lastStyle = index;
        return;
    }

    // Under Custom every edit is kept, even one that lands on a style's values; under a ready-made
    // style only an edit that leaves all styles is.
    if (other && (index == customStyle || currentMatchedStyle() == customStyle))
        captureCustomSettings();
}

int CompressionStyleLink::currentMatchedStyle() const
{
    if (raw (autoMakeupId) < 0.5f)
        return customStyle;

    const auto ratio = raw (ratioId);
    const auto attack = raw (attackId);
    const auto release = raw (releaseId);
    const auto detection = (int) std::lround (raw (detectionId));

    for (size_t i = 0; i < compressionStylePresets.size(); ++i)
    {
        const auto& preset = compressionStylePresets[i];
        if (std::abs (ratio - preset.ratio) < ratioTolerance && std::abs (attack - preset.attackSeconds) < timeTolerance
            && std::abs (release - preset.releaseSeconds) < timeTolerance && detection == preset.detection)
            return (int) i;
    }

    return customStyle;
}

void CompressionStyleLink::captureCustomSettings()
{
    for (size_t i = 0; i < styledIds.size(); ++i)
        customValues[i] = raw (styledIds[i]);
    hasCustom = true;
}

// Takes the value in the parameter's own units, such as seconds, and normalises it. The gesture
// around it lets the host record one complete edit. Calls from outside applyPendingChanges() are
// not covered by the writing flag and are followed like user edits.
void CompressionStyleLink::setParam (const juce::String& parameterID, float value)
{
    auto* parameter = parameters.getParameter (parameterID);
    if (parameter == nullptr)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (juce::jlimit (0.0f, 1.0f, parameter->convertTo0to1 (value)));
    parameter->endChangeGesture();
}

// The value in the parameter's own units, not normalised; 0 for an unknown ID.
float CompressionStyleLink::raw (const juce::String& parameterID) const
{
    if (const auto* value = parameters.getRawParameterValue (parameterID))
        return value->load (std::memory_order_relaxed);
    return 0.0f;
}
} // namespace vandrelith
