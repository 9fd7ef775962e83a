/*
 * Drives the preset browser with made-up mouse events and checks its rows and pack cards against a
 * small preset library on disk. A fixture writes the preset files and opens the library and the
 * browser on them; a test then clicks, types or scrolls and reads the rows back as text, "[Name]"
 * standing for a pack header. Some changes travel as messages and show up after pumpMessages, so
 * the order of action, pump and check matters. Pixel checks rest on rows 44 high in one column:
 * row n starts at y = n * 44, INIT being row 0.
 */
#include "BrowserTestSupport.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

using namespace browser_test;

namespace
{
/** A fixture library with enough presets to scroll: "Deep Cuts" gets 20 more. */
struct ScrollFixture : BrowserFixture
{
    ScrollFixture()
    {
        // Two digits keep name order and number order the same, so "Gamma 09" sits right above
        // "Gamma 10". With the 8 rows of the base library this makes 28, "Gamma 19" being row 27.
        for (int i = 0; i < 20; ++i)
            writePreset (packFolder ("Deep Cuts").getChildFile ("Gamma " + juce::String (i).paddedLeft ('0', 2) + ".zorv"),
                         "Gamma " + juce::String (i).paddedLeft ('0', 2));
        reopen();
    }
};
} // namespace

TEST (PresetBrowserLists, theInitPresetComesFirstWithoutHeaderAndHiddenPacksAreInNeitherList)
{
    BrowserFixture fixture;
    // The spaces and mixed case check that a hidden folder is recognised by its trimmed name,
    // whatever its case.
    writePreset (fixture.packFolder (" thumbNAILS ").getChildFile ("Secret.zorv"), "Secret");
    writePreset (fixture.packFolder ("Sequencer").getChildFile ("Steps.zorv"), "Steps");
    fixture.manager->createPack ("Empty");

    EXPECT_EQ (fixture.presetRows(),
               juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick", "[Deep Cuts]", "Alpha", "Beta", "[Empty]" }));
    EXPECT_EQ (fixture.packCards(), juce::StringArray ({ "Factory", "User", "Deep Cuts", "Empty" }));
    EXPECT_EQ (fixture.panel().packHeaderRows.size(), 4u);
    // INIT takes row 0 without a header, so the headers of Factory, User, Deep Cuts and Empty
    // stand at rows 1, 3, 5 and 8; index 2 is Deep Cuts.
    EXPECT_EQ (fixture.panel().packHeaderRows[2].row, 5);
}

TEST (PresetBrowserLists, searchMatchesNameAndPackIgnoringCaseAndDropsPacksWithoutHits)
{
    BrowserFixture fixture;
    auto& search = fixture.panel().search;

    struct Case
    {
        const char* text;
        juce::StringArray rows;
    };
    // "ALP" hits one preset name, "deep" hits a pack name and so keeps both of its presets, and
    // "k" finds Kick alone. INIT contains none of these texts and stays out until the search is
    // blank.
    const Case cases[] = {
        { "ALP", { "[Deep Cuts]", "Alpha" } },
        { "deep", { "[Deep Cuts]", "Alpha", "Beta" } },
        { "k", { "[User]", "Kick" } },
        { "nothing like it", {} },
        // Only spaces: the library lets everything through, the browser drops empty packs' headers.
        { "   ", { "INIT", "[Factory]", "Growl", "[User]", "Kick", "[Deep Cuts]", "Alpha", "Beta" } },
    };

    fixture.manager->createPack ("Empty");
    for (const auto& c : cases)
    {
        // The second argument makes the editor report the change, which it does through a posted
        // message; the pump lets the list take it in before the rows are read.
        search.getEditor().setText (c.text, true);
        pumpMessages (10);
        EXPECT_EQ (fixture.presetRows(), c.rows) << c.text;
        EXPECT_TRUE (search.getClearButton().isVisible());
        EXPECT_FALSE (search.getSearchIcon().isVisible());
    }

    // No pump follows, so clearing has to empty the filter and bring the rows back within the
    // click itself.
    click (search.getClearButton());
    EXPECT_TRUE (search.getEditor().isEmpty());
    EXPECT_TRUE (fixture.panel().filter.search.isEmpty());
    EXPECT_EQ (fixture.presetRows(),
               juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick", "[Deep Cuts]", "Alpha", "Beta", "[Empty]" }));
    EXPECT_TRUE (search.getSearchIcon().isVisible());
    EXPECT_FALSE (search.getClearButton().isVisible());
}

TEST (PresetBrowserLists, colourFiltersKeepOnlyTheirColourAndTheHeadersOfActivePacks)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    fixture.manager->setPresetColourTag (fixture.preset ("Beta"), ppm::PresetColourTag::red);

    click (panel.colourFilterButton);
    click (panel.redButton);
    // Unlike a search, a colour filter keeps the headers of packs that have no preset to show
    // under them.
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "[Factory]", "[User]", "[Deep Cuts]", "Beta" }));
    EXPECT_EQ (panel.colourFilterButton.getTag(), ppm::PresetColourTag::red) << "the top bar shows a red dot";
    EXPECT_TRUE (panel.redButton.getToggleState());
    EXPECT_FALSE (panel.allColoursButton.getToggleState());
    EXPECT_TRUE (panel.filterPanel.isVisible()) << "the panel stays open after a choice";

    // Choosing yellow replaces red instead of adding to it, otherwise Beta would still be listed.
    click (panel.yellowButton);
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "[Factory]", "[User]", "[Deep Cuts]" }));

    // Next and random stay within the colour.
    click (panel.redButton);
    click (panel.nextButton);
    ASSERT_NE (fixture.manager->getCurrentPreset(), nullptr);
    EXPECT_EQ (fixture.manager->getCurrentPreset()->name, "Beta");
    click (panel.randomButton);
    EXPECT_EQ (fixture.manager->getCurrentPreset()->name, "Beta");

    click (panel.allColoursButton);
    EXPECT_FALSE (panel.colourFilterButton.getTag().has_value()) << "back to the slashed circle";
    EXPECT_TRUE (panel.allColoursButton.getToggleState());
    EXPECT_FALSE (panel.redButton.getToggleState());
    EXPECT_EQ (fixture.presetRows().size(), 8);
}

