// The browser on the plug-in's own library, rooted in a temporary data folder: every step shows in
// the lists, and the files on disk are what the library promises.
#include "BrowserTestSupport.h"
#include "processor/DataPaths.h"
#include "processor/PluginProcessor.h"
#include "presets/PresetFileFormat.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

using namespace browser_test;

namespace
{
/** XDG_DATA_HOME in a fresh temporary folder for its lifetime. */
struct TemporaryDataRoot
{
    // The folder member is built before this body runs, so its path is ready. The old value is
    // copied into a string because setenv may invalidate the pointer that getenv returned.
    TemporaryDataRoot()
    {
        if (const auto* old = std::getenv ("XDG_DATA_HOME"))
            previous = old;
        ::setenv ("XDG_DATA_HOME", folder.root.getFullPathName().toRawUTF8(), 1);
    }

    // Runs before the folder member is destroyed, so the variable no longer points there once the
    // folder is gone.
    ~TemporaryDataRoot()
    {
        if (previous)
            ::setenv ("XDG_DATA_HOME", previous->c_str(), 1);
        else
            ::unsetenv ("XDG_DATA_HOME");
    }

    TemporaryFolder folder;
    // Empty when the variable was not set at all, which the destructor must tell apart from a
    // variable set to an empty text.
    std::optional<std::string> previous;
};

juce::StringArray rowsOf (Impl& panel)
{
    return browser_rows::presetRowTexts (panel);
}
} // namespace

