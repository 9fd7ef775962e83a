/*
 * Runs one table of byte strings through both functions of Utf8Text. isStrict must give the
 * expected verdict, and toString must return a value for exactly the accepted strings, with their
 * bytes unchanged. An empty input counts as strict, so toString answers it with a value holding an
 * empty string and not with an absent value.
 */
#include "presets/Utf8Text.h"

#include <gtest/gtest.h>

#include <string>

using plain_preset_manager::presets::Utf8Text;

TEST (Utf8Text, onlyStrictUtf8BecomesAStringAndItKeepsItsBytes)
{
    struct Case
    {
        const char* label;
        std::string bytes;
        bool strict;
    };
    // The literal around "\xc0\x80" is split because a hex escape takes every hex digit that
    // follows, and B is one. The entry with a zero byte passes its length, 3, since a string built
    // from the bare literal would end at "a".
    const Case cases[] = {
        { "ASCII", "Deep Cuts", true },
        { "two, three and four bytes", "caf\xc3\xa9 \xe4\xbd\x8e \xf0\x9f\x8e\xb8", true },
        { "the last code point", "\xf4\x8f\xbf\xbf", true },
        { "nothing", "", true },
        { "a Latin-1 letter before a blank", "\xc0 la carte", false },
        { "an overlong zero", "A\xc0\x80" "B", false },
        { "an overlong slash", "\xe0\x80\xaf", false },
        { "a lone continuation byte", "\x80", false },
        { "a lead byte at the end", "End\xf0", false },
        { "a sequence cut short", "Half\xe2\x82", false },
        { "a byte never in UTF-8", "\xff", false },
        { "a surrogate half", "\xed\xa0\x80", false },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", false },
        { "a zero byte inside", std::string ("a\0b", 3), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_EQ (Utf8Text::isStrict (c.bytes.data(), c.bytes.size()), c.strict);

        const auto text = Utf8Text::toString (c.bytes.data(), c.bytes.size());
        ASSERT_EQ (text.has_value(), c.strict);
        if (text)
        {
            EXPECT_EQ (text->toStdString(), c.bytes);
        }
    }
}