TEST (PresetBrowserLists, anInactivePackIsDimmedListedAsACardOnlyAndItsEyeShowsItAgain)
{
    BrowserFixture fixture;
    auto& card = fixture.packCard ("Deep Cuts");
    EXPECT_FALSE (card.getEyeButton().isVisible());
    card.mouseEnter (mouseEventOn (card));
    EXPECT_TRUE (card.getEyeButton().isVisible());
    card.mouseExit (mouseEventOn (card));
    EXPECT_FALSE (card.getEyeButton().isVisible());

    card.mouseEnter (mouseEventOn (card));
    click (card.getEyeButton());
    // This check comes before the pump: the click alone must not alter the library yet, and the
    // pump on the next line delivers the change.
    EXPECT_TRUE (fixture.findPack ("Deep Cuts")->isActive) << "the switch posts its change";
    pumpMessages (10);
    EXPECT_FALSE (fixture.findPack ("Deep Cuts")->isActive);
    EXPECT_EQ (fixture.presetRows(), juce::StringArray ({ "INIT", "[Factory]", "Growl", "[User]", "Kick" }));
    EXPECT_TRUE (fixture.packCards().contains ("Deep Cuts"));

    // The card is looked up afresh rather than reached through the reference taken before the
    // change was delivered.
    auto& inactive = fixture.packCard ("Deep Cuts");
    const auto selectedBefore = fixture.panel().selectedPackIndex;
    click (inactive);
    EXPECT_EQ (fixture.panel().selectedPackIndex, selectedBefore) << "an inactive card does not select";

    inactive.mouseEnter (mouseEventOn (inactive));
    click (inactive.getEyeButton());
    pumpMessages (10);
    EXPECT_TRUE (fixture.findPack ("Deep Cuts")->isActive);
    EXPECT_TRUE (fixture.presetRows().contains ("Alpha"));
}

