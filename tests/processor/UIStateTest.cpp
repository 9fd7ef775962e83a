/*
 * Checks how UI properties live in a child of the main state tree: filled with defaults when the
 * child is missing, adopted when it exists, read with fallbacks, and filtered for chunks and
 * presets. The static property list supplies keys, defaults and flags. Expected keys and counts
 * are written out by hand, so a new property or a changed flag has to be entered here as well.
 */
#include "processor/UIState.h"

#include <gtest/gtest.h>

#include <set>

using vandrelith::UIProperty;
using vandrelith::UIState;

namespace
{
/** A main state with a fresh UI-state child, as the processor builds it. */
struct Fixture
{
    // Members are built in this order, and uiState takes the two above it, so it has to stay last.
    juce::UndoManager undoManager;
    juce::ValueTree mainState { "Vandrelith" };
    UIState uiState { mainState, &undoManager };
};

// Takes a plain function pointer, which the captureless lambdas below convert to. The set drops
// the list's order, so only membership is compared.
std::set<juce::String> keysWhere (bool (*keep) (const UIProperty&))
{
    std::set<juce::String> keys;
    for (const auto* property : UIState::allProperties())
        if (keep (*property))
            keys.insert (property->key.toString());
    return keys;
}
} // namespace

TEST (UIState, aFreshTreeHoldsEveryPropertyAtItsDefaultInOrder)
{
    Fixture f;
    ASSERT_EQ (f.mainState.getNumChildren(), 1);
    // Two trees are equal when they share the same node, not when their contents match.
    EXPECT_EQ (f.mainState.getChild (0), f.uiState.tree);
    EXPECT_TRUE (f.uiState.tree.hasType ("UIState"));

    const auto& properties = UIState::allProperties();
    ASSERT_EQ (f.uiState.tree.getNumProperties(), 33);
    for (size_t i = 0; i < properties.size(); ++i)
    {
        // Checks the position too, because ValueTree writes XML attributes in property order and a
        // moved entry would change the saved text.
        EXPECT_EQ (f.uiState.tree.getPropertyName ((int) i), properties[i]->key) << i;
        EXPECT_EQ (f.uiState.tree.getProperty (properties[i]->key), properties[i]->defaultValue) << i;
    }

    EXPECT_EQ (properties.front()->key.toString(), "theme");
    EXPECT_EQ (properties.back()->key.toString(), "inOutLock");
    // The constructor was given the undo manager, yet filling in the defaults must not leave an
    // undo step.
    EXPECT_FALSE (f.undoManager.canUndo());
}

TEST (UIState, anExistingChildIsAdoptedAsItIs)
{
    juce::ValueTree mainState ("Vandrelith");
    juce::ValueTree existing ("UIState");
    existing.setProperty ("theme", 1, nullptr);
    mainState.appendChild (existing, nullptr);

    UIState uiState (mainState, nullptr);
    EXPECT_EQ (uiState.tree, existing);
    EXPECT_EQ (mainState.getNumChildren(), 1);
    // Adoption fills in no missing properties: the child keeps its single entry.
    EXPECT_EQ (uiState.tree.getNumProperties(), 1);
    EXPECT_EQ ((int) uiState.get (UIState::THEME), 1);
}

TEST (UIState, theFlagsGiveTheChunkPresetAndSettingsSets)
{
    // The 4 preset keys, the 12 settings keys, currentPresetName and spectrumZoom make up the 18
    // chunk keys. currentPresetPath is undoable but stays out of the chunk.
    const std::set<juce::String> chunk { "theme", "freqDisplay", "showTooltips", "currentPresetName", "editorWidth",
                                         "editorHeight", "sublayerPitchFineTune", "resonancePitchFineTune",
                                         "bellboostPitchFineTune", "spectrumZoom", "spectrumEffectsOnHover",
                                         "spectrumPanelPreview", "spectrumCurveSmoothing", "spectrumCurveSmoothingSpeed",
                                         "spectrumFreqInfoMode", "spectrumSignalFlow", "signatureColour", "inOutLock" };
    const std::set<juce::String> presets { "freqDisplay", "sublayerPitchFineTune", "resonancePitchFineTune", "bellboostPitchFineTune" };
    const std::set<juce::String> settings { "theme", "showTooltips", "editorWidth", "editorHeight", "spectrumEffectsOnHover",
                                            "spectrumPanelPreview", "spectrumCurveSmoothing", "spectrumCurveSmoothingSpeed",
                                            "spectrumFreqInfoMode", "spectrumSignalFlow", "signatureColour", "inOutLock" };
    const std::set<juce::String> undoable { "theme", "currentPresetPath", "sublayerPitchFineTune", "resonancePitchFineTune",
                                            "bellboostPitchFineTune" };

    EXPECT_EQ (keysWhere ([] (const UIProperty& p) { return p.travelsWithChunk(); }), chunk);
    EXPECT_EQ (keysWhere ([] (const UIProperty& p) { return p.travelsWithPresets(); }), presets);
    EXPECT_EQ (keysWhere ([] (const UIProperty& p) { return p.globalDefault; }), settings);
    EXPECT_EQ (keysWhere ([] (const UIProperty& p) { return p.undoable; }), undoable);
}

