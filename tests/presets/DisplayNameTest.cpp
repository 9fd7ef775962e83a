/*
 * Checks how a stored name of unknown origin is turned into one line fit for display. Control and
 * format characters become blanks, runs of blanks shrink to one, the ends are trimmed and
 * malformed bytes show as question marks. Names beyond a limit are then cut with an ellipsis, and
 * inputs of a million characters go through the same calls.
 */
#include "presets/DisplayName.h"

#include <gtest/gtest.h>

namespace
{
using plain_preset_manager::presets::displayName;
using plain_preset_manager::presets::displayNameLimit;

juce::String utf8 (const char* text)
{
    // Literals with bytes above 0x7f have to come through here, since juce::String's plain
    // constructor expects ASCII.
    return juce::String::fromUTF8 (text);
}

/** A name made of raw bytes, as a folder on disk may be called: not necessarily UTF-8. */
juce::String rawBytes (const char* bytes)
{
    // The bytes are passed as a UTF-8 range without fromUTF8, so that malformed ones reach
    // displayName; strlen means they cannot contain a zero.
    return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)));
}

juce::String withCharacter (const char* before, juce::juce_wchar c, const char* after)
{
    return juce::String (before) + juce::String::charToString (c) + after;
}

// A single character, so it takes one place of a name's limit.
const juce::String ellipsis = juce::String::charToString (0x2026);
} // namespace