TEST (PresetBrowserLists, theCardAreaAloneTakesClicksAndTheSelectedCardIsFramed)
{
    BrowserFixture fixture;
    auto& card = fixture.packCard ("User");
    // The 186 include the margins. The points below are in the card's own coordinates: x = 10 and
    // y = 195 fall into margins, (100, 100) into the card area.
    EXPECT_EQ (card.getBounds().getWidth(), 186);
    EXPECT_FALSE (card.hitTest (10, 100)) << "left margin";
    EXPECT_FALSE (card.hitTest (100, 195)) << "bottom margin";
    EXPECT_TRUE (card.hitTest (100, 100));

    click (card);
    EXPECT_EQ (fixture.browser->getSelectedPack(), fixture.findPack ("User"));
    EXPECT_EQ (fixture.panel().presetList.getViewPositionY(), 0) << "the list is short: nothing to scroll";
}

TEST (PresetBrowserLists, theProtectedPacksHaveNoEditButtonButTheirEyeWorks)
{
    BrowserFixture fixture;
    auto& factory = fixture.packCard ("Factory");
    EXPECT_FALSE (factory.getEditButton().isVisible());
    // The panel is asked for directly, past the hidden button, so the refusal must come from the
    // card itself.
    factory.openEditPanel();
    EXPECT_FALSE (factory.getEditPanel().isVisible());

    auto& user = fixture.packCard ("User");
    EXPECT_TRUE (user.getEditButton().isVisible());
    click (user.getEditButton());
    EXPECT_TRUE (user.getEditPanel().isVisible());
    EXPECT_TRUE (user.getCloseEditButton().isVisible());
    user.mouseEnter (mouseEventOn (user));
    EXPECT_FALSE (user.getEyeButton().isVisible()) << "hovering does nothing while the panel is open";

    // Each panel button closes the panel first.
    click (user.getEditPanel().renameButton);
    EXPECT_FALSE (user.getEditPanel().isVisible());
    EXPECT_TRUE (user.getEditButton().isVisible());
    EXPECT_EQ (fixture.dialog().getTitle(), "Rename preset pack");
}

TEST (PresetBrowserLists, scrollingPinsTheTopmostHeaderUntilTheNextOnePushesItUp)
{
    ScrollFixture fixture;
    auto& list = fixture.panel().presetList;
    const auto rows = fixture.presetRows();
    const auto deepCuts = rows.indexOf ("[Deep Cuts]");
    ASSERT_EQ (deepCuts, 5);

    // The view then starts at y = 320, inside row 7, which spans 308 to 352, so the header's own
    // slot is well above it.
    list.setViewPosition (0, deepCuts * 44 + 100);
    ASSERT_NE (list.getStickyHeader(), nullptr);
    EXPECT_EQ (dynamic_cast<ui::PresetCell*> (list.getStickyHeader())->getPack()->name, "Deep Cuts");
    // The header's y is in the content's coordinates, so a header pinned to the top of the view
    // has the view position as its y. Deep Cuts is the last pack, and nothing below pushes it.
    EXPECT_EQ (list.getStickyHeader()->getY(), deepCuts * 44 + 100);

    // "User" is pinned while "Deep Cuts" comes within one row and pushes it up.
    list.setViewPosition (0, deepCuts * 44 - 20);
    ASSERT_NE (list.getStickyHeader(), nullptr);
    EXPECT_EQ (dynamic_cast<ui::PresetCell*> (list.getStickyHeader())->getPack()->name, "User");
    // The view starts at 200, where a freely pinned header would cover 200 to 244 and run into the
    // next one at 220. It is pushed up to end there, at y = 220 - 44 = 176.
    EXPECT_EQ (list.getStickyHeader()->getY(), deepCuts * 44 - 44);

    // Scrolling back puts every header in its own slot again.
    list.setViewPosition (0, 0);
    EXPECT_EQ (list.getRow (deepCuts)->getY(), deepCuts * 44);
    EXPECT_EQ (list.getRow (3)->getY(), 3 * 44);
}

