#pragma once

#include "presets/browser/BrowserFileDialog.h"
#include "presets/browser/BrowserGeometry.h"
#include "presets/browser/ColourButton.h"
#include "presets/browser/ColourFilterPanel.h"
#include "presets/browser/ConfirmCancelPanel.h"
#include "presets/browser/DialogNames.h"
#include "presets/browser/PackPictures.h"
#include "presets/browser/PresetBrowserComponent.h"
#include "presets/browser/SavePackSelectionOverlay.h"
#include "presets/browser/ScrollableList.h"
#include "presets/browser/SearchComponent.h"
#include "presets/browser/SvgButton.h"
#include "presets/browser/TaskProgressDisplay.h"

#include <array>
#include <set>
#include <string>
#include <utility>

namespace plain_preset_manager::gui::presets
{
class PackCell;
class PresetCell;

/** The browser's inner panel: the pack column on the left, the top bar and the preset list on the
    right, and the dialogs over the list. Everything the browser does happens here; the shell around
    it only places it and runs the tooltip. Its parts are public for the shell, the rows and tests. */
class PresetBrowserComponent::Impl : public juce::Component,
                                     public PresetManager::Listener,
                                     public juce::TextEditor::Listener
{
public:
    using PresetFilter = plain_preset_manager::presets::PresetFilter;
    using FilteredPresetList = plain_preset_manager::presets::FilteredPresetList;
    using PresetColourTag = plain_preset_manager::presets::PresetColourTag;
    using SvgButton = presets::SvgButton;
    using ColourButton = presets::ColourButton;
    using ColourFilterPanel = presets::ColourFilterPanel;
    using ConfirmCancelPanel = presets::ConfirmCancelPanel;
    using DialogActionButton = presets::DialogActionButton;
    using SavePackSelectionOverlay = presets::SavePackSelectionOverlay;
    using ScrollableList = presets::ScrollableList;
    using SearchComponent = presets::SearchComponent;
    using PresetCell = presets::PresetCell;
    using PackCell = presets::PackCell;

    /** Where the shop link leads. */
    static constexpr const char* shopAddress = "https://zorvaudio.com/vandrelith/packs";

    Impl (PresetBrowserComponent& owner, PresetManager& manager);
    ~Impl() override;

    static juce::Font getPresetFont (float height);
    static juce::Colour getColourForTag (PresetColourTag tag);

    //==============================================================================
    // The lists and the current reference.
    void rebuildFilteredData();
    void rebuildPackRows();
    void rebuildPresetRows();

    const PackInfo* getSelectedPack() const;
    void selectPack (const PackInfo* pack);
    void selectPresetFromCell (const PresetInfo& preset);
    void loadPresetFromCell (const PresetInfo& preset, bool doubleClick);

    void revealPresetReference (const juce::String& presetId, const juce::String& presetPath, const juce::String& packPath);
    void revealCurrentPresetReference();
    int findPackIndexForCurrentReference() const;
    int findVisiblePresetRowForCurrentReference() const;
    /** Whether the preset is the one the reference names: by its file when a path is known, else by its id. */
    bool matchesReference (const PresetInfo& preset) const;

    bool isHiddenBrowserPack (const PackInfo& pack) const;
    bool isInitPack (const PackInfo& pack) const;
    const PackInfo* findPackByFolder (const juce::File& folder) const;

    //==============================================================================
    // Dialogs, saving and pack management.
    void showReadOnlyWarning (const juce::String& name);
    void showSaveDialog();
    void savePresetWithOverwriteCheck (const juce::String& name, const juce::File& packFolder);
    void showCreatePackDialog();
    void showRenamePackDialog (const PackInfo& pack);
    void deletePack (const PackInfo& pack);
    /** Switches a pack on or off in the lists, and says so when that can't be saved. */
    void setPackShown (const PackInfo& pack, bool shown);
    void deleteCurrentPreset();

    /** Why a name cannot name a pack, or empty when it can. Creating a pack that exists is no
        error: it makes the pack an active user pack again (how a hidden pack comes back). */
    juce::String checkPackName (const juce::String& name, const DialogNames& names = {}) const;

    /** Why a pack can't be renamed to the name: as checkPackName, or another folder has it. */
    juce::String checkPackRename (const juce::String& name, const juce::File& renamedFolder, const DialogNames& names = {}) const;

    //==============================================================================
    // Pack images, archives and colour tags.
    void choosePackImage (const PackInfo& pack);
    void exportPack (const PackInfo& pack);
    void startExport (const PackInfo& pack, const juce::File& destination);
    void importPacks();

    /** Shows a background task's progress in the dialog panel until tasks.finished() with the id. */
    int showTask (const juce::String& title, std::shared_ptr<const plain_preset_manager::presets::TaskProgress> progress,
                  const juce::String& packName);
    void showPresetColourPanel (const PresetInfo& preset, juce::Point<int> screenPoint);
    void setPresetColourTagForFile (const juce::File& file, PresetColourTag tag);
    void updateColourButtons();

    //==============================================================================
    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    void resized() override;
    void textEditorTextChanged (juce::TextEditor&) override {}
    void presetDatabaseChanged() override;
    void currentPresetChanged (const PresetInfo* preset) override;
    void presetDirtyStateChanged (bool) override {}

    //==============================================================================
    struct PackHeaderRow
    {
        const PackInfo* pack;
        int row;
    };

    /** What a row of the preset list shows: a pack's header (pack set) or a preset. */
    struct PresetListRow
    {
        const PackInfo* pack = nullptr;
        const PresetInfo* preset = nullptr;
        PackPictures::Picture picture; // a header's
    };

    /** What a card of the pack list shows. */
    struct PackListRow
    {
        const PackInfo* pack = nullptr;
        PackPictures::Picture picture;
    };

    PresetBrowserComponent& owner;
    PresetManager& manager;
    PresetFilter filter;
    FilteredPresetList filtered;
    juce::String referencePresetId, referencePresetPath, referencePackPath;
    bool suppressReveal = false;
    PackPictures pictures;

    SearchComponent search { *this };
    SvgButton importButton, createPackButton, shopButton, previousButton, nextButton, deleteButton, saveButton, randomButton,
        closeFilterButton;
    ColourButton colourFilterButton { "Colour filter" };
    ColourButton allColoursButton { "All colours" };
    ColourButton greyButton { "Grey", PresetColourTag::grey }, yellowButton { "Yellow", PresetColourTag::yellow },
        orangeButton { "Orange", PresetColourTag::orange }, redButton { "Red", PresetColourTag::red };
    ColourButton presetGreyButton { "Preset grey", PresetColourTag::grey }, presetYellowButton { "Preset yellow", PresetColourTag::yellow },
        presetOrangeButton { "Preset orange", PresetColourTag::orange }, presetRedButton { "Preset red", PresetColourTag::red };
    juce::String colourPanelPresetPath;
    ColourFilterPanel filterPanel, presetColourPanel;
    ConfirmCancelPanel dialogPanel;
    TaskProgressDisplay tasks { dialogPanel };
    SavePackSelectionOverlay saveOverlay { *this };
    ScrollableList packList { 200, false };
    ScrollableList presetList { 44, true };
    int selectedPackIndex = 0;
    std::vector<PackHeaderRow> packHeaderRows;
    // The rows of each list; the lists build components only for the rows in view.
    std::vector<PresetListRow> presetListRows;
    std::vector<PackListRow> packListRows;
    std::unique_ptr<BrowserFileDialog> activeFileChooser;
    geometry::PanelLayout layout;

    /** A callback that calls fn with this panel, and does nothing once the panel is gone. */
    template <typename Fn>
    auto guarded (Fn fn)
    {
        return [weak = juce::WeakReference<Impl> (this), fn = std::move (fn)] (auto&&... args)
        {
            if (auto* self = weak.get())
                fn (*self, std::forward<decltype (args)> (args)...);
        };
    }

    std::array<ColourButton*, 5> filterButtons() { return { &allColoursButton, &greyButton, &yellowButton, &orangeButton, &redButton }; }
    std::array<ColourButton*, 4> presetColourButtons() { return { &presetGreyButton, &presetYellowButton, &presetOrangeButton, &presetRedButton }; }

private:
    void wireButtons();
    void startFileDialog (const FileDialogRequest& request, BrowserFileDialog::Completion completion);
    void reportFailure (const juce::String& title, const juce::String& message);

    /** Reports a failure whose message quotes names, fitted so that the whole message shows. */
    void reportFailure (const juce::String& title, const ComposeWithNames& compose);

    /** A text of the dialog panel that quotes names, fitted to show whole in its part. */
    juce::String fitted (const ComposeWithNames& compose, ConfirmCancelPanel::Part part = ConfirmCancelPanel::Part::message) const;
    juce::String deletePresetTitle (const juce::String& name) const;
    void savePresetInto (const juce::String& name, const juce::File& packFolder, bool overwrite);
    void deletePresetFile (const juce::File& file, const juce::String& name);
    void reportLoadFailure (const PresetInfo& preset);
    void importArchives (const juce::Array<juce::File>& archives);

    /** Says, once for each file, that the last scan left files out for their names. */
    void tellNamesLeftOut();

    /** Walks the preset list's rows as rebuildPresetRows lays them out. */
    template <typename OnHeader, typename OnPreset>
    void forEachPresetRow (OnHeader&& onHeader, OnPreset&& onPreset) const;
    void hidePresetColourPanel();
    void repaintLists();

    // Completions of a dialog that was replaced meanwhile are dropped.
    int fileDialogSerial = 0;

    // Each folder's names (as bytes) the browser already said it left out.
    std::set<std::pair<juce::String, std::string>> namesLeftOutTold;

    // The file of the last single click and whether it loaded, so the double-click that follows
    // neither loads it again nor repeats a failure.
    juce::File fileOfLastClick;
    bool lastClickLoaded = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (Impl)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Impl)
};
} // namespace plain_preset_manager::gui::presets
