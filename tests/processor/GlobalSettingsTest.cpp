/*
 * Follows the settings file between disk and the UI-state tree. Constructing the settings object
 * reads the file into the tree, or writes the tree's defaults when the file is missing. After that
 * it acts on two request properties in the same tree, one that saves and one that reads the file
 * again. Content it cannot accept must change neither tree nor file. Most tests use a rig with its
 * own temporary folder, while the processor test works on the real shared path and has to put that
 * file back.
 */
#include "ProcessorInternals.h"
#include "processor/DataPaths.h"
#include "processor/GlobalSettings.h"
#include "processor/PluginProcessor.h"
#include "processor/UIState.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

using vandrelith::GlobalSettings;
using vandrelith::UIState;

namespace
{
/** A UI-state tree as the processor builds it, and a settings file in a folder of its own. */
struct SettingsRig
{
    // The random name keeps tests that run at the same time apart. Nothing is created here: the
    // file lies two folders down, and a test that needs it beforehand makes the folders itself.
    SettingsRig()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("vandrelith-settings-" + juce::Uuid().toString())),
          file (folder.getChildFile ("settings/Vandrelith/settings.zorv"))
    {
    }

    ~SettingsRig() { folder.deleteRecursively(); }

    // Requests are noticed as property changes, and setting a property to the value it already has
    // notifies nobody. Counting up, 0 to 1 to 2, makes each call a new request.
    void bump (const vandrelith::UIProperty& request) { uiState.set (request, (int) uiState.get (request) + 1); }

    // The folder comes first because the file path is built from it. A settings object made in a
    // test is declared after the rig, so it lets go of the tree before the tree and the folder
    // disappear.
    juce::File folder, file;
    juce::UndoManager undoManager;
    juce::ValueTree mainState { "Vandrelith" };
    UIState uiState { mainState, &undoManager };
};

/** Keeps the test run's shared settings file as it was, for the processors of other tests. */
struct PreservedSharedSettings
{
    // Remembers the text and then deletes the file, so the test starts from the missing-file case.
    // With no file there, the content stays unset, and the destructor deletes what the test wrote
    // instead of restoring an empty file.
    PreservedSharedSettings() : file (vandrelith::DataPaths::settingsFolder ("Vandrelith").getChildFile ("settings.zorv"))
    {
        if (file.existsAsFile())
            content = file.loadFileAsString();
        file.deleteFile();
    }

    ~PreservedSharedSettings()
    {
        if (content)
            file.replaceWithText (*content);
        else
            file.deleteFile();
    }

    juce::File file;
    std::optional<juce::String> content;
};
} // namespace

TEST (GlobalSettings, aMissingFileIsWrittenWithTheTwelveGlobalDefaultsInOrderAndReadBack)
{
    SettingsRig rig;
    GlobalSettings settings (rig.file, rig.uiState.tree);

    const auto xml = juce::parseXML (rig.file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "VandrelithSettings");
    EXPECT_TRUE (rig.file.loadFileAsString().startsWith ("<?xml"));

    const std::pair<const char*, const char*> expected[] = {
        { "theme", "0" }, { "showTooltips", "0" }, { "editorWidth", "1000" }, { "editorHeight", "681" },
        { "spectrumEffectsOnHover", "1" }, { "spectrumPanelPreview", "1" }, { "spectrumCurveSmoothing", "1" },
        { "spectrumCurveSmoothingSpeed", "1" }, { "spectrumFreqInfoMode", "1" }, { "spectrumSignalFlow", "0" },
        { "signatureColour", "#B3E0EC" }, { "inOutLock", "1" },
    };

    // An assertion, not an expectation: with more attributes than table rows the loop would read
    // past the end of the table.
    ASSERT_EQ (xml->getNumAttributes(), (int) std::size (expected));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), expected[i].first);
        EXPECT_EQ (xml->getAttributeValue (i), expected[i].second);
    }

    // Read back as written: the tree keeps its defaults, now as the file's texts.
    EXPECT_EQ ((int) rig.uiState.get (UIState::EDITOR_WIDTH), 1000);
    EXPECT_EQ (rig.uiState.get (UIState::SIGNATURE_COLOUR).toString(), "#B3E0EC");
}