TEST (PresetBrowserLists, revealingScrollsThePresetJustBelowItsHeaderAndLeavesAVisibleOneAlone)
{
    ScrollFixture fixture;
    auto& list = fixture.panel().presetList;
    const auto& last = fixture.preset ("Gamma 19");

    // The spaces around the id must not keep it from matching. The file and the pack are left
    // empty, so the id alone finds the preset.
    fixture.browser->revealPresetReference ("  " + last.presetId + " ", {}, {});
    const auto row = fixture.presetRows().indexOf ("Gamma 19");
    // Row 27 would go one row below the top, at (27 - 1) * 44 = 1144, which leaves room for the
    // pinned header. The view cannot scroll past the end of the content, so the smaller position
    // applies.
    EXPECT_EQ (list.getViewPositionY(), juce::jmin ((row - 1) * 44, list.getViewedComponent()->getHeight() - list.getViewHeight()));
    EXPECT_EQ (fixture.browser->getSelectedPack(), fixture.findPack ("Deep Cuts"));
    EXPECT_TRUE (fixture.panel().matchesReference (fixture.preset ("Gamma 19")));

    // Already fully visible: no scroll.
    const auto top = list.getViewPositionY();
    fixture.browser->revealPresetReference ({}, fixture.preset ("Gamma 17").file.getFullPathName(), {});
    EXPECT_EQ (list.getViewPositionY(), top);

    // Back up to a preset hidden above the view: it lands just below the pinned header.
    fixture.browser->revealPresetReference ({}, fixture.preset ("Gamma 02").file.getFullPathName(), {});
    // Gamma 02 is row 10, so the view starts at 9 * 44 = 396 and the pinned header covers row 9.
    EXPECT_EQ (list.getViewPositionY(), (fixture.presetRows().indexOf ("Gamma 02") - 1) * 44);

    // A reference that matches nothing leaves the selection and the scroll position as they were.
    const auto selected = fixture.panel().selectedPackIndex;
    const auto position = list.getViewPositionY();
    fixture.browser->revealPresetReference ("no such id", "/no/such/file.zorv", {});
    EXPECT_EQ (fixture.panel().selectedPackIndex, selected);
    EXPECT_EQ (list.getViewPositionY(), position);
}

TEST (PresetBrowserLists, aClickLoadsWithoutScrollingWhileLoadsFromElsewhereReveal)
{
    ScrollFixture fixture;
    auto& list = fixture.panel().presetList;
    juce::StringArray selected, loaded;
    fixture.browser->onPresetSelected = [&] (const ppm::PresetInfo& p) { selected.add (p.name); };
    fixture.browser->onPresetLoaded = [&] (const ppm::PresetInfo& p) { loaded.add (p.name); };

    list.setViewPosition (0, 100000); // to the end
    const auto top = list.getViewPositionY();
    // Without a scrolled list, a jump to the top could not be told from staying in place.
    ASSERT_GT (top, 0);
    click (fixture.presetRow ("Gamma 10"));
    EXPECT_EQ (selected, juce::StringArray ({ "Gamma 10" }));
    EXPECT_EQ (loaded, juce::StringArray ({ "Gamma 10" }));
    EXPECT_EQ (fixture.manager->getCurrentPreset()->name, "Gamma 10");
    EXPECT_TRUE (fixture.panel().matchesReference (fixture.preset ("Gamma 10")));
    EXPECT_EQ (fixture.browser->getSelectedPack(), fixture.findPack ("Deep Cuts"));
    EXPECT_EQ (list.getViewPositionY(), top) << "a load from the list never moves the list";

    // Previous counts as a load from elsewhere and would reveal its preset, but Gamma 09 is in
    // view already and the list stays.
    click (fixture.panel().previousButton);
    EXPECT_EQ (fixture.manager->getCurrentPreset()->name, "Gamma 09");
    EXPECT_TRUE (fixture.panel().matchesReference (fixture.preset ("Gamma 09")));
    EXPECT_EQ (list.getViewPositionY(), top) << "still fully visible";

    fixture.manager->loadPreset (fixture.preset ("Beta"));
    const auto betaRow = fixture.presetRows().indexOf ("Beta");
    EXPECT_EQ (list.getViewPositionY(), (betaRow - 1) * 44) << "the new preset is revealed below its header";
}

