/*
 * Runs the browser panel: its buttons, the pack cards, the preset rows, the filter and the
 * reference to the current preset. The manager owns the pack and preset records, and the rows here
 * hold pointers to them, so a change in the library must rebuild the rows. A click on a row goes
 * through loadPresetFromCell, which loads the preset, moves the reference and then tells the host.
 * Loads from elsewhere arrive in currentPresetChanged, which scrolls the list to the preset. Row
 * numbers come from forEachPresetRow, both for building the list and for finding a preset in it.
 */
#include "presets/browser/PresetBrowserImpl.h"

#include "gui/toolkit/LinkOpener.h"
#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/PackCell.h"
#include "presets/browser/PresetCell.h"

namespace plain_preset_manager::gui::presets
{
using Impl = PresetBrowserComponent::Impl;

Impl::Impl (PresetBrowserComponent& ownerToUse, PresetManager& managerToUse)
    : owner (ownerToUse),
      manager (managerToUse),
      importButton ("Import presets", assets::Icon_Load_svg, assets::Icon_Load_svgSize),
      createPackButton ("Create pack", assets::Icon_CreateNew_svg, assets::Icon_CreateNew_svgSize),
      shopButton ("Shop packs", assets::Icon_Shop_svg, assets::Icon_Shop_svgSize),
      previousButton ("Previous preset", assets::Icon_Left_svg, assets::Icon_Left_svgSize),
      nextButton ("Next preset", assets::Icon_Right_svg, assets::Icon_Right_svgSize),
      deleteButton ("Delete preset", assets::Icon_Delete_svg, assets::Icon_Delete_svgSize),
      saveButton ("Save preset", assets::Icon_Save_svg, assets::Icon_Save_svgSize),
      randomButton ("Random preset", assets::Icon_Random_svg, assets::Icon_Random_svgSize),
      closeFilterButton ("Close colour filter", assets::Icon_Close_svg, assets::Icon_Close_svgSize)
{
    // The destructor takes this registration back, so the manager does not call a panel that is
    // gone.
    manager.addListener (this);
    // Decoded pictures replace the default ones wherever they show: cards, header rows, save choices.
    pictures.onPicturesArrived = [this] { repaint(); };
    // Not opaque: the panel's corners are rounded and let the host's backdrop show.
    setWantsKeyboardFocus (true);
    // Listening to nested children too lets mouseDown notice a click on a row or button and close
    // the colour panel.
    addMouseListener (this, true);

    // PresetBrowserComponent looks up its tooltips by these IDs. A changed ID has to be changed in
    // the tooltip entries too, or the button loses its text.
    importButton.setComponentID ("presetImportB");
    createPackButton.setComponentID ("presetCreateB");
    shopButton.setComponentID ("presetFakeShop");
    previousButton.setComponentID ("presetLefty");
    nextButton.setComponentID ("presetRighty");
    deleteButton.setComponentID ("presetDeleteB");
    saveButton.setComponentID ("presetSaveB");
    randomButton.setComponentID ("presetRandomB");
    colourFilterButton.setComponentID ("presetFilterByC");
    shopButton.setColours (juce::Colour (colours::accent), juce::Colour (colours::accent));

    addAndMakeVisible (search);
    for (auto* button : { &importButton, &createPackButton, &shopButton, &previousButton, &nextButton, &deleteButton,
                          &saveButton, &randomButton })
        addAndMakeVisible (button);
    addAndMakeVisible (colourFilterButton);
    addAndMakeVisible (closeFilterButton);
    addAndMakeVisible (packList);
    addAndMakeVisible (presetList);

    for (auto* button : filterButtons())
        filterPanel.addAndMakeVisible (button);
    for (auto* button : presetColourButtons())
        presetColourPanel.addAndMakeVisible (button);
    // The panels start hidden. Being added after the lists, they lie above them when they are
    // shown.
    addChildComponent (filterPanel);
    addChildComponent (presetColourPanel);
    addChildComponent (saveOverlay);
    addChildComponent (dialogPanel);

    wireButtons();
    rebuildFilteredData();
    updateColourButtons();

    // Laid out in the browser's own space from the start: what the first reading of the library
    // reports fits its names to the dialog it shows in.
    setBounds (geometry::panelBoundsInShell ({ PresetBrowserComponent::width, PresetBrowserComponent::height }));
    tellNamesLeftOut();
}

Impl::~Impl()
{
    // Both registrations end first, so no callback reaches the panel while it is taken apart.
    removeMouseListener (this);
    manager.removeListener (this);
    activeFileChooser.reset();
    // The cells were built from the entries in the row vectors, so the cells go before the
    // vectors.
    presetList.clearRows();
    packList.clearRows();
    presetListRows.clear();
    packListRows.clear();
}

juce::Font Impl::getPresetFont (float height)
{
    // The qualifier is needed: the bare name would find this member function, which would then
    // call itself.
    return presets::getPresetFont (height);
}

juce::Colour Impl::getColourForTag (PresetColourTag tag)
{
    // Qualified for the same reason as in getPresetFont.
    return presets::getColourForTag (tag);
}

// The handlers read the members when they run, so previous, next and random use the filter as it
// stands at the click.
void Impl::wireButtons()
{
    createPackButton.onClick = [this] { showCreatePackDialog(); };
    importButton.onClick = [this] { importPacks(); };
    shopButton.onClick = [] { vandrelith::LinkOpener::open (juce::URL (shopAddress)); };
    previousButton.onClick = [this] { manager.loadPreviousPreset (filter); };
    nextButton.onClick = [this] { manager.loadNextPreset (filter); };
    deleteButton.onClick = [this] { deleteCurrentPreset(); };
    saveButton.onClick = [this] { showSaveDialog(); };
    randomButton.onClick = [this] { manager.loadRandomPreset (filter); };

    colourFilterButton.onClick = [this]
    {
        // The close button takes the place of the filter button while the panel is open. Closing
        // the panel swaps them back and leaves the chosen colour in force.
        filterPanel.toFront (false);
        filterPanel.setVisible (true);
        colourFilterButton.setVisible (false);
        closeFilterButton.setVisible (true);
        updateColourButtons();
    };
    closeFilterButton.onClick = [this]
    {
        filterPanel.setVisible (false);
        colourFilterButton.setVisible (true);
        closeFilterButton.setVisible (false);
        updateColourButtons();
    };

    allColoursButton.onClick = [this]
    {
        // An empty colour means no filtering by colour; the search text is kept.
        filter.colour.reset();
        rebuildFilteredData();
    };
    // The tag is dereferenced without a test, so each button in this list must carry one. The
    // button for all colours has its own handler above.
    for (auto* button : { &greyButton, &yellowButton, &orangeButton, &redButton })
        button->onClick = [this, tag = *button->getTag()]
        {
            filter.colour = tag;
            rebuildFilteredData();
        };

    // The path is read at the click, so the buttons are wired once and act on whichever preset the
    // colour panel was last opened for.
    for (auto* button : presetColourButtons())
        button->onClick = [this, tag = *button->getTag()] { setPresetColourTagForFile (juce::File (colourPanelPresetPath), tag); };
}

//==============================================================================
void Impl::resized()
{
    // The layout is kept in a member because paint draws its dividing lines from the same result.
    layout = geometry::layoutPanel (getWidth(), getHeight());

    importButton.setBounds (layout.importButton);
    createPackButton.setBounds (layout.createPackButton);
    shopButton.setBounds (layout.shopButton);
    deleteButton.setBounds (layout.deleteButton);
    saveButton.setBounds (layout.saveButton);
    randomButton.setBounds (layout.randomButton);
    closeFilterButton.setBounds (layout.closeFilterButton);
    nextButton.setBounds (layout.nextButton);
    previousButton.setBounds (layout.previousButton);
    colourFilterButton.setBounds (layout.colourFilterButton);

    // The two share one place; while the filter panel is open its close button must stay reachable.
    closeFilterButton.setVisible (filterPanel.isVisible());
    colourFilterButton.setVisible (! filterPanel.isVisible());

    search.setBounds (layout.search);
    filterPanel.setBounds (layout.filterPanel);
    // The five places are matched with filterButtons() by index, so this number and the length of
    // that list must agree.
    const auto buttons = geometry::colourPanelButtons (filterPanel.getLocalBounds(), 5);
    for (size_t i = 0; i < buttons.size(); ++i)
        filterButtons()[i]->setBounds (buttons[i]);

    packList.setBounds (layout.packList);
    presetList.setBounds (layout.presetList);
    // The dialogs and the save overlay cover the preset list and leave the pack list in view.
    dialogPanel.setBounds (layout.presetList);
    saveOverlay.setBounds (layout.presetList);
}

void Impl::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const juce::Rectangle<float> frame (2.0f, 2.0f, w - 4.0f, h - 4.0f);

    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (frame, 8.0f);

