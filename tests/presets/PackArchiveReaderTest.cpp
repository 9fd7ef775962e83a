/*
 * Checks which zip archives are unpacked and which are refused, and that a refusal leaves
 * everything beside the target folder untouched. The path rule is tested alone first, as a
 * function of the entry's name. The second test then builds archives in memory, some with headers
 * or data altered afterwards, and compares the reported problem and a snapshot of the surroundings
 * for each. The last looks at how much an entry with a false size may write before it is stopped.
 */
#include "PackTestSupport.h"
#include "ZipTestSupport.h"
#include "presets/PackArchiveReader.h"

#include <gtest/gtest.h>

#include <functional>

using namespace preset_test;
using ppm::ArchiveProblem;
using ppm::PackArchiveReader;

TEST (PackArchiveReader, entryPathsMustStayInsideTheFolder)
{
    // The rule looks at the parts of a path, not at where it would lead: "Pack/../x.zorv" would
    // stay inside and is refused all the same. An empty part is refused at the start or in the
    // middle, but a slash at the end marks a folder entry and is allowed. A drive letter is
    // refused on every platform.
    const std::pair<const char*, bool> cases[] = {
        { "Pack/preset.zorv", true },
        { "Pack/sub/preset.zorv", true },
        { "Pack/", true },
        { "preset.zorv", true },
        { "..", false },
        { "../evil.zorv", false },
        { "Pack/../../evil.zorv", false },
        { "Pack/../x.zorv", false },
        { "/etc/evil.zorv", false },
        { "C:/evil.zorv", false },
        { "Pack//x.zorv", false },
        { "./x.zorv", false },
        { "", false },
        { "/", false },
    };

    for (const auto& [path, safe] : cases)
        EXPECT_EQ (PackArchiveReader::isSafeEntryPath (path), safe) << path;
}