TEST (PresetBrowserEndToEnd, saveRenameTagExportDeleteImportAndLoadOnTheRealLibrary)
{
    // Must come before the processor, whose library takes its folder from this root. Locals are
    // destroyed in reverse order, so the browser and then the processor go before the folder does.
    TemporaryDataRoot dataRoot;
    FakeFileDialogs dialogs;
    // createPluginFilter hands over a raw pointer to the base class; the unique_ptr takes
    // ownership of it.
    std::unique_ptr<AudioPluginAudioProcessor> processor (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
    auto& manager = *processor->presetManager;
    const auto presets = vandrelith::DataPaths::presetsFolder ("Vandrelith");
    // The steps below create, rename and delete packs, so the test stops here unless the presets
    // folder lies inside the temporary root.
    ASSERT_TRUE (presets.isAChildOf (dataRoot.folder.root));

    ui::PresetBrowserComponent browser (manager);
    browser.setSize (1274, 1066);
    browser.setVisible (true);
    auto& panel = browser.getPanel();
    auto& dialog = panel.dialogPanel;
    const auto answer = [&dialog] (const juce::String& text)
    {
        // The false keeps the input from sending a text change message; the click alone submits
        // the answer.
        dialog.getInput().setText (text, false);
        click (dialog.getActionButton());
    };
    // Looks the card up anew on each call and gives null when there is none, which the checks
    // after the deletion rely on.
    const auto card = [&panel] (const juce::String& name)
    {
        return browser_rows::packCard (panel, [name] (const PackInfo& p) { return p.name == name; });
    };
    const auto row = [&panel] (const juce::String& name)
    {
        return browser_rows::presetRow (panel, [name] (const PresetInfo& p) { return p.name == name; });
    };

    // A new pack, and the current sound saved into it as a new preset.
    click (panel.createPackButton);
    answer ("Night Drive");
    ASSERT_NE (card ("Night Drive"), nullptr);
    click (panel.saveButton);
    answer ("Pulse");
    // No card is clicked: the new pack is the only one the user may change, so it is preselected.
    ASSERT_EQ (panel.saveOverlay.getSelectedPackFolder(), presets.getChildFile ("Night Drive"));
    click (panel.saveOverlay.getSaveButton());

    const auto saved = presets.getChildFile ("Night Drive/Pulse.zorv");
    ASSERT_TRUE (saved.existsAsFile());
    // Reads the file back from disk, independent of what the library holds in memory.
    const auto document = ppm::parseFormattedVarFile (saved);
    EXPECT_EQ (document["name"].toString(), "Pulse");
    EXPECT_EQ (document["plugin"].toString(), "Vandrelith");
    EXPECT_TRUE (document["state"].isObject());
    EXPECT_EQ (rowsOf (panel), juce::StringArray ({ "INIT", "[Night Drive]", "Pulse" }));
    EXPECT_EQ (manager.getCurrentPreset()->name, "Pulse");

    // Rename through the card's edit panel.
    click (card ("Night Drive")->getEditButton());
    click (card ("Night Drive")->getEditPanel().renameButton);
    answer ("Late Drive");
    EXPECT_FALSE (presets.getChildFile ("Night Drive").exists());
    const auto renamed = presets.getChildFile ("Late Drive/Pulse.zorv");
    EXPECT_TRUE (renamed.existsAsFile());
    EXPECT_EQ (rowsOf (panel), juce::StringArray ({ "INIT", "[Late Drive]", "Pulse" }));

    // Tag it red.
    click (*row ("Pulse")->getColourButton());
    click (panel.presetRedButton);
    EXPECT_EQ (row ("Pulse")->getColourButton()->getTag(), ppm::PresetColourTag::red);
    const auto metadata = ppm::parseFormattedVarFile (manager.getOptions().metadataFile);
    // The tag is stored in the library's metadata file, under a key derived from the preset's
    // file, so the renamed path has to be used here.
    EXPECT_EQ (metadata["presets"][juce::Identifier (ppm::PresetManager::getMetadataKey (renamed))]["colourTag"].toString(), "red");

    // Kept for the comparison after the import, which must restore the same bytes.
    const auto pulseBytes = fileBytes (renamed);

    // Export it.
    click (card ("Late Drive")->getEditButton());
    click (card ("Late Drive")->getEditPanel().exportButton);
    EXPECT_EQ (dialogs.last().request.startLocation.getFileName(), "Late Drive.zzorv");
    const auto archive = dataRoot.folder.root.getChildFile ("exported/Late Drive.zzorv");
    // The target's folder has to exist before the answer, as the export starts from it.
    archive.getParentDirectory().createDirectory();
    dialogs.answer ({ archive });
    ASSERT_TRUE (archive.existsAsFile());
    // One entry for the pack's one preset.
    EXPECT_EQ (juce::ZipFile (archive).getNumEntries(), 1);

    // Delete the pack.
    click (card ("Late Drive")->getEditButton());
    click (card ("Late Drive")->getEditPanel().deleteButton);
    EXPECT_EQ (dialog.getTitle(), "Delete pack Late Drive");
    click (dialog.getActionButton());
    EXPECT_EQ (card ("Late Drive"), nullptr);
    EXPECT_EQ (rowsOf (panel), juce::StringArray ({ "INIT" }));
    waitForLibraryWork();
    EXPECT_FALSE (presets.getChildFile ("Late Drive").exists());

    // Import the archive back.
    click (panel.importButton);
    dialogs.answer ({ archive });
    EXPECT_FALSE (dialog.isShowingDialog());
    EXPECT_TRUE (renamed.existsAsFile());
    // The file is back under the same path with the same content, so the round trip through the
    // archive lost nothing.
    EXPECT_EQ (fileBytes (renamed), pulseBytes);
    EXPECT_NE (card ("Late Drive"), nullptr);
    EXPECT_EQ (rowsOf (panel), juce::StringArray ({ "INIT", "[Late Drive]", "Pulse" }));
    // Working files of the steps so far must be gone from the temporary folder.
    EXPECT_EQ (manager.getTemporaryOperationsFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);

    // A double-click loads it once and reports once; a single click is the yardstick.
    RecordingListener heard;
    manager.addListener (&heard);
    click (*row ("INIT"));
    // The number of reports per load is measured, not assumed. It must be above 0, or the
    // comparison after the double-click would also hold if nothing was loaded.
    const auto changesPerLoad = heard.currentChanges.size();
    ASSERT_GT (changesPerLoad, 0);
    heard.reset();

    int doubleClicks = 0;
    browser.onPresetDoubleClicked = [&] (const ppm::PresetInfo& preset)
    {
        ++doubleClicks;
        EXPECT_EQ (preset.name, "Pulse");
    };
    doubleClick (*row ("Pulse"));
    EXPECT_EQ (doubleClicks, 1);
    // A double-click brings two presses on the row; loading on both would double this count.
    EXPECT_EQ (heard.currentChanges.size(), changesPerLoad) << heard.currentChanges.joinIntoString (", ");
    EXPECT_EQ (manager.getCurrentPreset()->file, renamed);
    // The listener is a local that is destroyed before the manager, so it has to be taken off the
    // list first.
    manager.removeListener (&heard);
}