TEST (GlobalSettings, theFileIsReadIntoTheTreeWhateverItsRootIsCalled)
{
    // The root's name is not checked; the attributes decide. The file leaves out one global
    // default and adds two attributes that are none, which shows that reading merges known names
    // and does not replace the tree.
    for (const auto* root : { "VandrelithSettings", "SomethingElse" })
    {
        SCOPED_TRACE (root);
        SettingsRig rig;
        rig.file.getParentDirectory().createDirectory();
        rig.file.replaceWithText (juce::String ("<?xml version=\"1.0\"?>\n<") + root
                                  + " theme=\"1\" editorWidth=\"1250\" signatureColour=\"#FF0000\" spectrumZoom=\"1\" stranger=\"x\"/>");

        GlobalSettings settings (rig.file, rig.uiState.tree);

        EXPECT_EQ ((int) rig.uiState.get (UIState::THEME), 1);
        EXPECT_EQ ((int) rig.uiState.get (UIState::EDITOR_WIDTH), 1250);
        EXPECT_EQ (rig.uiState.get (UIState::SIGNATURE_COLOUR).toString(), "#FF0000");
        EXPECT_EQ ((int) rig.uiState.get (UIState::EDITOR_HEIGHT), 681) << "missing in the file: left as it was";
        EXPECT_FALSE ((bool) rig.uiState.get (UIState::SPECTRUM_ZOOM)) << "not a global default";
        EXPECT_FALSE (rig.uiState.tree.hasProperty ("stranger"));
    }
}

TEST (GlobalSettings, aBrokenFileLeavesTheDefaultsAndIsNotReplaced)
{
    // In turn: no bytes, plain text, an element never closed, and a declaration with no element
    // after it. The third carries a theme that would show if a partial parse were used.
    const char* contents[] = { "", "not xml at all", "<VandrelithSettings theme=\"1\">", "<?xml version=\"1.0\"?>" };

    for (const auto* content : contents)
    {
        SCOPED_TRACE (content);
        SettingsRig rig;
        ASSERT_TRUE (rig.file.create());
        // Replacing a file with zero bytes deletes it in JUCE, which would turn this into the
        // missing-file case. The empty file made by create() is therefore left alone.
        if (std::strlen (content) > 0)
        {
            ASSERT_TRUE (rig.file.replaceWithData (content, std::strlen (content)));
        }
        const auto before = rig.uiState.tree.createCopy();

        GlobalSettings settings (rig.file, rig.uiState.tree);

        EXPECT_TRUE (rig.uiState.tree.isEquivalentTo (before));
        EXPECT_EQ (rig.file.loadFileAsString(), content);
    }

    // A file that cannot be written at all (its folder is a file) is no error either.
    SettingsRig rig;
    rig.folder.createDirectory();
    // A plain file takes the place of a parent folder, so neither the folder below it nor the
    // settings file can be created, whatever rights the user has.
    rig.folder.getChildFile ("settings").replaceWithText ("a file where the folder should be");
    const auto before = rig.uiState.tree.createCopy();
    GlobalSettings settings (rig.file, rig.uiState.tree);
    EXPECT_FALSE (rig.file.exists());
    EXPECT_TRUE (rig.uiState.tree.isEquivalentTo (before));
}

TEST (GlobalSettings, aFileTheXmlGuardRefusesLeavesTheDefaultsAndIsLeftAsItIs)
{
    // Each would set "theme" to 1 if it were read.
    const auto deep = juce::String::repeatedString ("<a theme=\"1\">", 50000);

    // In turn: 50000 nested elements, a document type with an entity, a closing tag of another
    // name, a second root element, and a control character inside a value. The theme's default is
    // 0, so a value of 1 would betray any of them being read.
    const juce::String contents[] = {
        "<VandrelithSettings theme=\"1\">" + deep,
        "<?xml version=\"1.0\"?><!DOCTYPE VandrelithSettings [<!ENTITY one \"1\">]><VandrelithSettings theme=\"&one;\"/>",
        "<VandrelithSettings theme=\"1\"></Settings>",
        "<VandrelithSettings theme=\"1\"/><VandrelithSettings theme=\"0\"/>",
        juce::String ("<VandrelithSettings theme=\"1\" editorWidth=\"12") + juce::String::charToString (1) + "\"/>",
    };

    for (const auto& content : contents)
    {
        // Shortened because the nested document is some 650000 characters long. The comparison at
        // the end is wrapped in EXPECT_TRUE for the same reason: a failure then does not print
        // both texts.
        SCOPED_TRACE (content.substring (0, 80));
        SettingsRig rig;
        rig.file.getParentDirectory().createDirectory();
        ASSERT_TRUE (rig.file.replaceWithText (content));
        const auto bytes = rig.file.getSize();
        const auto before = rig.uiState.tree.createCopy();

        {
            // The inner scope ends the object's life before the file is compared, so a write from
            // its destructor would be noticed as well.
            GlobalSettings settings (rig.file, rig.uiState.tree);
            EXPECT_TRUE (rig.uiState.tree.isEquivalentTo (before));
            // A reset reads the file again by request, and must refuse it just as construction
            // did.
            rig.bump (UIState::RESET_TO_DEFAULT);
            EXPECT_EQ ((int) rig.uiState.get (UIState::THEME), 0);
        }

        EXPECT_EQ (rig.file.getSize(), bytes);
        EXPECT_TRUE (rig.file.loadFileAsString() == content);
    }
}

