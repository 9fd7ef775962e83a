#include "PresetTestSupport.h"
#include "presets/FileWriteFault.h"
#include "presets/FolderEntries.h"
#include "presets/StagingFolder.h"

#include <gtest/gtest.h>

using namespace preset_test;
using ppm::FileFailure;
using ppm::FileWriteFault;

TEST (StagingFolder, takesItsPlaceOnlyWithItsMarkAndLeavesNothingWhereItCouldNot)
{
    struct Case
    {
        const char* label;
        FileWriteFault::Step step;
        int error; // 0: it is made
        FileFailure cause;
    };
    const Case cases[] = {
        { "made", FileWriteFault::Step::marked, 0, FileFailure::none },
        { "its mark finds no room", FileWriteFault::Step::unmarked, ENOSPC, FileFailure::noSpace },
        { "the work folder is on another file system", FileWriteFault::Step::marked, EXDEV, FileFailure::other },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        TemporaryFolder temporary;
        const auto parent = temporary.root.getChildFile ("presets");
        parent.createDirectory();

        auto why = FileFailure::none;
        std::unique_ptr<ppm::StagingFolder> staging;
        {
            const FileWriteFault fault (c.step, c.error, ".Deep Cuts.removing-");
            staging = ppm::StagingFolder::make (parent, "Deep Cuts", ppm::StagingName::Step::removing, temporary.work(), &why);
        }
        EXPECT_EQ (why, c.cause);
        EXPECT_EQ (temporary.work().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0) << "nothing stays in the work folder";

        if (c.error != 0)
        {
            EXPECT_EQ (staging, nullptr);
            EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
            continue;
        }

        ASSERT_NE (staging, nullptr);
        const auto folder = staging->getFolder();
        EXPECT_EQ (folder.getParentDirectory(), parent);
        EXPECT_TRUE (folder.getFileName().startsWith (".Deep Cuts.removing-"));
        const auto name = folder.getFileName().toStdString();
        EXPECT_TRUE (ppm::StagingFolder::isMarked (ppm::OpenFolder::open (folder, ppm::OpenFolder::Links::never), name));

        staging.reset();
        EXPECT_EQ (parent.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    }
}
