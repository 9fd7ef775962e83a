/*
 * Keeps the interface's properties in one child of the main state tree and decides which of them
 * may travel. Descriptors drive everything: the fixed list supplies the defaults for a new tree,
 * tells described names from unknown ones, and is walked to strip a tree down to what a chunk or
 * preset carries. acceptable filters incoming properties by name, value and number of unknown
 * names. An instance holds a handle to the shared child, so a write through set is seen by every
 * other holder of that tree.
 */
#include "processor/UIState.h"

#include <algorithm>
#include <cstring>

namespace vandrelith
{
namespace
{
// Walks the descriptors rather than the tree, so names without a descriptor stay. Removal passes
// no undo manager and cannot be undone.
template <typename Keep>
void removeDescribedPropertiesUnless (juce::ValueTree& uiStateTree, Keep keep)
{
    for (const auto* property : UIState::allProperties())
        if (! keep (*property))
            uiStateTree.removeProperty (property->key, nullptr);
}

bool isPlainName (const juce::String& name)
{
    // The length counts UTF-8 bytes, which equals characters for any name that passes: each byte
    // of a non-ASCII character fails the test below.
    const auto* c = name.toRawUTF8();
    const auto length = std::strlen (c);
    if (length == 0 || length > (size_t) UIState::maximumNameLength || (c[0] >= '0' && c[0] <= '9'))
        return false;

    return std::all_of (c, c + length, [] (char x)
    {
        return (x >= 'a' && x <= 'z') || (x >= 'A' && x <= 'Z') || (x >= '0' && x <= '9') || x == '_';
    });
}

// The gap from 0xD800 to 0xDFFF leaves out surrogates, and of the control characters below 0x20
// only tab, line feed and carriage return pass.
bool isXmlCharacter (juce::juce_wchar c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Binary data is measured before encoding: 1024 / 4 * 3 allows 768 bytes, which become 1024 base64
// characters. Other values are measured and scanned as their text, so a void value passes as empty
// text.
bool isStorableValue (const juce::var& value)
{
    if (value.isObject() || value.isArray() || value.isMethod())
        return false;

    // Written as base64, four characters for every three bytes.
    if (const auto* data = value.getBinaryData())
        return data->getSize() <= UIState::maximumValueBytes / 4 * 3;

    const auto text = value.toString();
    if (text.getNumBytesAsUTF8() > UIState::maximumValueBytes)
        return false;

    for (auto c = text.getCharPointer(); ! c.isEmpty();)
        if (! isXmlCharacter (c.getAndAdvance()))
            return false;

    return true;
}
} // namespace

bool UIState::isStorable (const juce::Identifier& name, const juce::var& value)
{
    return isPlainName (name.toString()) && isStorableValue (value);
}

bool UIState::isDescribed (const juce::Identifier& name)
{
    const auto& properties = allProperties();
    return std::any_of (properties.begin(), properties.end(), [&] (const UIProperty* p) { return p->key == name; });
}

juce::NamedValueSet UIState::acceptable (const juce::NamedValueSet& incoming, const juce::NamedValueSet& held)
{
    // Unknown properties already held use up places even when the incoming set does not mention
    // them.
    auto unknownHeld = 0;
    for (const auto& property : held)
        if (! isDescribed (property.name))
            ++unknownHeld;

    juce::NamedValueSet accepted;
    for (const auto& property : incoming)
    {
        if (! isStorable (property.name, property.value))
            continue;

        // Only a name new to both sets takes a place. With 15 unknown names held and two new ones
        // incoming, the first makes 16 and the second is skipped, while an update to a held name
        // still passes.
        if (! isDescribed (property.name) && ! held.contains (property.name) && ! accepted.contains (property.name))
        {
            if (unknownHeld >= maximumUnknownProperties)
                continue;
            ++unknownHeld;
        }

        accepted.set (property.name, property.value);
    }
    return accepted;
}

juce::NamedValueSet UIState::propertiesOf (const juce::ValueTree& tree)
{
    juce::NamedValueSet properties;
    for (int i = 0; i < tree.getNumProperties(); ++i)
    {
        const auto name = tree.getPropertyName (i);
        properties.set (name, tree.getProperty (name));
    }
    return properties;
}

const std::array<const UIProperty*, UIState::numProperties>& UIState::allProperties()
{
    // A new descriptor needs its address here and numProperties raised, or the assertion stops the
    // build. One left out of both would get no default in a new tree and count as unknown in
    // acceptable.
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
    // An existing child is returned as it stands; defaults it lacks are not filled in, since get
    // supplies them on reading.
    auto existing = mainState.getChildWithName (TREE_TYPE);
    if (existing.isValid())
        return existing;

    juce::ValueTree created (TREE_TYPE);
    // The defaults go in before the child is attached, so listeners of the main state hear one
    // added child instead of a change for each property.
    for (const auto* property : allProperties())
        created.setProperty (property->key, property->defaultValue, nullptr);

    mainState.appendChild (created, nullptr);
    return created;
}

void UIState::removePropertiesNotInChunk (juce::ValueTree& uiStateTree)
{
    // For example, currentPresetName stays because it is kept in the state, while
    // currentPresetPath goes.
    removeDescribedPropertiesUnless (uiStateTree, [] (const UIProperty& p) { return p.travelsWithChunk(); });
}

void UIState::removePropertiesNotInPresets (juce::ValueTree& uiStateTree)
{
    // Stricter than the chunk: theme goes as a global default and currentPresetName as excluded,
    // while freqDisplay stays.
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
    // With a null undo manager, even undoable properties are written without undo.
    tree.setProperty (property.key, value, property.undoable ? undoManager : nullptr);
}

bool UIState::getSpectrumCurveSmoothingEnabled() const
{
    // A value restored from XML is text, and the var's conversion reads "1" as true and "0" as
    // false.
    return static_cast<bool> (get (SPECTRUM_CURVE_SMOOTHING));
}

int UIState::getSpectrumCurveSmoothingSpeedIndex() const
{
    // A stored 7 gives 2 and a stored -1 gives 0; the tree itself keeps the stored value.
    return juce::jlimit (0, 2, static_cast<int> (get (SPECTRUM_CURVE_SMOOTHING_SPEED)));
}
} // namespace vandrelith
