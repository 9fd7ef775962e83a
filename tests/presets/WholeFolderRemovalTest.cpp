/*
 * Builds folder trees in a temporary place and checks that WholeFolderRemoval either takes a pack
 * folder away completely or leaves it exactly as it was. The first test removes trees with awkward
 * contents and then looks for leftovers in the parent, in the work folder and behind links. The
 * second pins a folder so that the removal can't succeed, and compares the tree before and after.
 * Both hand the removal a work folder that lies outside the presets parent.
 */
#include "PackTestSupport.h"
#include "presets/WholeFolderRemoval.h"
#include "support/PinnedFolder.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

using namespace preset_test;
using plain_preset_manager::presets::FileFailure;
using plain_preset_manager::presets::WholeFolderRemoval;

TEST (WholeFolderRemoval, removesAFolderWithAllItHoldsButNeverWhatALinkPointsTo)
{
    TemporaryFolder temporary;
    const auto parent = temporary.root.getChildFile ("presets");
    const auto elsewhere = temporary.root.getChildFile ("elsewhere");
    // This file lies outside the folder to be removed and is reachable from it only through the
    // links that two of the cases make. A removal that followed a link would delete it.
    writeBytes (elsewhere.getChildFile ("Kept.zorv"), "kept");
    special_files::Maker specials;

    struct Case
    {
        const char* label;
        std::function<void (const juce::File&)> make;
    };
    const Case cases[] = {
        { "nothing at all", [] (const juce::File&) {} },
        { "an empty folder", [] (const juce::File& f) { f.createDirectory(); } },
        { "presets, hidden files and nested folders",
          [] (const juce::File& f)
          {
              writeBytes (f.getChildFile ("Alpha.zorv"), "a");
              writeBytes (f.getChildFile (".hidden"), "h");
              writeBytes (f.getChildFile ("sub/deeper/Beta.zorv"), "b");
          } },
        // The framework's recursive delete takes a socket for a folder and stops at it.
        { "a socket and a FIFO",
          [&specials] (const juce::File& f)
          {
              writeBytes (f.getChildFile ("Alpha.zorv"), "a");
              specials.make (special_files::Kind::socket, f.getChildFile ("s"));
              specials.make (special_files::Kind::fifo, f.getChildFile ("sub/f"));
          } },
        { "a link to a folder elsewhere", [&elsewhere] (const juce::File& f) { elsewhere.createSymbolicLink (f, true); } },
        { "a folder holding a link to a folder elsewhere",
          [&elsewhere] (const juce::File& f) { f.createDirectory(); elsewhere.createSymbolicLink (f.getChildFile ("link"), true); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        // Every case uses the same path, so each one starts clean only because the case before it
        // was removed completely.
        const auto folder = parent.getChildFile ("Deep Cuts");
        parent.createDirectory();
        c.make (folder);

        // Removing a folder that was never there must also report success, as the first case makes
        // nothing at all.
        EXPECT_TRUE (WholeFolderRemoval::remove (folder, temporary.work()));
        // exists() looks through a link to its target, so a leftover link with a missing target
        // would pass for gone. The second question is about the link itself.
        EXPECT_FALSE (folder.exists() || folder.isSymbolicLink());
        EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing staged stays behind";
        EXPECT_EQ (temporary.work().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (elsewhere.getChildFile ("Kept.zorv").loadFileAsString(), "kept");
    }
}

TEST (WholeFolderRemoval, aFolderThatCannotGoWholeKeepsEverything)
{
    // The pinned path is taken from the parent, so one table can pin either the pack folder itself
    // or a folder within it.
    struct Case
    {
        const char* label;
        const char* pinned; // relative to the pack folder's parent
    };
    const Case cases[] = {
        { "the folder can't leave its parent", "Deep Cuts" },
        { "a folder inside can't leave the pack", "Deep Cuts/sub" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TemporaryFolder temporary;
        const auto parent = temporary.root.getChildFile ("presets");
        const auto folder = parent.getChildFile ("Deep Cuts");
        writeBytes (folder.getChildFile ("Alpha.zorv"), "a");
        writeBytes (folder.getChildFile ("sub/Beta.zorv"), "b");

        // The pin must hold through both removal attempts below. It is declared after the
        // temporary folder and therefore released before that folder is cleaned up.
        const PinnedFolder pin (parent.getChildFile (c.pinned));
        // Skipping leaves the whole test and not just this round of the loop.
        if (! pin.isPinned())
            GTEST_SKIP() << "no folder can be pinned here: " << pin.whyNotPinned();

        const auto before = snapshot (parent);
        // The four entries are the pack folder, Alpha.zorv, sub and Beta.zorv. Checking the count
        // first keeps the later comparison from passing on two empty snapshots.
        ASSERT_EQ (before.size(), 4u);

        // A pin is a mount point when the tests run as root, else a folder in a read-only one.
        const auto removal = WholeFolderRemoval::moveOut (folder, temporary.work());
        EXPECT_FALSE (removal.staged.has_value());
        // The reason differs with the kind of pin: a mount point is reported as busy, an entry of
        // a read-only folder as not writable.
        EXPECT_EQ (removal.failure, ::geteuid() == 0 ? FileFailure::busy : FileFailure::notWritable);

        // This second attempt starts from what moveOut left behind, so the final comparison covers
        // both calls: neither may lose, move or add an entry.
        EXPECT_FALSE (WholeFolderRemoval::remove (folder, temporary.work()));
        EXPECT_EQ (snapshot (parent), before);
    }
}
