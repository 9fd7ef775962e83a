// Hostile preset and pack names as the browser draws them: one line, no invisible characters, cut
// where they do not fit, and the names on disk untouched.
#include "BrowserTestSupport.h"
#include "ImportTestSupport.h"
#include "ScriptNames.h"
#include "presets/browser/BrowserLook.h"
#include "presets/browser/SavePackSelectionOverlay.h"
#include "presets/browser/TextWidth.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

using namespace browser_test;
using namespace script_names;

namespace
{
// The division rounds down to 209,715 repeats of five characters, which makes 1,048,575, one short
// of a full mebibyte.
const juce::String mebibyteName = juce::String::repeatedString ("Wide ", (1 << 20) / 5);

/** Names a disk, an archive or a host may bring. */
const juce::String hostileNames[] = {
    "Line one\nLine two",
    "Carriage\r\nreturn and\ttab",
    juce::String::fromUTF8 ("\xe2\x80\xae" "Reversed\xe2\x81\xa6 isolated\xe2\x81\xa9 joined\xe2\x80\x8d" "after"),
    "Bell\x07" "and\x1b" "escape",
    juce::String::repeatedString ("Long\n", 51), // as long as a folder name may be
};

// Paints the component with its children into a cleared image of its own size, so no window is
// needed. Two paintings can be compared pixel by pixel when the components have equal sizes.
juce::Image paintCell (juce::Component& cell)
{
    juce::Image image (juce::Image::ARGB, cell.getWidth(), cell.getHeight(), true);
    juce::Graphics g (image);
    cell.paintEntireComponent (g, true);
    return image;
}

/** The pixels where two paintings of the same cell differ: where its name is drawn, when the other
    painting has no name. */
juce::Rectangle<int> differingPixels (const juce::Image& a, const juce::Image& b)
{
    // Grows from the first differing pixel to the smallest box around all of them, and stays empty
    // when the images are alike. Both images are taken to have the size of the first.
    juce::Rectangle<int> bounds;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
    return bounds;
}

/** The band of one line of text of the font, top-left or vertically centred in the area. */
juce::Rectangle<int> oneLineBand (juce::Rectangle<int> area, float fontHeight, bool centred)
{
    // For an area 44 high and a font height of 26 the centred top is (44 - 26) / 2 = 9, so the
    // line covers 9 to 35. Rounding outwards and the extra pixel on each side allow for soft glyph
    // edges and give 8 to 36, too narrow for a second line.
    const auto top = centred ? area.getY() + ((float) area.getHeight() - fontHeight) / 2.0f : (float) area.getY();
    return juce::Rectangle<float> ((float) area.getX(), top, (float) area.getWidth(), fontHeight).getSmallestIntegerContainer().expanded (1);
}

/** The pixels a text of the dialog panel inks, at the panel's size: where the panel showing it
    differs from the panel showing the dialog without it. */
struct Ink
{
    // Calls show twice, on two fresh panels of the same size: once with the text and once without.
    // Whatever else the dialog draws is the same in both and cancels out, so show must vary
    // nothing but the text in question.
    Ink (juce::Rectangle<int> size, const std::function<void (ui::ConfirmCancelPanel&, bool withText)>& show)
    {
        ui::ConfirmCancelPanel with, without;
        for (auto* panel : { &with, &without })
            panel->setBounds (size);
        show (with, true);
        show (without, false);
        const auto a = paintCell (with), b = paintCell (without);
        width = a.getWidth();
        inked.resize ((size_t) (a.getWidth() * a.getHeight()));
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                {
                    inked[(size_t) (y * width + x)] = true;
                    bounds = bounds.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : bounds.getUnion ({ x, y, 1, 1 });
                }
    }

    // Compares the flags index by index, which is meaningful when both inks were made at the same
    // size. It is stricter than the bounds would need and fairer too: the boxes of two texts may
    // overlap although no pixel is shared.
    bool sharesAPixelWith (const Ink& other) const
    {
        for (size_t i = 0; i < inked.size() && i < other.inked.size(); ++i)
            if (inked[i] && other.inked[i])
                return true;
        return false;
    }