TEST (GlobalSettings, saveAndResetRequestsWriteAndReadTheFile)
{
    SettingsRig rig;
    GlobalSettings settings (rig.file, rig.uiState.tree);

    rig.uiState.set (UIState::THEME, 1);
    rig.uiState.set (UIState::EDITOR_HEIGHT, 800);
    // Not one of the saved settings. It is changed along with them to show that a save leaves it
    // out of the file and a reset leaves it alone.
    rig.uiState.set (UIState::SPECTRUM_ZOOM, true);
    EXPECT_EQ (juce::parseXML (rig.file)->getStringAttribute ("theme"), "0") << "only a request writes";

    rig.bump (UIState::SAVE_DEFAULT);
    const auto saved = juce::parseXML (rig.file);
    EXPECT_EQ (saved->getStringAttribute ("theme"), "1");
    EXPECT_EQ (saved->getStringAttribute ("editorHeight"), "800");
    EXPECT_FALSE (saved->hasAttribute ("spectrumZoom"));

    // Moves the tree away from the saved values, so the reset has something to undo: the theme
    // goes from 0 back to 1, the height from 700 back to 800.
    rig.uiState.set (UIState::THEME, 0);
    rig.uiState.set (UIState::EDITOR_HEIGHT, 700);
    rig.bump (UIState::RESET_TO_DEFAULT);
    EXPECT_EQ ((int) rig.uiState.get (UIState::THEME), 1);
    EXPECT_EQ ((int) rig.uiState.get (UIState::EDITOR_HEIGHT), 800);
    EXPECT_TRUE ((bool) rig.uiState.get (UIState::SPECTRUM_ZOOM)) << "not a global default";
}

TEST (GlobalSettings, aDestroyedInstanceNoLongerFollowsRequests)
{
    SettingsRig rig;
    {
        GlobalSettings settings (rig.file, rig.uiState.tree);
    }
    // Construction wrote the file, so it has to go first. If it is there again after the request,
    // a listener has outlived its object.
    rig.file.deleteFile();
    rig.bump (UIState::SAVE_DEFAULT);
    EXPECT_FALSE (rig.file.exists());
}

TEST (GlobalSettings, instancesShareTheFileThroughTheDataFolder)
{
    // Declared before the processors, so the shared file is out of the way when they are built and
    // is put back after both are destroyed.
    PreservedSharedSettings preserved;

    AudioPluginAudioProcessor first;
    ASSERT_NE (ProcessorInternals::globalSettings (first), nullptr);
    EXPECT_EQ (ProcessorInternals::globalSettings (first)->getFile(), preserved.file);
    EXPECT_TRUE (preserved.file.existsAsFile()) << "written at construction when missing";

    first.uiState.set (UIState::THEME, 1);
    first.uiState.set (UIState::SIGNATURE_COLOUR, "#12AB34");
    first.uiState.set (UIState::EDITOR_WIDTH, 1400);
    first.uiState.set (UIState::EDITOR_HEIGHT, 953);
    // A plain 1 is enough here, as it is the first request of its kind on this instance and
    // therefore a change.
    first.uiState.set (UIState::SAVE_DEFAULT, 1);

    // Built only after the save, because an instance picks up the file at construction; one that
    // already existed would need a reset request to see it.
    AudioPluginAudioProcessor second;
    EXPECT_EQ ((int) second.uiState.get (UIState::THEME), 1);
    EXPECT_EQ (second.uiState.get (UIState::SIGNATURE_COLOUR).toString(), "#12AB34");
    EXPECT_EQ ((int) second.uiState.get (UIState::EDITOR_WIDTH), 1400);
    EXPECT_EQ ((int) second.uiState.get (UIState::EDITOR_HEIGHT), 953);

    // A reset in the first instance after another edit returns to the saved file.
    first.uiState.set (UIState::THEME, 0);
    first.uiState.set (UIState::RESET_TO_DEFAULT, 1);
    EXPECT_EQ ((int) first.uiState.get (UIState::THEME), 1);
}

TEST (GlobalSettings, aSettingsFileThatIsNoRegularFileIsNeitherReadNorWaitedFor)
{
    for (const auto kind : special_files::allKinds)
    {
        SCOPED_TRACE (special_files::nameOf (kind));
        SettingsRig rig;
        // Declared after the rig, so it is destroyed first, while the rig's folder is still there.
        special_files::Maker files;
        ASSERT_TRUE (files.make (kind, rig.file));
        const auto before = rig.uiState.tree.createCopy();

        // A read that waits for data would hang the test at this point instead of failing an
        // expectation.
        GlobalSettings settings (rig.file, rig.uiState.tree);
        EXPECT_TRUE (rig.uiState.tree.isEquivalentTo (before));

        rig.bump (UIState::RESET_TO_DEFAULT); // nor does a reset wait
    }
}