    const juce::Colour rule (colours::rule);
    g.setColour (rule);
    g.drawLine (2.0f, 60.0f, w - 2.0f, 60.0f, 2.0f);
    g.drawLine (220.0f, 2.0f, 220.0f, h - 2.0f, 2.0f);
    // The stroke is 8 units wide and centred on the frame, which starts at 2. It would reach from
    // -2 to 6, so the component's edge cuts off the outer 2 units.
    g.drawRoundedRectangle (frame, 12.0f, 8.0f);

    g.setColour (juce::Colour (colours::label));
    g.setFont (getPresetFont (32.0f));
    g.drawFittedText ("Packs", 28, 4, 78, 56, juce::Justification::centred, 1);
    g.setFont (getPresetFont (21.0f));
    g.drawFittedText ("More Packs", 25, getHeight() - 50, 125, 40, juce::Justification::centred, 1);

    const auto drawRule = [&g] (const geometry::VerticalRule& r)
    {
        g.drawLine ((float) r.x, (float) r.top, (float) r.x, (float) r.bottom, 2.0f);
    };

    // The line closes off the foot of the pack column, 6 units above the box of the "More Packs"
    // label.
    g.setColour (rule);
    g.drawLine (0.0f, h - 56.0f, 220.0f, h - 56.0f, 2.0f);
    g.drawLine (layout.filterRuleX, 0.0f, layout.filterRuleX, 60.0f, 2.0f);
    drawRule (layout.previousNextRule);