    // Pixels per line of the panel: the flag of (x, y) is at y * width + x in inked.
    int width = 0;
    std::vector<bool> inked;
    juce::Rectangle<int> bounds;
};

// Changes the name in memory and leaves the folder as it is. A cell made for the copy does not own
// it, so the copy has to be declared before the cell and outlive it.
ppm::PackInfo packNamed (const ppm::PackInfo& pack, const juce::String& name)
{
    auto copy = pack;
    copy.name = name;
    return copy;
}

ppm::PresetInfo presetNamed (const ppm::PresetInfo& preset, const juce::String& name)
{
    auto copy = preset;
    copy.name = name;
    return copy;
}
} // namespace

TEST (PresetBrowserNames, rowsHeadersAndCardsDrawHostileNamesOnOneLineInsideTheirArea)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    const auto& pack = *fixture.findPack ("Deep Cuts");
    const auto& preset = pack.presets.front();
    const auto rowWidth = panel.presetList.getContent().getWidth();

    std::vector<juce::String> names (std::begin (hostileNames), std::end (hostileNames));
    names.push_back (mebibyteName);

    for (const auto& name : names)
    {
        // Cut to 40 characters, or a failure with the mebibyte name would print all of it.
        SCOPED_TRACE (name.substring (0, 40).quoted());

        // A preset row: its name at height 26, centred, clear of the colour dot.
        {
            // The blank twin keeps the file, the colour and everything else of the preset, so the
            // pixels that differ between the two rows are the name's.
            const auto shown = presetNamed (preset, name), blank = presetNamed (preset, {});
            ui::PresetCell row (panel, shown), blankRow (panel, blank);
            row.setSize (rowWidth, 44);
            blankRow.setSize (rowWidth, 44);
            const auto drawn = differingPixels (paintCell (row), paintCell (blankRow));
            // Starts 10 in and ends 50 before the right edge, which is the part the name must
            // leave to the colour dot.
            const juce::Rectangle<int> area (10, 0, rowWidth - 60, 44);
            // Something has to be drawn, or the band check below would say nothing about the name.
            EXPECT_FALSE (drawn.isEmpty());
            EXPECT_TRUE (oneLineBand (area, 26.0f, true).contains (drawn)) << drawn.toString();
        }

        // A pack header row: the name at height 36, centred, over the pack's picture.
        {
            const auto shown = packNamed (pack, name), blank = packNamed (pack, {});
            ui::PresetCell header (panel, shown, {}), blankHeader (panel, blank, {});
            header.setSize (rowWidth, 44);
            blankHeader.setSize (rowWidth, 44);
            const auto drawn = differingPixels (paintCell (header), paintCell (blankHeader));
            const juce::Rectangle<int> area (10, 0, rowWidth - 20, 44);
            EXPECT_TRUE (oneLineBand (area, 36.0f, true).contains (drawn)) << drawn.toString();
        }

        // A card of the pack list and of the save view: the name at height 22 below the picture.
        {
            const auto shown = packNamed (pack, name), blank = packNamed (pack, {});
            ui::PackCell card (panel, shown, {}), blankCard (panel, blank, {});
            card.setSize (186, 200);
            blankCard.setSize (186, 200);
            const auto drawn = differingPixels (paintCell (card), paintCell (blankCard));
            // A card's name must end before its edit button, so the width is worked out from the
            // button's position, relative to the card area. The choice in the save view below has
            // the width of the card area less 20.
            const auto area = ui::packCardNameArea (card.getCardArea(), card.getEditButton().getX() + 5 - card.getCardArea().getX() - 20);
            EXPECT_TRUE (oneLineBand (area, 22.0f, false).contains (drawn)) << drawn.toString();

            // A choice takes the folder and the name directly instead of a pack. It has the card's
            // size, 186 by 200, so the card's area serves for its name as well.
            auto& overlay = panel.saveOverlay;
            ui::SavePackSelectionOverlay::PackChoiceButton choice (overlay, pack.folder, name, {}), blankChoice (overlay, pack.folder, {}, {});
            choice.setSize (186, 200);
            blankChoice.setSize (186, 200);
            const auto drawnChoice = differingPixels (paintCell (choice), paintCell (blankChoice));
            EXPECT_TRUE (oneLineBand (ui::packCardNameArea (card.getCardArea(), card.getCardArea().getWidth() - 20), 22.0f, false)
                             .contains (drawnChoice))
                << drawnChoice.toString();
        }
    }
}