TEST (PresetBrowserLists, aDoubleClickLoadsOnceAndReportsOnce)
{
    BrowserFixture fixture;
    int loads = 0;
    // The browser works on the manager, so it is taken down before the manager is replaced, and
    // opened again once the new one has been initialised.
    fixture.browser.reset();
    fixture.manager = std::make_unique<ppm::PresetManager> (fixture.options, [] { return makeObject ({}); },
                                                            [&loads] (const juce::var&) { ++loads; return true; });
    fixture.manager->initialise();
    fixture.openBrowser();

    juce::StringArray doubleClicked, loaded;
    fixture.browser->onPresetDoubleClicked = [&] (const ppm::PresetInfo& p) { doubleClicked.add (p.name); };
    fixture.browser->onPresetLoaded = [&] (const ppm::PresetInfo& p) { loaded.add (p.name); };

    doubleClick (fixture.presetRow ("Alpha"));
    EXPECT_EQ (loads, 1);
    EXPECT_EQ (loaded, juce::StringArray ({ "Alpha" }));
    EXPECT_EQ (doubleClicked, juce::StringArray ({ "Alpha" }));

    // The double-click notification alone (no second release) also counts once.
    auto& row = fixture.presetRow ("Beta");
    click (row);
    // A second press without a release, then the double-click event. The click before them has
    // loaded Beta and brought the count from 1 to 2; the double click must not make it 3.
    row.mouseDown (mouseEventOn (row, 2));
    row.mouseDoubleClick (mouseEventOn (row, 2));
    EXPECT_EQ (loads, 2);
    EXPECT_EQ (doubleClicked, juce::StringArray ({ "Alpha", "Beta" }));
}