TEST (DisplayName, hostileNamesAreShownOnOneLineWithoutInvisibleCharacters)
{
    struct Case
    {
        const char* what;
        juce::String stored;
        juce::String shown;
    };
    // Literals are split after a hex escape when a hex digit follows: "\x07B" would be read as the
    // one character 0x7B. For malformed input, a sequence that began well and was cut short gives
    // one question mark, while bytes that cannot form a sequence give one each: two for the
    // overlong slash, three for the surrogate.
    const Case cases[] = {
        { "a plain name", "Deep Cuts", "Deep Cuts" },
        { "surrounding blanks", "  Deep Cuts \t", "Deep Cuts" },
        { "letters of any script", utf8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac e\xcc\x81"),
          utf8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac e\xcc\x81") },
        { "a line feed", "Bass\nLine", "Bass Line" },
        { "a Windows line break", "Bass\r\nLine", "Bass Line" },
        { "breaks with blanks around them", "Bass \r\n\n Line", "Bass Line" },
        { "a tab", "Bass\tLine", "Bass Line" },
        { "a bell, an escape and a delete", "A\x07" "B\x1b[31m" "C\x7f", "A B [31mC" },
        { "nothing but breaks", "\r\n\n\t", "" },
        { "line and paragraph separators", utf8 ("One\xe2\x80\xa8Two\xe2\x80\xa9Three"), "One Two Three" },
        { "a right-to-left override", utf8 ("\xe2\x80\xae" "evil.exe"), "evil.exe" },
        { "an override inside a name", utf8 ("Alpha\xe2\x80\xae" "ahplA"), "Alpha ahplA" },
        { "bidirectional isolates and marks", utf8 ("\xe2\x81\xa6" "A\xe2\x81\xa9\xe2\x80\x8f" "B\xe2\x80\x8e"), "A B" },
        { "zero-width space, joiner and non-joiner", utf8 ("Al\xe2\x80\x8bp\xe2\x80\x8dh\xe2\x80\x8c" "a"), "Al p h a" },
        { "a byte order mark and a soft hyphen", utf8 ("\xef\xbb\xbf" "Bass\xc2\xad" "line"), "Bass line" },
        { "an invisible tag character", utf8 ("Kick\xf3\xa0\x81\x81"), "Kick" },
        { "a noncharacter", utf8 ("A\xef\xbf\xbf" "B"), "A?B" },
        { "a lone continuation byte", rawBytes ("A\x80" "B"), "A?B" },
        { "a byte that never starts UTF-8", rawBytes ("A\xff" "B"), "A?B" },
        { "an overlong slash", rawBytes ("A\xc0\xaf" "B"), "A??B" },
        { "an encoded surrogate", rawBytes ("A\xed\xa0\x80" "B"), "A???B" },
        { "a sequence cut off by the end", rawBytes ("A\xe2\x82"), "A?" },
        { "a sequence cut off by a letter", rawBytes ("A\xe2\x82" "B"), "A?B" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (displayName (c.stored), c.shown) << c.what;
}

TEST (DisplayName, everyControlAndFormatCharacterBecomesASpace)
{
    std::vector<juce::juce_wchar> invisible;
    // Starts at 1 because a zero character would end the string.
    for (juce::juce_wchar c = 1; c < 0x20; ++c)
        invisible.push_back (c);
    // Delete and the control characters after it; 0xa0, the next one, is among the neighbours that
    // stay.
    for (juce::juce_wchar c = 0x7f; c <= 0x9f; ++c)
        invisible.push_back (c);
    for (const juce::juce_wchar c : { 0x00ad, 0x0600, 0x061c, 0x06dd, 0x070f, 0x180e, 0x200b, 0x200c, 0x200d, 0x200e, 0x200f,
                                      0x202a, 0x202b, 0x202c, 0x202d, 0x202e, 0x2060, 0x2061, 0x2064, 0x2066, 0x2067, 0x2068,
                                      0x2069, 0x206f, 0xfeff, 0xfff9, 0xfffb, 0x110bd, 0x1d173, 0xe0001, 0xe0020, 0xe007f })
        invisible.push_back (c);

    for (const auto c : invisible)
        EXPECT_EQ (displayName (withCharacter ("A", c, "B")), "A B") << "U+" << juce::String::toHexString ((int) c);

    // Their neighbours are ordinary characters and stay.
    for (const juce::juce_wchar c : { 0x00a0, 0x00ae, 0x0301, 0x2010, 0x2030, 0x2070, 0xfe0f, 0x1f600 })
        EXPECT_EQ (displayName (withCharacter ("A", c, "B")), withCharacter ("A", c, "B")) << "U+" << juce::String::toHexString ((int) c);
}

TEST (DisplayName, longNamesAreCutWithAnEllipsisAndAHugeOneCostsNoMoreThanAShortOne)
{
    EXPECT_EQ (displayName ("abcd", 4), "abcd") << "exactly the limit is not cut";
    // The limit includes the ellipsis: three letters and the ellipsis make 4.
    EXPECT_EQ (displayName ("abcde", 4), "abc" + ellipsis);
    // Four places are left before the ellipsis, "abc " fills them, and the blank is dropped, so
    // the result is shorter than the limit.
    EXPECT_EQ (displayName ("abc defg", 5), "abc" + ellipsis) << "no blank before the ellipsis";
    EXPECT_EQ (displayName ("abc\n\n\ndefg", 5), "abc" + ellipsis);
    // With no room even for the ellipsis, nothing is shown.
    EXPECT_EQ (displayName ("abc", 0), "");

    const juce::String mebibyte = juce::String::repeatedString ("x", 1 << 20);
    const auto shown = displayName (mebibyte);
    EXPECT_EQ (shown.length(), displayNameLimit);
    EXPECT_TRUE (shown.endsWith (ellipsis));
    EXPECT_EQ (shown.dropLastCharacters (1), mebibyte.substring (0, displayNameLimit - 1));

    // Four characters 262144 times over, as long as the name above, but with breaks to collapse
    // all the way.
    const auto brokenLines = juce::String::repeatedString ("ab\r\n", 1 << 18);
    EXPECT_TRUE (displayName (brokenLines).startsWith ("ab ab ab"));
    EXPECT_LE (displayName (brokenLines).length(), displayNameLimit);
    EXPECT_FALSE (displayName (brokenLines).containsAnyOf ("\r\n"));
    // A million breaks collapse to nothing, so no ellipsis appears although the stored name is far
    // over the limit.
    EXPECT_EQ (displayName (juce::String::repeatedString ("\n", 1 << 20)), "");
}