TEST (PresetBrowserNames, invisibleCharactersDrawNoBoxesAndTheFilesKeepTheirNames)
{
    BrowserFixture fixture;
    // The literal is split after \xae because the C of "Cuts" is a hexadecimal digit and would be
    // read as part of the escape. The name holds a direction override between its first two words
    // and a line break before the third.
    const auto stored = juce::String::fromUTF8 ("Deep\xe2\x80\xae" "Cuts\nTwo");
    writePreset (fixture.packFolder ("Deep Cuts").getChildFile ("Hostile.zorv"), stored);
    fixture.reopen();
    auto& panel = fixture.panel();
    const auto& pack = *fixture.findPack ("Deep Cuts");

    // Control and format characters are drawn as the space that replaces them, not as boxes.
    const ppm::PresetInfo* hostile = nullptr;
    // Keeps a pointer into the library's own list, so nothing may reload the library while hostile
    // is in use.
    for (const auto& preset : pack.presets)
        if (preset.name.startsWith ("Deep"))
            hostile = &preset;
    ASSERT_NE (hostile, nullptr);
    EXPECT_EQ (hostile->name, stored) << "the library keeps the name as stored";

    auto& row = fixture.presetRow (hostile->name);
    const auto plain = presetNamed (*hostile, "Deep Cuts Two");
    ui::PresetCell plainRow (panel, plain);
    plainRow.setSize (row.getWidth(), row.getHeight());
    // Equal pixels mean that the override and the line break each came out as one ordinary space,
    // as in "Deep Cuts Two".
    EXPECT_TRUE (differingPixels (paintCell (row), paintCell (plainRow)).isEmpty());

    // Three control characters in a row must give a single space, or the card would differ from
    // the one named "Deep Cuts".
    const auto controlPack = packNamed (pack, "Deep\x01\x02\x03" "Cuts"), plainPack = packNamed (pack, "Deep Cuts");
    ui::PackCell card (panel, controlPack, {}), plainCard (panel, plainPack, {});
    card.setSize (186, 200);
    plainCard.setSize (186, 200);
    EXPECT_TRUE (differingPixels (paintCell (card), paintCell (plainCard)).isEmpty());

    // Dialogs quote the shown name, cut short enough for their own words to stay.
    panel.revealPresetReference (hostile->presetId, hostile->file.getFullPathName(), pack.folder.getFullPathName());
    // The dialog names the preset that was just revealed, although this test has not loaded it.
    panel.deleteCurrentPreset();
    EXPECT_EQ (fixture.dialog().getTitle(), "Delete preset Deep Cuts Two");

    // Ten characters repeated 25 times make a name of 250, too long for the note and for the
    // rename field. The line breaks show that the name is cleaned as well as cut.
    const auto longPack = packNamed (pack, juce::String::repeatedString ("Very\nlong ", 25));
    panel.showReadOnlyWarning (longPack.name);
    EXPECT_FALSE (fixture.dialog().getMessage().containsAnyOf ("\r\n"));
    EXPECT_TRUE (fixture.dialog().getMessage().endsWith (juce::String::fromUTF8 ("\xe2\x80\xa6\" is read-only and cannot be modified or deleted.")))
        << "the name is cut, never the words after it";
    EXPECT_TRUE (fixture.dialog().showsWhole (fixture.dialog().getMessage())) << fixture.dialog().getMessage();

    // The rename field starts with the shown name, no longer than the field takes.
    panel.showRenamePackDialog (longPack);
    const auto initial = fixture.dialog().getInput().getText();
    EXPECT_TRUE (initial.startsWith ("Very long Very long"));
    EXPECT_FALSE (initial.containsAnyOf ("\r\n"));
    EXPECT_LE (initial.length(), ui::ConfirmCancelPanel::maxInputLength);
}