TEST (PackArchiveReader, hostileArchivesAreRefusedWithoutWritingOutsideTheFolder)
{
    TemporaryFolder folder;
    const auto link = folder.root.getChildFile ("fixtures/link.zorv");
    link.getParentDirectory().createDirectory();
    // The link needs an existing target, outside the folder that is unpacked into.
    ASSERT_TRUE (folder.root.getChildFile ("fixtures/target.txt").replaceWithText ("secret"));
    ASSERT_TRUE (folder.root.getChildFile ("fixtures/target.txt").createSymbolicLink (link, true));

    const auto valid = makeZip ({ zipText ("Pack/a.zorv", "alpha"), zipText ("Pack/sub/b.zorv", "beta") });
    // All zeros, so a megabyte shrinks to a very small entry: the stored size says little about
    // what comes out.
    const juce::MemoryBlock megabyte (1024 * 1024, true);

    juce::MemoryBlock withLink;
    {
        juce::ZipFile::Builder builder;
        // The builder takes ownership of the stream, and the stream keeps its own copy of the
        // bytes, as the temporary block is gone after this line.
        builder.addEntry (new juce::MemoryInputStream (juce::MemoryBlock ("ok", 2), true), 9, "Pack/ok.zorv", {});
        // Given a symbolic link, JUCE's builder stores an entry marked as a link, not a copy of
        // the target's text.
        builder.addFile (link, 9, "Pack/link.zorv");
        juce::MemoryOutputStream out;
        builder.writeToStream (out, nullptr);
        withLink = out.getMemoryBlock();
    }

    // Each limit is broken by one case alone: three entries against 2, one of 101 bytes against
    // 100, and two of 80, which pass singly but make 160 against 150.
    PackArchiveReader::Limits small;
    small.entries = 2;
    small.entryBytes = 100;
    small.totalBytes = 150;

    struct Case
    {
        const char* name;
        juce::MemoryBlock archive;
        PackArchiveReader::Limits limits;
        ArchiveProblem expected;
    };

    // Empty braces stand for the default limits. The sound archive comes first to show that those
    // let an ordinary pack through. The truncated one loses its second half and with it the
    // central directory, which a zip keeps at its end, so no entry can be found.
    const Case cases[] = {
        { "a sound archive", valid, {}, ArchiveProblem::none },
        { "parent reference", makeZip ({ zipText ("Pack/ok.zorv", "ok"), zipText ("../evil.zorv", "x") }), {}, ArchiveProblem::pathOutsideFolder },
        { "nested parent reference", makeZip ({ zipText ("Pack/../../evil.zorv", "x") }), {}, ArchiveProblem::pathOutsideFolder },
        { "absolute path", makeZip ({ zipText ("/tmp/evil.zorv", "x") }), {}, ArchiveProblem::pathOutsideFolder },
        { "symbolic link entry", withLink, {}, ArchiveProblem::symbolicLink },
        { "entry marked as link", withSymbolicLinkEntries (valid), {}, ArchiveProblem::symbolicLink },
        { "declared size beyond the limit", withDeclaredSize (makeZip ({ { "Pack/big.zorv", megabyte } }), 0x7fffffffu), {}, ArchiveProblem::tooLarge },
        { "inflates beyond its declared size", withDeclaredSize (makeZip ({ { "Pack/bomb.zorv", megabyte } }), 10), {}, ArchiveProblem::tooLarge },
        { "too many entries", makeZip ({ zipText ("a", "1"), zipText ("b", "2"), zipText ("c", "3") }), small, ArchiveProblem::tooLarge },
        { "one entry too large", makeZip ({ zipText ("a", juce::String::repeatedString ("x", 101)) }), small, ArchiveProblem::tooLarge },
        { "entries too large together", makeZip ({ zipText ("a", juce::String::repeatedString ("x", 80)), zipText ("b", juce::String::repeatedString ("y", 80)) }), small, ArchiveProblem::tooLarge },
        { "truncated", juce::MemoryBlock (valid.getData(), valid.getSize() / 2), {}, ArchiveProblem::unreadable },
        { "damaged data", withDamagedData (makeZip ({ zipText ("Pack/a.zorv", juce::String::repeatedString ("abc", 500)) })), {}, ArchiveProblem::unreadable },
        { "not a zip", juce::MemoryBlock ("PK\x03\x04 but nothing else", 22), {}, ArchiveProblem::unreadable },
        { "empty file", {}, {}, ArchiveProblem::unreadable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto work = folder.root.getChildFile ("work");
        // Each case starts with an empty folder, so files unpacked by the one before are not
        // counted as its own.
        work.deleteRecursively();
        const auto archive = writeArchive (work.getChildFile ("archive.zzorv"), c.archive);
        const auto unpacked = work.getChildFile ("unpacked");
        // Taken once the archive is written, since that belongs to the surroundings, and without
        // the target folder, the one place where an entry may write.
        const auto before = snapshot (folder.root, unpacked);

        EXPECT_EQ (PackArchiveReader::unpack (archive, unpacked, c.limits), c.expected);
        EXPECT_EQ (snapshot (folder.root, unpacked), before);

        // Whatever an entry wrote before its refusal is no more than it declared.
        for (const auto& [path, content] : snapshot (unpacked))
            EXPECT_LE (content.size(), 1024u * 1024u) << path;
    }

    const auto unpacked = folder.root.getChildFile ("sound");
    // Stops here on a failure, as the contents read next would be missing.
    ASSERT_EQ (PackArchiveReader::unpack (writeArchive (folder.root.getChildFile ("sound.zzorv"), valid), unpacked), ArchiveProblem::none);
    EXPECT_EQ (unpacked.getChildFile ("Pack/a.zorv").loadFileAsString(), "alpha");
    EXPECT_EQ (unpacked.getChildFile ("Pack/sub/b.zorv").loadFileAsString(), "beta");
}

TEST (PackArchiveReader, aLyingEntryWritesNoMoreThanItDeclared)
{
    TemporaryFolder folder;
    const juce::MemoryBlock megabyte (1024 * 1024, true);
    const auto archive = writeArchive (folder.root.getChildFile ("bomb.zzorv"),
                                       withDeclaredSize (makeZip ({ { "Pack/bomb.zorv", megabyte } }), 10));
    const auto unpacked = folder.root.getChildFile ("unpacked");

    // The entry declares 10 bytes and inflates to 1048576. The default limits would allow 10, so
    // only counting the bytes as they come out reveals the excess.
    EXPECT_EQ (PackArchiveReader::unpack (archive, unpacked), ArchiveProblem::tooLarge);
    // A missing file has size 0, so removing the partial file would satisfy this as well as
    // stopping at the tenth byte.
    EXPECT_LE (unpacked.getChildFile ("Pack/bomb.zorv").getSize(), 10);
}