TEST (PresetBrowserLists, aListedPresetThatNoLongerLoadsChangesNothingSaysWhyOnceAndLeavesTheList)
{
    BrowserFixture fixture;
    special_files::Maker specials;
    juce::StringArray reported;
    fixture.browser->onPresetSelected = [&] (const ppm::PresetInfo& p) { reported.add ("selected " + p.name); };
    fixture.browser->onPresetLoaded = [&] (const ppm::PresetInfo& p) { reported.add ("loaded " + p.name); };
    fixture.browser->onPresetDoubleClicked = [&] (const ppm::PresetInfo& p) { reported.add ("double-clicked " + p.name); };
    // Copied by value, because the reloads below may replace the library's own entry while the
    // path is still needed.
    const auto alpha = fixture.preset ("Alpha").file;

    struct Case
    {
        const char* label;
        // Run after the row has been fetched, so the list still offers a preset whose file has
        // just gone bad.
        std::function<void()> spoil;
        const char* why;
    };
    const Case cases[] = {
        { "emptied", [&] { alpha.replaceWithText ({}); }, "its file is empty" },
        { "a FIFO in its place", [&] { specials.make (special_files::Kind::fifo, alpha); }, "its file cannot be read" },
        { "deleted", [&] { alpha.deleteFile(); }, "its file no longer exists" },
        { "no preset any more", [&] { alpha.replaceWithText ("<plainPresetManager"); }, "its file is not a valid preset" },
    };

    for (const auto twice : { false, true })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.label) + (twice ? ", double-clicked" : ", clicked"));
            writePreset (alpha, "Alpha");
            fixture.manager->reloadDatabase();
            // Kick, marked as changed, is the state a failed load must leave alone: a load that
            // got part of the way would show in the name, the dirty flag or the matched row.
            ASSERT_TRUE (fixture.manager->loadPreset (fixture.preset ("Kick")));
            fixture.manager->setDirty (true);
            reported.clear();

            auto& row = fixture.presetRow ("Alpha");
            c.spoil();
            if (twice)
                doubleClick (row);
            else
                click (row);

            EXPECT_EQ (fixture.manager->getCurrentPreset()->name, "Kick");
            EXPECT_TRUE (fixture.manager->isDirty());
            EXPECT_TRUE (fixture.panel().matchesReference (fixture.preset ("Kick")));
            EXPECT_FALSE (fixture.panel().matchesReference (*row.getPreset()));
            EXPECT_TRUE (reported.isEmpty()) << reported.joinIntoString (", ");
            EXPECT_EQ (fixture.dialog().getTitle(), "Load preset");
            EXPECT_EQ (fixture.dialog().getMessage(), "Could not load the preset \"Alpha\": " + juce::String (c.why) + ".");
            // If both clicks of a double click reported the failure, the second message would be
            // waiting in the dialog's queue.
            EXPECT_EQ (fixture.dialog().getNumQueued(), 0) << "said once";

            pumpMessages (10);
            EXPECT_FALSE (fixture.presetRows().contains ("Alpha")) << "the library was scanned again";
            // Closes the dialog so that the next round's message is shown at once instead of
            // queueing behind this one.
            click (fixture.dialog().getActionButton());
        }
    }
}

namespace
{
/** A fixture library with one large pack, "Bulk", of 3,000 presets "Bulk 0000" to "Bulk 2999". */
struct LargePackFixture : BrowserFixture
{
    static constexpr int presetCount = 3000;

    LargePackFixture()
    {
        for (int i = 0; i < presetCount; ++i)
        {
            const auto name = "Bulk " + juce::String (i).paddedLeft ('0', 4);
            writePreset (packFolder ("Bulk").getChildFile (name + ".zorv"), name);
        }
        reopen();
    }

    /** The rows that exist as components in their own slots, top to bottom, as text ("[Pack]" for a
        header); the pinned header aside. */
    juce::StringArray builtRows()
    {
        // A header's own slot follows from its index in the row data: index 5 belongs at y = 220.
        // Anywhere else it is pinned or being pushed up. A header pinned exactly on its slot
        // counts as an ordinary row, and so does every preset.
        const auto pinnedAwayFromItsSlot = [this] (ui::PresetCell& cell)
        {
            const auto& rows = panel().presetListRows;
            for (size_t i = 0; i < rows.size(); ++i)
                if (cell.isHeader() && rows[i].pack == cell.getPack())
                    return cell.getY() != (int) i * 44;
            return false;
        };

        std::vector<ui::PresetCell*> cells;
        for (auto* child : panel().presetList.getContent().getChildren())
            if (auto* cell = dynamic_cast<ui::PresetCell*> (child); cell != nullptr && ! pinnedAwayFromItsSlot (*cell))
                cells.push_back (cell);
        std::sort (cells.begin(), cells.end(), [] (auto* a, auto* b) { return a->getY() < b->getY(); });

        juce::StringArray rows;
        for (auto* cell : cells)
            rows.add (cell->isHeader() ? "[" + cell->getPack()->name + "]" : cell->getPreset()->name);
        return rows;
    }

