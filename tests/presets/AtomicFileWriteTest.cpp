/*
 * Checks that replacing a file either puts the whole new content in place or leaves the folder as
 * it was. Errors are injected by a FileWriteFault that names one step of the write and the errno
 * it ends with, and each test holds that object in a scope around the calls meant to fail. Results
 * are read back from the disk as well as from the returned FileFailure.
 */
#include "PackTestSupport.h"

#include "presets/AtomicFileWrite.h"
#include "presets/FileWriteFault.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace preset_test;
using ppm::AtomicFileWrite;
using ppm::FileFailure;
using ppm::FileWriteFault;

TEST (AtomicFileWrite, aWriteThatFailsAtAnyStepLeavesTheOldFileOrNoneAndNamesTheCause)
{
    struct Case
    {
        FileWriteFault::Step step;
        int error;
        FileFailure cause;
    };
    // Different errors share a cause: ENOSPC and EDQUOT both read as noSpace, EROFS and EACCES
    // both as notWritable, and EIO falls to other.
    const Case cases[] = { { FileWriteFault::Step::create, EROFS, FileFailure::notWritable },
                           { FileWriteFault::Step::write, ENOSPC, FileFailure::noSpace },
                           { FileWriteFault::Step::write, EDQUOT, FileFailure::noSpace },
                           { FileWriteFault::Step::sync, EIO, FileFailure::other },
                           { FileWriteFault::Step::rename, EACCES, FileFailure::notWritable } };

    // Larger than the stream's buffer, so that some of it reaches the file before the end.
    const auto content = juce::String::repeatedString ("new content\n", 20000);

    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.step);
        TemporaryFolder folder;
        const auto existing = folder.root.getChildFile ("preset.zorv");
        writeBytes (existing, "old content");
        const auto before = snapshot (folder.root);

        // Made after the old file and the snapshot, so the set-up is not hit; it covers both calls
        // below, one over an existing file and one for a name not yet there.
        const FileWriteFault fault (c.step, c.error);
        EXPECT_EQ (AtomicFileWrite::replaceWithText (existing, content, "\r\n"), c.cause);
        EXPECT_EQ (AtomicFileWrite::replaceWithText (folder.root.getChildFile ("new.zorv"), content, "\r\n"), c.cause);
        EXPECT_EQ (snapshot (folder.root), before) << "the old file whole, no new file and no temporary left";
    }
}

TEST (AtomicFileWrite, aStreamThatFailedStaysFailedWhateverTheWriterDoesNext)
{
    TemporaryFolder folder;
    const auto target = folder.root.getChildFile ("archive.zzorv");
    writeBytes (target, "old archive");

    AtomicFileWrite write (target);
    juce::MemoryBlock large (200000, true); // beyond the buffer: goes to the file at once
    {
        // The inner block ends the fault before the next write, so the later refusals come from
        // the stream's memory of the failure, not from a second error.
        const FileWriteFault fault (FileWriteFault::Step::write, ENOSPC);
        EXPECT_FALSE (write.getStream().write (large.getData(), large.getSize()));
    }

    // A writer that never looks at write()'s answer (the zip builder) goes on after the failure.
    EXPECT_FALSE (write.getStream().write ("more", 4));
    // The refused block still counts in the position; the four bytes of "more" do not, or this
    // would be 200004.
    EXPECT_EQ (write.getStream().getPosition(), 200000) << "nothing taken after the failure";
    EXPECT_FALSE (write.sync());
    EXPECT_FALSE (write.commit());
    EXPECT_EQ (write.getFailure(), FileFailure::noSpace);
    EXPECT_EQ (fileBytes (target), "old archive");
    // The writer is still alive here, so the temporary is gone before its destructor runs.
    EXPECT_EQ (folder.root.getNumberOfChildFiles (juce::File::findFiles), 1);
}

TEST (AtomicFileWrite, theNewContentArrivesWholeAndAReplacedFileKeepsItsPermissions)
{
    TemporaryFolder folder;
    const auto target = folder.root.getChildFile ("settings.zorv");
    writeBytes (target, "old");
    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0640), 0);

    juce::MemoryBlock content (300000);
    // Since 7 is odd, the bytes run through all 256 values, zero and line feed included, which a
    // binary write must leave alone.
    for (size_t i = 0; i < content.getSize(); ++i)
        content[i] = (char) (i * 7);
    ASSERT_EQ (AtomicFileWrite::replaceWithData (target, content.getData(), content.getSize()), FileFailure::none);

    juce::MemoryBlock written;
    target.loadFileAsData (written);
    EXPECT_EQ (written, content);
    struct stat info {};
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ (info.st_mode & 07777, 0640u);
    EXPECT_EQ (folder.root.getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary left";

    // Text as the preset files have it: UTF-8 without a byte-order mark, CRLF line ends.
    ASSERT_EQ (AtomicFileWrite::replaceWithText (target, juce::String::fromUTF8 ("a\nb\xc3\xa9\r\nc"), "\r\n"), FileFailure::none);
    // The lone line feed gains a carriage return, while the existing CRLF is not doubled.
    EXPECT_EQ (fileBytes (target), "a\r\nb\xc3\xa9\r\nc");
}