    g.setColour (juce::Colour (colours::label));
    drawRule (layout.deleteRule);
    drawRule (layout.saveRule);
    drawRule (layout.randomRule);
}

void Impl::mouseDown (const juce::MouseEvent& e)
{
    // The event may come from a nested child, so its position is converted to this panel's space
    // before the comparison. A click inside the colour panel leaves it open, so its buttons can be
    // used.
    if (presetColourPanel.isVisible() && ! presetColourPanel.getBounds().contains (e.getEventRelativeTo (this).getPosition()))
        hidePresetColourPanel();
}

void Impl::repaintLists()
{
    repaint();
}

//==============================================================================
void Impl::presetDatabaseChanged()
{
    // The rows point at records from before the change, so they are rebuilt before anything is
    // reported.
    rebuildFilteredData();
    tellNamesLeftOut();
}

// Moves the reference to the manager's new current preset. The id, file path and pack path are
// kept as text, so they outlast the record and can be matched again after a rescan.
void Impl::currentPresetChanged (const PresetInfo* preset)
{
    if (preset != nullptr)
    {
        referencePresetId = preset->presetId;
        referencePresetPath = preset->file.getFullPathName();
        const auto& packs = manager.getPacks();
        if (juce::isPositiveAndBelow (preset->packIndex, (int) packs.size()))
            referencePackPath = packs[(size_t) preset->packIndex].folder.getFullPathName();
    }
    else
    {
        // No current preset (a reset to the defaults, a state that names none): no row is current.
        referencePresetId.clear();
        referencePresetPath.clear();
        referencePackPath.clear();
    }

    // A load from the list keeps the list where the user left it; loads from elsewhere show the preset.
    if (preset != nullptr && ! suppressReveal)
        revealCurrentPresetReference();
    else
        repaintLists();
}

bool Impl::isHiddenBrowserPack (const PackInfo& pack) const
{
    // These are the names that checkPackName refuses, so a pack made in the browser can't vanish
    // from its lists.
    const auto name = pack.name.trim().toLowerCase();
    return name == "sequencer" || name == "thumbnail" || name == "thumbnails";
}

bool Impl::isInitPack (const PackInfo& pack) const
{
    return pack.name.equalsIgnoreCase (manager.getOptions().initPresetName);
}