    /** The rows the list's view shows, from the row data. */
    juce::StringArray rowsInView()
    {
        auto& list = panel().presetList;
        const auto all = presetRows();
        const auto first = list.getViewPositionY() / 44;
        // Rounds up where first rounds down, so rows cut by either edge count as in view. With the
        // view at 100 and 440 high, first is 2 and end is 583 / 44 = 13: rows 2 to 12. jmin stops
        // at the last row when the list is shorter than the view.
        const auto end = juce::jmin (all.size(), (list.getViewPositionY() + list.getViewHeight() + 43) / 44);
        juce::StringArray rows;
        for (auto i = first; i < end; ++i)
            rows.add (all[i]);
        return rows;
    }
};

/** Counts the rows a list's content gains or loses, and the moves of the rows it watches. */
struct RowChangeCounter : juce::ComponentListener
{
    void componentChildrenChanged (juce::Component&) override { ++rowsAddedOrRemoved; }
    // The counter is attached to the content as well, so a resize or scroll of the content adds to
    // the moves too.
    void componentMovedOrResized (juce::Component&, bool, bool) override { ++moves; }
    int rowsAddedOrRemoved = 0, moves = 0;
};
} // namespace

TEST (PresetBrowserLists, aLargePackBuildsAndMovesOnlyTheRowsInViewAndASearchShowsTheRightRows)
{
    LargePackFixture fixture;
    auto& list = fixture.panel().presetList;
    const auto rowsThatFit = list.getViewHeight() / 44 + 2; // a part-row at each edge
    ASSERT_GT (fixture.presetRows().size(), LargePackFixture::presetCount);

    EXPECT_LE (list.getContent().getNumChildComponents(), rowsThatFit);
    EXPECT_EQ (fixture.builtRows(), fixture.rowsInView());

    struct Case
    {
        const char* search;
        int scrollTo; // view position after the search, or -1 to stay
        juce::StringArray firstRows; // the first rows in view
    };
    // Four digits let "bulk 29" find 2900 to 2999 without 0029. After "bulk 1" the header is row 0
    // and Bulk 1000 is row 1, so row 500, at y = 44 * 500, is Bulk 1499. An empty firstRows leaves
    // the comparison with rowsInView as the check.
    const Case cases[] = {
        { "bulk 29", -1, { "[Bulk]", "Bulk 2900", "Bulk 2901" } },
        { "bulk 1", 44 * 500, { "Bulk 1499", "Bulk 1500" } },
        { "", 44 * 2000, {} },
        { "bulk 0007", -1, { "[Bulk]", "Bulk 0007" } },
        { "nothing like it", -1, {} },
    };

    for (const auto& c : cases)
    {
        RowChangeCounter counter;
        list.getContent().addComponentListener (&counter);
        for (auto* child : list.getContent().getChildren())
            child->addComponentListener (&counter);

        fixture.panel().search.getEditor().setText (c.search, true);
        pumpMessages (10);
        if (c.scrollTo >= 0)
            list.setViewPosition (0, c.scrollTo);

        const auto built = fixture.builtRows();
        EXPECT_LE (list.getContent().getNumChildComponents(), rowsThatFit) << c.search;
        EXPECT_EQ (built, fixture.rowsInView()) << c.search;
        for (int i = 0; i < c.firstRows.size(); ++i)
            EXPECT_EQ (built[i], c.firstRows[i]) << c.search;
        // The bound is one full exchange: as many rows leave as fit the view, and as many new ones
        // come in.
        EXPECT_LE (counter.rowsAddedOrRemoved, 2 * rowsThatFit) << c.search << ": rows out of view are neither built nor deleted";
        EXPECT_LE (counter.moves, rowsThatFit) << c.search << ": only rows that stayed in view may move";
        // The counter ends with this round, so it must be detached from the content and from the
        // rows that lived on. For rows built since, removing it has no effect.
        list.getContent().removeComponentListener (&counter);

        // Every built row sits in its own slot (the pinned header aside) with the list's width.
        for (auto* child : list.getContent().getChildren())
        {
            child->removeComponentListener (&counter);
            EXPECT_EQ (child->getWidth(), list.getContent().getWidth()) << c.search;
            if (child != list.getStickyHeader())
            {
                EXPECT_EQ (child->getY() % 44, 0) << c.search;
            }
        }
    }
}
