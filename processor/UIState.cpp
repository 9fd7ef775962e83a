#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
template <typename Keep>
void removeDescribedPropertiesUnless (juce::ValueTree& uiStateTree, Keep keep)
{
    for (const auto* property : UIState::allProperties())
        if (! keep (*property))
            uiStateTree.removeProperty (property->key, nullptr);
}
} // namespace

const std::array<const UIProperty*, UIState::numProperties>& UIState::allProperties()
{
    static const std::array properties {
        &THEME, &FREQ_DISPLAY, &SHOW_TOOLTIPS, &ACTIVE_SETTINGS_SOURCE, &ACTIVE_SETTINGS_TAB,
        &SETTINGS_MODAL_OPEN, &BYPASS_MODAL_OPEN, &PRESET_BROWSER_OPEN, &CURRENT_PRESET_PATH,
        &CURRENT_PRESET_NAME, &TOOLTIP_TEXT, &SHOW_AUDIO_SETTINGS, &SAVE_PRESET, &SAVE_DEFAULT,
        &HOVERED_SOURCE, &MIX_BAND_PREVIEW, &MIX_HPF_PREVIEW, &SHOW_GENERIC_EDITOR, &RESET_TO_DEFAULT,
        &EDITOR_WIDTH, &EDITOR_HEIGHT, &SUBLAYER_PITCH_FINE_TUNE, &RESONANCE_PITCH_FINE_TUNE,
        &BELLBOOST_PITCH_FINE_TUNE, &SPECTRUM_ZOOM, &SPECTRUM_EFFECTS_ON_HOVER, &SPECTRUM_PANEL_PREVIEW,
        &SPECTRUM_CURVE_SMOOTHING, &SPECTRUM_CURVE_SMOOTHING_SPEED, &SPECTRUM_FREQ_INFO_MODE,
        &SPECTRUM_SIGNAL_FLOW, &SIGNATURE_COLOUR, &IN_OUT_LOCK
    };
    static_assert (std::tuple_size_v<decltype (properties)> == numProperties, "every descriptor once, in order");
    return properties;
}

juce::ValueTree UIState::createDefaultTree (juce::ValueTree& mainState)
{
    auto existing = mainState.getChildWithName (TREE_TYPE);
    if (existing.isValid())
        return existing;

    juce::ValueTree created (TREE_TYPE);
    for (const auto* property : allProperties())
        created.setProperty (property->key, property->defaultValue, nullptr);

    mainState.appendChild (created, nullptr);
    return created;
}

void UIState::removePropertiesNotInChunk (juce::ValueTree& uiStateTree)
{
    removeDescribedPropertiesUnless (uiStateTree, [] (const UIProperty& p) { return p.travelsWithChunk(); });
}

void UIState::removePropertiesNotInPresets (juce::ValueTree& uiStateTree)
{
    removeDescribedPropertiesUnless (uiStateTree, [] (const UIProperty& p) { return p.travelsWithPresets(); });
}

UIState::UIState (juce::ValueTree& mainState, juce::UndoManager* undoManagerToUse)
    : tree (createDefaultTree (mainState)),
      undoManager (undoManagerToUse)
{
}

juce::var UIState::get (const UIProperty& property) const
{
    return tree.getProperty (property.key, property.defaultValue);
}

void UIState::set (const UIProperty& property, const juce::var& value)
{
    tree.setProperty (property.key, value, property.undoable ? undoManager : nullptr);
}

bool UIState::getSpectrumCurveSmoothingEnabled() const
{
    return static_cast<bool> (get (SPECTRUM_CURVE_SMOOTHING));
}

int UIState::getSpectrumCurveSmoothingSpeedIndex() const
{
    return juce::jlimit (0, 2, static_cast<int> (get (SPECTRUM_CURVE_SMOOTHING_SPEED)));
}
} // namespace vandrelith