// The result points into the manager's list, so it should be used at once and not kept across a
// rescan.
const PresetBrowserComponent::PackInfo* Impl::findPackByFolder (const juce::File& folder) const
{
    for (const auto& pack : manager.getPacks())
        if (pack.folder == folder)
            return &pack;
    return nullptr;
}

bool Impl::matchesReference (const PresetInfo& preset) const
{
    // Copies of a pack (a copied folder, an archive imported again under another name) share ids:
    // the file is what the user chose. The id only stands in when no path is known.
    if (referencePresetPath.isNotEmpty())
        return referencePresetPath == preset.file.getFullPathName();

    return referencePresetId.isNotEmpty() && referencePresetId == preset.presetId;
}

//==============================================================================
void Impl::rebuildFilteredData()
{
    // Comes first, because the preset rows are built from this result.
    filtered = manager.getFilteredPresets (filter);

    const auto packCount = (int) manager.getPacks().size();
    // Keeps the index inside a list that may have shrunk: with 5 packs left, an index of 7 becomes
    // 4. An empty list is handled apart, since its upper limit would be -1.
    selectedPackIndex = packCount < 2 ? 0 : juce::jlimit (0, packCount - 1, selectedPackIndex);

    rebuildPackRows();
    rebuildPresetRows();
    updateColourButtons();
    // Comes after both lists have asked for their pictures, so that those still shown count as
    // used.
    pictures.forgetUnused();
    repaint();
}

void Impl::rebuildPackRows()
{
    // The cells go before the entries they were made from.
    packList.clearRows();
    packListRows.clear();
    for (const auto& pack : manager.getPacks())
        if (pack.name.isNotEmpty() && ! isHiddenBrowserPack (pack) && ! isInitPack (pack))
            packListRows.push_back ({ &pack, pictures.refer (pack.thumbnail) });

    // The callback finds its entry by row number, so packListRows must not change without a new
    // call to setRows.
    packList.setRows ((int) packListRows.size(), {}, [this] (int row) -> std::unique_ptr<juce::Component>
                      {
                          const auto& card = packListRows[(size_t) row];
                          return std::make_unique<PackCell> (*this, *card.pack, card.picture);
                      });
    packList.updateContentSize();
}

// Walks the rows of the preset list in order and numbers them from 0. Building the list and
// finding a preset in it both use this walk, so their numbers agree. For example, an INIT pack
// with two hits takes rows 0 and 1, and a following pack with three hits takes row 2 for its
// header and rows 3 to 5 for its presets.
template <typename OnHeader, typename OnPreset>
void Impl::forEachPresetRow (OnHeader&& onHeader, OnPreset&& onPreset) const
{
    const auto& packs = manager.getPacks();

    // The filtered presets by pack, in the filtered order.
    std::vector<std::vector<const PresetInfo*>> hits (packs.size());
    // Presets are gathered per pack in one pass. One whose pack index lies outside the list is
    // left out.
    for (const auto* preset : filtered.presets)
        if (juce::isPositiveAndBelow (preset->packIndex, (int) packs.size()))
            hits[(size_t) preset->packIndex].push_back (preset);

    int row = 0;
    for (size_t i = 0; i < packs.size(); ++i)
    {
        const auto& pack = packs[i];
        if (isHiddenBrowserPack (pack) || ! pack.isActive)
            continue;

        // With a search, packs without hits go; without one, every listed pack shows its header.
        if (hits[i].empty() && filter.search.isNotEmpty())
            continue;

        // The presets of the INIT pack are listed without a header, so no row number is used up
        // for one.
        if (! isInitPack (pack))
            onHeader (pack, row++);

        for (const auto* preset : hits[i])
            onPreset (*preset, row++);
    }
}

void Impl::rebuildPresetRows()
{
    presetList.clearRows();
    packHeaderRows.clear();
    presetListRows.clear();
    std::vector<int> headers;

    // Each entry has either a pack, for a header row, or a preset, never both. The callback below
    // tells the two kinds apart by the pack pointer.
    forEachPresetRow (
        [this, &headers] (const PackInfo& pack, int row)
        {
            packHeaderRows.push_back ({ &pack, row });
            headers.push_back (row);
            presetListRows.push_back ({ &pack, nullptr, pictures.refer (pack.thumbnail) });
        },
        [this] (const PresetInfo& preset, int) { presetListRows.push_back ({ nullptr, &preset, {} }); });

    // The list also receives the row numbers of the headers, apart from the total number of rows.
    presetList.setRows ((int) presetListRows.size(), std::move (headers), [this] (int row) -> std::unique_ptr<juce::Component>
                        {
                            const auto& shown = presetListRows[(size_t) row];
                            if (shown.pack != nullptr)
                                return std::make_unique<PresetCell> (*this, *shown.pack, shown.picture);
                            return std::make_unique<PresetCell> (*this, *shown.preset);
                        });
    presetList.updateContentSize();
}