TEST (UIState, filtersRemoveOnlyDescribedProperties)
{
    Fixture f;
    // Assigned trees share one node, so the filters need real copies or they would strip the live
    // UI state.
    auto copy = f.uiState.tree.createCopy();
    copy.setProperty ("somethingNewer", 5, nullptr);

    auto forChunk = copy.createCopy();
    UIState::removePropertiesNotInChunk (forChunk);
    // Of 34 properties, the 15 listed ones outside the chunk set go, and the key that isn't in the
    // property list stays.
    EXPECT_EQ (forChunk.getNumProperties(), 18 + 1);
    EXPECT_TRUE (forChunk.hasProperty ("somethingNewer"));
    EXPECT_FALSE (forChunk.hasProperty ("tooltipText"));

    auto forPresets = copy.createCopy();
    UIState::removePropertiesNotInPresets (forPresets);
    EXPECT_EQ (forPresets.getNumProperties(), 4 + 1);
    EXPECT_TRUE (forPresets.hasProperty ("freqDisplay"));
    EXPECT_FALSE (forPresets.hasProperty ("theme"));
}

TEST (UIState, onlyUndoablePropertiesMakeAnUndoStep)
{
    struct Case { const UIProperty* property; juce::var value; bool undoable; };
    // Values of the undoable cases have to differ from the defaults, since setting an equal value
    // records no undo action.
    const Case cases[] = {
        { &UIState::THEME, 1, true },
        { &UIState::SUBLAYER_PITCH_FINE_TUNE, true, true },
        { &UIState::SPECTRUM_ZOOM, true, false },
        { &UIState::SIGNATURE_COLOUR, "#FF0000", false },
        { &UIState::CURRENT_PRESET_NAME, "Deep", false },
    };

    for (const auto& c : cases)
    {
        // A fresh fixture for each case keeps one case's undo step from counting in the next.
        Fixture f;
        f.undoManager.beginNewTransaction();
        f.uiState.set (*c.property, c.value);
        EXPECT_EQ (f.uiState.get (*c.property), c.value) << c.property->key.toString();
        EXPECT_EQ (f.undoManager.canUndo(), c.undoable) << c.property->key.toString();

        if (c.undoable)
        {
            f.undoManager.undo();
            EXPECT_EQ (f.uiState.get (*c.property), c.property->defaultValue) << c.property->key.toString();
        }
    }
}

TEST (UIState, readsFallBackToDefaultsAndLimitTheSmoothingSpeed)
{
    Fixture f;
    auto& tree = f.uiState.tree;

    struct Case { juce::var stored; int index; };
    // Indices are limited to 0 to 2: 7 becomes 2 and -1 becomes 0. The text "2" has to read as a
    // number, since ValueTree::fromXml yields properties as text.
    const Case cases[] = { { 7, 2 }, { -1, 0 }, { 0, 0 }, { 2, 2 }, { "2", 2 } };
    for (const auto& c : cases)
    {
        tree.setProperty ("spectrumCurveSmoothingSpeed", c.stored, nullptr);
        EXPECT_EQ (f.uiState.getSpectrumCurveSmoothingSpeedIndex(), c.index) << c.stored.toString();
    }

    // With the tree emptied, the reads below can only come from the defaults.
    tree.removeAllProperties (nullptr);
    EXPECT_EQ (f.uiState.getSpectrumCurveSmoothingSpeedIndex(), 1);
    EXPECT_TRUE (f.uiState.getSpectrumCurveSmoothingEnabled());
    EXPECT_EQ (f.uiState.get (UIState::SIGNATURE_COLOUR).toString(), "#B3E0EC");
    EXPECT_TRUE (static_cast<bool> (f.uiState.get (UIState::IN_OUT_LOCK)));
    EXPECT_EQ ((int) f.uiState.get (UIState::EDITOR_WIDTH), 1000);

    // A value written by a chunk as text still reads as its number.
    tree.setProperty ("spectrumCurveSmoothing", "0", nullptr);
    EXPECT_FALSE (f.uiState.getSpectrumCurveSmoothingEnabled());
}
