/*
 * Runs RegularFile against real files in a temporary folder. The first test gathers paths in one
 * table, adds the special files that Maker creates, and puts the same three questions to each
 * entry: exists, read and readText. The second writes a few texts in two encodings and takes
 * JUCE's own loadFileAsString as the reference for readText.
 */
#include "PresetTestSupport.h"
#include "presets/RegularFile.h"
#include "support/SpecialFiles.h"

#include <gtest/gtest.h>

using namespace preset_test;
using ppm::RegularFile;

TEST (RegularFile, readsRegularFilesUpToTheirCapAndNothingElse)
{
    TemporaryFolder folder;
    // In bytes. The text at the cap has exactly 16 and the one over it 17, so a limit that is off
    // by one either way fails.
    const auto cap = 16;
    const auto atCap = folder.root.getChildFile ("at cap");
    const auto overCap = folder.root.getChildFile ("over cap");
    const auto empty = folder.root.getChildFile ("empty");
    const auto link = folder.root.getChildFile ("link to at cap");
    ASSERT_TRUE (atCap.replaceWithText ("0123456789abcdef"));
    ASSERT_TRUE (overCap.replaceWithText ("0123456789abcdefX"));
    ASSERT_TRUE (empty.create());
    ASSERT_TRUE (atCap.createSymbolicLink (link, true));

    struct Case { const char* name; juce::File file; bool regular; const char* content; }; // content null: nothing read
    std::vector<Case> cases {
        { "a file at its cap", atCap, true, "0123456789abcdef" },
        { "an empty file", empty, true, "" },
        { "a link to a file", link, true, "0123456789abcdef" },
        { "one byte over the cap", overCap, true, nullptr },
        { "a folder", folder.root, false, nullptr },
        { "a missing file", folder.root.getChildFile ("missing"), false, nullptr },
    };

    special_files::Maker files;
    for (const auto kind : special_files::allKinds)
    {
        const auto file = folder.root.getChildFile (special_files::nameOf (kind)).withFileExtension ("zorv");
        ASSERT_TRUE (files.make (kind, file));
        // These join the same table, so a special file has to be turned down by both reads as well
        // as by exists.
        cases.push_back ({ special_files::nameOf (kind), file, false, nullptr });
    }

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto bytes = RegularFile::read (c.file, cap);
        const auto text = RegularFile::readText (c.file, cap);
        // Being regular does not depend on size: the 17-byte file exists, yet both reads give
        // nothing rather than its first 16 bytes.
        EXPECT_EQ (RegularFile::exists (c.file), c.regular);

        if (c.content == nullptr)
        {
            EXPECT_FALSE (bytes.has_value());
            EXPECT_FALSE (text.has_value());
            continue;
        }

        ASSERT_TRUE (bytes.has_value());
        EXPECT_EQ (bytes->toString(), c.content);
        EXPECT_EQ (text, juce::String (c.content));
    }
}

TEST (RegularFile, decodesTextAsTheFrameworkReadsATextFile)
{
    TemporaryFolder folder;
    const auto file = folder.root.getChildFile ("text");

    const juce::String texts[] { "plain", juce::String::fromUTF8 ("bl\xc3\xa5 \xe2\x82\xac"), "lines\r\nend" };
    for (const auto& text : texts)
        for (const auto asUtf16 : { false, true })
        {
            SCOPED_TRACE (text + (asUtf16 ? " as UTF-16" : ""));
            // UTF-16 is written with its byte order mark, UTF-8 without one. The null line ending
            // keeps "\r\n" as it stands in the text.
            ASSERT_TRUE (file.replaceWithText (text, asUtf16, asUtf16, nullptr));
            EXPECT_EQ (RegularFile::readText (file, 1024), file.loadFileAsString());
        }
}