const PresetBrowserComponent::PackInfo* Impl::getSelectedPack() const
{
    const auto& packs = manager.getPacks();
    const auto eligible = [this] (const PackInfo& pack) { return ! isHiddenBrowserPack (pack) && ! isInitPack (pack); };

    // The stored index is trusted just when it is in range and names an eligible pack. Otherwise
    // the first eligible pack stands in, and null means there is none.
    if (juce::isPositiveAndBelow (selectedPackIndex, (int) packs.size()) && eligible (packs[(size_t) selectedPackIndex]))
        return &packs[(size_t) selectedPackIndex];

    for (const auto& pack : packs)
        if (eligible (pack))
            return &pack;
    return nullptr;
}

void Impl::selectPack (const PackInfo* pack)
{
    // A pack that is switched off has no header in the preset list, so it can't be selected.
    if (pack == nullptr || ! pack->isActive)
        return;

    // The record itself is looked for first, by address. The second loop runs its body just when
    // the first found nothing.
    const auto& packs = manager.getPacks();
    auto index = -1;
    for (size_t i = 0; i < packs.size() && index < 0; ++i)
        if (&packs[i] == pack)
            index = (int) i;
    // A caller's own copy of a record: the pack with the same folder.
    for (size_t i = 0; i < packs.size() && index < 0; ++i)
        if (packs[i].folder == pack->folder)
            index = (int) i;
    if (index < 0)
        return;

    selectedPackIndex = index;
    // Scrolls the pack's header to the top of the list: with rows 40 units high, the header in row
    // 12 gives position 480. A pack whose header a search has removed is still selected, without
    // scrolling.
    for (const auto& header : packHeaderRows)
    {
        if (header.pack == &packs[(size_t) index] && header.row >= 0)
        {
            presetList.setViewPosition (presetList.getViewPositionX(), header.row * presetList.getRowHeight());
            presetList.applyRowBounds();
            break;
        }
    }
    repaintLists();
}

void Impl::selectPresetFromCell (const PresetInfo& preset)
{
    const auto& packs = manager.getPacks();
    // The reference is set before the host is told, so a host that asks for the selected pack in
    // its callback gets the new state.
    referencePresetId = preset.presetId;
    referencePresetPath = preset.file.getFullPathName();
    referencePackPath = juce::isPositiveAndBelow (preset.packIndex, (int) packs.size())
                            ? packs[(size_t) preset.packIndex].folder.getFullPathName()
                            : juce::String();

    if (preset.packIndex >= 0)
        selectedPackIndex = preset.packIndex;

    if (owner.onPresetSelected != nullptr)
        owner.onPresetSelected (preset);

    repaintLists();
}