TEST (PresetBrowserNames, confirmingTheRenameFieldUnchangedKeepsAPackWhoseShownNameDiffers)
{
    BrowserFixture fixture;
    // One name changes by being cleaned, its tab and line break turning into spaces. The other, 80
    // characters long, changes by being cut or by losing its last space.
    const juce::String names[] = { "Tab\tand\nbreak", juce::String::repeatedString ("Long name ", 8) };
    for (const auto& name : names)
        writePreset (fixture.packFolder (name).getChildFile ("Preset.zorv"), "Preset");
    fixture.reopen();
    const auto before = snapshot (fixture.folder.root);

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        fixture.panel().showRenamePackDialog (fixture.pack (name));
        // If the field held the stored name, confirming it would prove nothing. The danger is that
        // the shown text, differing from the stored name, is taken for a new name the user typed.
        ASSERT_NE (fixture.dialog().getInput().getText(), name) << "the field shows the name cleaned or cut";
        click (fixture.dialog().getActionButton());
        EXPECT_TRUE (fixture.packFolder (name).isDirectory());
    }
    // Compares the whole folder tree, so a rename to the shown name or a stray new folder would be
    // noticed too.
    EXPECT_EQ (snapshot (fixture.folder.root), before);
}

TEST (PresetBrowserNames, aPackFolderNamedWithBytesThatAreNotUtf8IsNotListedAndKeepsItsName)
{
    BrowserFixture fixture;

    // Folder names are bytes: renamed on disk, not through the library, which writes UTF-8 only. No
    // path made of such a name would reach the folder again, so the library lists none.
    const std::string presets = fixture.options.presetsFolder.getFullPathName().toStdString();
    // bytes is the name as it stands on disk, shown the name with a question mark for the bad
    // part. 0xff never occurs in UTF-8, and \xe2\x82 is a three-byte character without its last
    // byte.
    const struct
    {
        std::string bytes;
        const char* shown;
    } cases[] = { { "Bad\xff" "Name", "Bad?Name" }, { "Half\xe2\x82" "Name", "Half?Name" } };
    for (const auto& c : cases)
    {
        // The same name serves both rounds, because the rename below moves the folder away each
        // time.
        const auto made = fixture.packFolder ("Made");
        writePreset (made.getChildFile ("Preset.zorv"), "Preset");
        // Needs std::rename, which takes the bytes as they are. A disk that refuses such names
        // stops the test here, before the checks on the lists could pass for the wrong reason.
        ASSERT_EQ (std::rename (made.getFullPathName().toRawUTF8(), (presets + "/" + c.bytes).c_str()), 0);
    }
    fixture.reopen();

    // INIT is among the library's packs but has no card, which is why the two lists differ by one.
    EXPECT_EQ (fixture.packNames(), juce::StringArray ({ "INIT", "Factory", "User", "Deep Cuts" }));
    EXPECT_EQ (fixture.packCards(), juce::StringArray ({ "Factory", "User", "Deep Cuts" }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        EXPECT_FALSE (fixture.presetRows().contains ("[" + juce::String (c.shown) + "]"));

        struct stat info {};
        // Asks the system with the raw bytes, since a path held as a juce::String could not lead
        // back to this folder.
        EXPECT_EQ (::stat ((presets + "/" + c.bytes + "/Preset.zorv").c_str(), &info), 0) << "still there under its own name";
    }
}

TEST (PresetBrowserNames, questionsAndProgressLinesCutWideNamesSoTheirOwnWordsShowWholeAndClearOfTheTitle)
{
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    struct Case
    {
        const char* label;
        juce::String name;
        bool cut;
    };
    // The CJK name has 60 characters of three bytes each in UTF-8. Its 180 bytes and the extension
    // still fit a file name of at most 255 bytes.
    const Case cases[] = {
        { "a short name", "Deep Bass", false },
        { "60 wide letters", juce::String::repeatedString ("W", 60), true },
        { "60 CJK characters", juce::String::repeatedString (juce::String::fromUTF8 ("\xe9\x87\x8d\xe4\xbd\x8e\xe9\x9f\xb3\xe3\x83\x91\xe3\x83\x83\xe3\x82\xaf"), 10), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        BrowserFixture fixture;
        FakeFileDialogs dialogs;
        writePreset (fixture.packFolder (c.name).getChildFile ("Alpha.zorv"), "Alpha");
        // The name now exists twice: as a pack, so that importing an archive with that pack raises
        // a question, and as a preset in User, so that saving under that name raises one.
        writePreset (fixture.packFolder ("User").getChildFile (c.name + ".zorv"), c.name);
        fixture.reopen();
        const auto size = fixture.dialog().getBounds();
        // The origin is moved to zero because the panels drawn for the comparison are painted in
        // their own coordinates.
        const auto layout = ui::geometry::layoutDialog (size.withZeroOrigin(), true);
        const auto quoted = "\"" + c.name + "\"";
        const auto quotedCut = ellipsis + "\"";


        // A question: its words after the name show whole on its two lines, inside the card and clear of the title.
        struct Question
        {
            juce::String title, message, end;
        };
        std::vector<Question> questions;

        fixture.panel().savePresetWithOverwriteCheck (c.name, fixture.packFolder ("User"));
        questions.push_back ({ fixture.dialog().getTitle(), fixture.dialog().getMessage(), " already exists in this pack. Do you want to overwrite it?" });
        click (fixture.dialog().getCancelButton());

        const auto archive = writeArchive (fixture.folder.root.getChildFile ("incoming/pack.zzorv"), makeZip ({ presetEntry (c.name + "/Omega.zorv", "Omega") }));
        click (fixture.panel().importButton);
        dialogs.answer ({ archive });
        questions.push_back ({ fixture.dialog().getTitle(), fixture.dialog().getMessage(), " which is already present on your system. Do you want to overwrite it?" });
        click (fixture.dialog().getCancelButton());
        // The library's work has to end first, and the pump then delivers what it posted, so the
        // next dialog starts undisturbed.
        waitForLibraryWork();
        pumpMessages (10);

        for (const auto& question : questions)
        {
            SCOPED_TRACE (question.message);
            EXPECT_TRUE (question.message.endsWith (question.end));
            EXPECT_TRUE (question.message.contains ((c.cut ? quotedCut : quoted) + question.end)) << "the name is cut, nothing else";
            EXPECT_TRUE (fixture.dialog().showsWhole (question.message));

            // The title is drawn without the message and the message without the title, so each
            // ink holds one text. Their shared pixels then tell whether the two would touch in the
            // real dialog.
            const Ink title (size, [&question] (ui::ConfirmCancelPanel& panel, bool withText)
                             { panel.showConfirm (withText ? question.title : "", {}, "continue", nullptr, nullptr); });
            const Ink message (size, [&question] (ui::ConfirmCancelPanel& panel, bool withText)
                               { panel.showConfirm ({}, withText ? question.message : "", "continue", nullptr, nullptr); });
            // Leaves 24 pixels free at the left and right edges of the card.
            EXPECT_TRUE (layout.card.reduced (24, 0).contains (message.bounds)) << message.bounds.toString() << " in " << layout.card.toString();
            EXPECT_FALSE (message.sharesAPixelWith (title)) << message.bounds.toString() << " and the title " << title.bounds.toString();
            EXPECT_LE (message.bounds.getBottom(), layout.cancelButton.getY());
        }

        // A line of work under way: one line, its counts whole, clear of the title.
        const auto progress = std::make_shared<ppm::TaskProgress>();
        progress->enter (ppm::TaskProgress::Stage::exporting, 4096);
        progress->done = 2000;
        const auto task = fixture.panel().showTask ("Export preset pack", progress, c.name);
        const auto line = fixture.dialog().getMessage();
        fixture.panel().tasks.finished (task);
        SCOPED_TRACE (line);
        EXPECT_TRUE (line.endsWith (" 2,000 of 4,096 files"));
        // With a cut name only the opening quotation mark is certain, as where the cut falls
        // depends on the glyph widths.
        EXPECT_TRUE (line.startsWith ("Exporting " + (c.cut ? juce::String ("\"") : quoted)));
        EXPECT_EQ (line.contains (quotedCut), c.cut);

        // Both panels show the same fraction, 0.5, so the progress display cancels out and the ink
        // is the title's alone.
        const Ink title (size, [] (ui::ConfirmCancelPanel& panel, bool withText)
                         { panel.showProgress ({ withText ? "Export preset pack" : "", {}, 0.5f, true }); });
        const Ink drawn (size, [&line] (ui::ConfirmCancelPanel& panel, bool withText) { panel.showProgress ({ {}, withText ? line : "", 0.5f, true }); });
        EXPECT_TRUE (layout.card.reduced (24, 0).contains (drawn.bounds)) << drawn.bounds.toString() << " in " << layout.card.toString();
        EXPECT_FALSE (drawn.sharesAPixelWith (title)) << drawn.bounds.toString() << " and the title " << title.bounds.toString();
        EXPECT_LE (drawn.bounds.getHeight(), 30) << "one line";
    }
}

TEST (PresetBrowserNames, theWordsAroundALongQuotedNameKeepTheirWidthAndOnlyTheNameIsCut)
{
    using Part = ui::ConfirmCancelPanel::Part;
    const auto ellipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
    const juce::String longNames[] = { juce::String::repeatedString ("W", 60), juce::String::repeatedString (juce::String (L"重低音パック"), 10) };

    // Each dialog shows the name, and closes when the test has looked at it.
    struct Dialog
    {
        const char* label;
        Part part;
        // Shows the dialog and returns the function that closes it, since a question, a note and a
        // task each end in their own way.
        std::function<std::function<void()> (Impl&, const juce::String& name)> show;
        juce::StringArray words; // around the name
    };
    const auto progressLine = [] (ppm::TaskProgress::Stage stage)
    {
        // Returns a show function for the given stage. The closing function it hands back keeps
        // its own copy of the task, needed to tell the panel which task has finished.
        return [stage] (Impl& panel, const juce::String& name) -> std::function<void()>
        {
            const auto progress = std::make_shared<ppm::TaskProgress>();
            progress->enter (stage, 4096);
            progress->done = 2000;
            const auto task = panel.showTask ("Export preset pack", progress, name);
            return [&panel, task] { panel.tasks.finished (task); };
        };
    };
    const auto cancel = [] (Impl& panel) -> std::function<void()> { return [&panel] { click (panel.dialogPanel.getCancelButton()); }; };
    const Dialog dialogs[] = {
        { "the overwrite question", Part::message,
          [cancel] (Impl& panel, const juce::String& name)
          {
              panel.savePresetWithOverwriteCheck (name, panel.manager.getOptions().presetsFolder.getChildFile ("User"));
              return cancel (panel);
          },
          { "already", "exists", "in", "this", "pack.", "Do", "you", "want", "to", "overwrite", "it?" } },
        { "the read-only note", Part::message,
          [] (Impl& panel, const juce::String& name) -> std::function<void()>
          {
              panel.showReadOnlyWarning (name);
              return [&panel] { click (panel.dialogPanel.getActionButton()); };
          },
          { "is", "read-only", "and", "cannot", "be", "modified", "or", "deleted." } },
        { "the export line", Part::progressLine, progressLine (ppm::TaskProgress::Stage::exporting), { "Exporting", "2,000", "of", "4,096", "files" } },
        { "the delete line", Part::progressLine, progressLine (ppm::TaskProgress::Stage::deleting), { "Deleting", "2,000", "of", "4,096" } },
        { "the delete title", Part::title,
          [cancel] (Impl& panel, const juce::String& name)
          {
              // The pack handed over is a copy of Deep Cuts under the long name, so no such folder
              // has to exist. Cancelling leaves the real one alone.
              for (const auto& pack : panel.manager.getPacks())
                  if (pack.name == "Deep Cuts")
                      panel.deletePack (packNamed (pack, name));
              return cancel (panel);
          },
          { "Delete", "pack" } },
    };

    for (const auto& name : longNames)
    {
        BrowserFixture fixture;
        // The overwrite question appears only if User already holds a preset of this name.
        writePreset (fixture.packFolder ("User").getChildFile (name + ".zorv"), name);
        fixture.reopen();
        auto& panel = fixture.dialog();

        for (const auto& dialog : dialogs)
        {
            const auto close = dialog.show (fixture.panel(), name);
            const auto text = dialog.part == Part::title ? panel.getTitle() : panel.getMessage();
            SCOPED_TRACE (juce::String (dialog.label) + ": " + text);
            EXPECT_TRUE (text.contains (ellipsis)) << "the long name is cut";
            EXPECT_TRUE (panel.showsWhole (text, dialog.part));

            // Each word beside the name, as the panel lays it out, as wide as the word alone.
            auto laidOut = panel.layOut (text, dialog.part);
            // Rebuilds the text from the glyphs, one character for each, so that a position in
            // this string is also a glyph index. Positions in the original text would not do if
            // the layout left characters out, at a line break for instance.
            juce::String characters;
            for (int i = 0; i < laidOut.getNumGlyphs(); ++i)
                characters += juce::String::charToString (laidOut.getGlyph (i).getCharacter());
            const auto font = ui::ConfirmCancelPanel::fontOf (dialog.part);
            for (const auto& word : dialog.words)
            {
                // Finds the first occurrence. Neither long name contains any of the words, so the
                // match cannot lie within the name.
                const auto first = characters.indexOf (word);
                ASSERT_GE (first, 0) << word;
                const auto last = first + word.length() - 1;
                const auto drawnWidth = laidOut.getGlyph (last).getRight() - laidOut.getGlyph (first).getLeft();
                // A line squeezed to fit would draw its words narrower than they are on their own.
                // Half a pixel allows for rounding in the positions.
                EXPECT_NEAR (drawnWidth, ui::glyphLineWidth (font, word), 0.5f) << word;
            }
            close();
        }
    }
}

TEST (PresetBrowserNames, namesInOtherScriptsDrawTheirOwnGlyphsInTheListsTheSearchFieldAndTheDialogs)
{
    BrowserFixture fixture;
    auto& panel = fixture.panel();
    const auto& pack = *fixture.findPack ("Deep Cuts");
    const auto rowWidth = panel.presetList.getContent().getWidth();

    // Each view drawn with a name: three drawings per name, of the first, the second and boxes.
    struct View
    {
        const char* label;
        std::function<juce::Image (const juce::String& name, float scale)> draw;
    };
    const View views[] = {
        { "a preset row", [&] (const juce::String& name, float scale)
          {
              const auto shown = presetNamed (pack.presets.front(), name); // the row keeps a pointer to it
              ui::PresetCell row (panel, shown);
              row.setSize (rowWidth, 44);
              return paintedAt (row, scale);
          } },
        { "a pack heading", [&] (const juce::String& name, float scale)
          {
              const auto shown = packNamed (pack, name);
              ui::PresetCell heading (panel, shown, {});
              heading.setSize (rowWidth, 44);
              return paintedAt (heading, scale);
          } },
        { "a pack card", [&] (const juce::String& name, float scale)
          {
              const auto shown = packNamed (pack, name);
              ui::PackCell card (panel, shown, {});
              card.setSize (186, 200);
              return paintedAt (card, scale);
          } },
        { "the search field", [&] (const juce::String& name, float scale)
          {
              // The text goes in at the caret of an emptied field, and the field is cleared again
              // after painting, so no view inherits a search.
              auto& editor = panel.search.getEditor();
              editor.clear();
              editor.insertTextAtCaret (name);
              auto image = paintedAt (panel.search, scale);
              panel.search.clear();
              return image;
          } },
        { "the delete title", [&] (const juce::String& name, float scale)
          {
              panel.deletePack (packNamed (pack, name));
              auto image = paintedAt (fixture.dialog(), scale);
              // Closes the question before the next view opens its own, and cancels it so that no
              // pack is deleted.
              click (fixture.dialog().getCancelButton());
              return image;
          } },
        { "the read-only note", [&] (const juce::String& name, float scale)
          {
              panel.showReadOnlyWarning (name);
              auto image = paintedAt (fixture.dialog(), scale);
              click (fixture.dialog().getActionButton());
              return image;
          } },
        { "the export line", [&] (const juce::String& name, float scale)
          {
              const auto progress = std::make_shared<ppm::TaskProgress>();
              progress->enter (ppm::TaskProgress::Stage::exporting, 10);
              const auto task = panel.showTask ("Export preset pack", progress, name);
              auto image = paintedAt (fixture.dialog(), scale);
              panel.tasks.finished (task);
              return image;
          } },
    };

    // The fractional scale makes the glyphs fall on other pixels than at 1.0, so both are checked.
    for (const auto scale : { 1.0f, 1.5f })
        for (const auto& script : scripts())
            for (const auto& view : views)
            {
                SCOPED_TRACE (juce::String (view.label) + ", " + script.label + " at " + juce::String (scale));
                const auto first = view.draw (script.first, scale), second = view.draw (script.second, scale);
                // The two comparisons need each other. If a font lacked the glyphs, two names
                // could draw as the same boxes, which the first one notices. Names of different
                // lengths would still differ as boxes, so the second compares the name with boxes
                // drawn in the same view.
                const auto boxes = view.draw (boxesFor (script.first), scale);
                EXPECT_GT (differingPixelCount (first, second), 0) << "two names draw alike";
                EXPECT_GT (differingPixelCount (first, boxes), 0) << "the name draws as boxes";
            }
}
