/*
 * Checks how the stored signature colour is read and how the appearance preferences are written,
 * against a real UI state and undo manager built fresh for each case. Reading goes from the raw
 * tree property through storedSignatureHex; writing goes through applyAppearancePrefs and is
 * checked by reading the state back and by undoing. The theme write can be undone, the colour
 * write cannot.
 */
#include "gui/toolkit/ThemePrefsIO.h"
#include "processor/UIState.h"

#include <gtest/gtest.h>

using vandrelith::ThemePrefsIO;
using vandrelith::UIState;

namespace
{
struct UiStateFixture
{
    // The undo manager and the tree come before uiState because its initialiser takes both, and
    // members are built in declaration order.
    juce::UndoManager undoManager;
    juce::ValueTree mainState { "Vandrelith" };
    UIState uiState { mainState, &undoManager };
};
} // namespace

TEST (ThemePrefsIO, theStoredSignatureComesBackInNormalFormAndMalformedTextAsTheDefault)
{
    struct Case { const char* stored; const char* hex; };
    const Case cases[] = {
        { " #a1b2c3 ", "#A1B2C3" },
        { "00000a", "#00000A" },
        { "#12345", "#B3E0EC" },
        { "blue", "#B3E0EC" },
        { "", "#B3E0EC" },
    };

    for (const auto& c : cases)
    {
        UiStateFixture f;
        // The raw text goes straight into the tree, so the reading side alone has to trim it, add
        // the "#" and make it upper case.
        f.uiState.tree.setProperty (UIState::SIGNATURE_COLOUR.key, c.stored, nullptr);
        EXPECT_EQ (ThemePrefsIO::storedSignatureHex (f.uiState), c.hex) << c.stored;
    }

    UiStateFixture f;
    f.uiState.tree.removeProperty (UIState::SIGNATURE_COLOUR.key, nullptr);
    EXPECT_EQ (ThemePrefsIO::storedSignatureHex (f.uiState), "#B3E0EC");
}

TEST (ThemePrefsIO, writingBothMakesOneUndoStepThatReturnsTheThemeButKeepsTheColour)
{
    UiStateFixture f;
    f.undoManager.beginNewTransaction();
    ThemePrefsIO::applyAppearancePrefs (f.uiState, 1, "#FF8800", true, true);

    EXPECT_EQ ((int) f.uiState.get (UIState::THEME), 1);
    EXPECT_EQ (f.uiState.get (UIState::SIGNATURE_COLOUR).toString(), "#FF8800");

    f.undoManager.undo();
    EXPECT_EQ ((int) f.uiState.get (UIState::THEME), 0);
    EXPECT_EQ (f.uiState.get (UIState::SIGNATURE_COLOUR).toString(), "#FF8800");
    // A single undo emptied the history, so the call made one step.
    EXPECT_FALSE (f.undoManager.canUndo());
}

TEST (ThemePrefsIO, onlyTheChosenPreferencesAreWritten)
{
    struct Case { bool setTheme, setSignature; int theme; const char* colour; };
    const Case cases[] = {
        { false, false, 0, "#B3E0EC" },
        { true, false, 1, "#B3E0EC" },
        { false, true, 0, "#123456" },
    };

    for (const auto& c : cases)
    {
        UiStateFixture f;
        ThemePrefsIO::applyAppearancePrefs (f.uiState, 1, "#123456", c.setTheme, c.setSignature);
        EXPECT_EQ ((int) f.uiState.get (UIState::THEME), c.theme);
        EXPECT_EQ (f.uiState.get (UIState::SIGNATURE_COLOUR).toString(), c.colour);
        EXPECT_EQ (f.undoManager.canUndo(), c.setTheme); // only the theme passes the undo manager
    }
}