// Handles a click and a double-click on a preset row. A double-click arrives as two calls: the
// first loads the preset and calls onPresetSelected and onPresetLoaded, the second skips the load
// and calls onPresetSelected and onPresetDoubleClicked.
void Impl::loadPresetFromCell (const PresetInfo& preset, bool doubleClick)
{
    // Loading and the host's callbacks can end in the browser being deleted, for instance when the
    // host closes it. This reference is tested before members are used again.
    const juce::WeakReference<Impl> alive (this);

    // The first click of a double-click has just loaded this preset, or failed to: the double-click
    // then only reports the load, and says nothing more about the failure.
    const auto repeatsLastClick = doubleClick && fileOfLastClick == preset.file;
    if (repeatsLastClick && ! lastClickLoaded)
        return;

    const auto* current = manager.getCurrentPreset();
    // The load is skipped just while the manager still has this file as its current preset. If
    // something else was loaded between the clicks, the preset is loaded again.
    const auto alreadyLoaded = repeatsLastClick && current != nullptr && current->file == preset.file;

    auto loaded = alreadyLoaded;
    if (! alreadyLoaded)
    {
        // Keeps currentPresetChanged from revealing the preset during the load. A reveal would
        // scroll the list and rebuild its rows, including the one whose click is being handled.
        // The earlier value is put back at the end of the block, unless the panel has been deleted
        // by then.
        struct RevealSuppressed
        {
            explicit RevealSuppressed (Impl& impl) : panel (&impl), previous (std::exchange (impl.suppressReveal, true)) {}
            ~RevealSuppressed()
            {
                if (auto* impl = panel.get())
                    impl->suppressReveal = previous;
            }
            juce::WeakReference<Impl> panel;
            bool previous;
        };

        const RevealSuppressed suppressed (*this);
        loaded = manager.loadPreset (preset);
    }

    if (alive == nullptr)
        return;

    // A double-click clears the file, so the next one needs a first click of its own to count as a
    // repeat.
    fileOfLastClick = doubleClick ? juce::File() : preset.file;
    lastClickLoaded = loaded;

    // A preset that did not load is not selected either: the current row, the name the editor shows
    // (which follows the selection) and the dirty flag stay as they were. The browser stays open to
    // say why.
    if (! loaded)
    {
        reportLoadFailure (preset);
        return;
    }

    selectPresetFromCell (preset);
    if (alive == nullptr)
        return;

    // On the second half of a double-click the load was already reported by the first, so it is
    // not reported twice.
    if (! alreadyLoaded && owner.onPresetLoaded != nullptr)
        owner.onPresetLoaded (preset);
    if (alive != nullptr && doubleClick && owner.onPresetDoubleClicked != nullptr)
        owner.onPresetDoubleClicked (preset);
}

void Impl::revealPresetReference (const juce::String& presetId, const juce::String& presetPath, const juce::String& packPath)
{
    // Trimming makes a reference of blanks count as empty, and an empty path lets matchesReference
    // fall back to the id.
    referencePresetId = presetId.trim();
    referencePresetPath = presetPath.trim();
    referencePackPath = packPath.trim();
    revealCurrentPresetReference();
}

void Impl::revealCurrentPresetReference()
{
    if (referencePresetId.isEmpty() && referencePresetPath.isEmpty())
        return;

    // If no visible pack holds the preset, the selection stays where it was.
    if (const auto packIndex = findPackIndexForCurrentReference(); packIndex >= 0)
        selectedPackIndex = packIndex;

    // The rows are rebuilt before the search below, so the number it returns fits the rows in the
    // list.
    rebuildPresetRows();

    // The preset has no row when the filter leaves it out or its pack is switched off, and the
    // list then keeps its position.
    if (const auto row = findVisiblePresetRowForCurrentReference(); row >= 0)
        presetList.scrollToPresetRow (row);

    repaintLists();
}

int Impl::findPackIndexForCurrentReference() const
{
    const auto& packs = manager.getPacks();
    const auto holdsReference = [this] (const PackInfo& pack)
    {
        return std::any_of (pack.presets.begin(), pack.presets.end(), [this] (const PresetInfo& p) { return matchesReference (p); });
    };

    // The named pack is tried first, because copies of a pack share preset ids and a match by id
    // alone could land in the wrong copy. It must also hold the preset; otherwise the search goes
    // on through the visible packs in order.
    if (referencePackPath.isNotEmpty())
        for (size_t i = 0; i < packs.size(); ++i)
            if (! isHiddenBrowserPack (packs[i]) && packs[i].folder.getFullPathName() == referencePackPath && holdsReference (packs[i]))
                return (int) i;

    for (size_t i = 0; i < packs.size(); ++i)
        if (! isHiddenBrowserPack (packs[i]) && holdsReference (packs[i]))
            return (int) i;

    return -1;
}

int Impl::findVisiblePresetRowForCurrentReference() const
{
    if (referencePresetId.isEmpty() && referencePresetPath.isEmpty())
        return -1;

    // The walk can't be stopped early, so the test for a negative value keeps the first match and
    // ignores later ones.
    auto found = -1;
    forEachPresetRow ([] (const PackInfo&, int) {},
                      [this, &found] (const PresetInfo& preset, int row)
                      {
                          if (found < 0 && matchesReference (preset))
                              found = row;
                      });
    return found;
}
} // namespace plain_preset_manager::gui::presets
