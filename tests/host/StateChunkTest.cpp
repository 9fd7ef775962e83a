/*
 * Saves a plug-in's state as a byte chunk through a test host, loads it back and checks what
 * survives. The tests cover three things: parameter values carried to another instance, damaged or
 * foreign chunks that must leave the values alone, and the XML text inside the chunk. The text
 * tests unwrap a chunk, edit or search its text, and wrap it again behind an eight-byte header
 * before loading. Fixed random seeds keep the inputs repeatable.
 */
#include "HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
std::vector<float> parameterValues (VstHost& host)
{
    std::vector<float> values;
    for (int i = 0; i < host.numParameters(); ++i)
        values.push_back (host.getParameter (i));
    return values;
}
} // namespace

TEST (StateChunk, restoresEveryParameterExactlyInAnotherInstance)
{
    VstHost source (pluginPath());
    std::mt19937 random (5);
    std::uniform_real_distribution<float> dist (0.0f, 1.0f);
    for (int i = 0; i < source.numParameters(); ++i)
        source.setParameter (i, dist (random));

    // Switches and choices store their plain value: a restore snaps the host's in-between numbers.
    const auto chunk = source.getChunk();
    ASSERT_FALSE (chunk.empty());
    source.setChunk (chunk.data(), chunk.size());
    const auto expected = parameterValues (source);

    VstHost target (pluginPath());
    target.setChunk (chunk.data(), chunk.size());
    // Vector equality needs the same parameter count and bit-exact numbers, with no tolerance.
    EXPECT_EQ (parameterValues (target), expected);

    for (int i = 0; i < target.numParameters(); ++i)
        EXPECT_EQ (target.dispatchString (effGetParamDisplay, i), source.dispatchString (effGetParamDisplay, i)) << i;
}

TEST (StateChunk, refusesBrokenChunksWithoutChangingAnything)
{
    VstHost host (pluginPath());
    // Moves a parameter before the snapshot, so a refused chunk that reset the host to other
    // values would show up.
    host.setParameter (3, 0.25f);
    const auto before = parameterValues (host);
    const auto good = host.getChunk();

    std::vector<char> random (400);
    std::mt19937 generator (9);
    for (auto& byte : random)
        byte = (char) generator();

    // The header built below is well formed, so only the content can give a reason to refuse. The
    // parameter entry would become visible in the values if the root name were ignored.
    const std::string foreignXml = "<?xml version=\"1.0\"?><Other><PARAM id=\"pitch_min\" value=\"100\"/></Other>";
    std::vector<char> foreign (8 + foreignXml.size() + 1, 0);
    const unsigned magic = 0x21324356;
    const unsigned length = (unsigned) foreignXml.size() + 1;
    std::memcpy (foreign.data(), &magic, 4);
    std::memcpy (foreign.data() + 4, &length, 4);
    std::memcpy (foreign.data() + 8, foreignXml.data(), foreignXml.size());

    struct Case { const char* name; std::vector<char> bytes; };
    const Case cases[] = {
        { "empty", {} },
        { "truncated", std::vector<char> (good.begin(), good.begin() + (long) good.size() / 2) },
        { "header only", std::vector<char> (good.begin(), good.begin() + 8) },
        { "random bytes", random },
        { "another root type", foreign },
    };

    // The cases share one host and one snapshot, so a chunk that does change a value can also make
    // the later cases fail.
    for (const auto& c : cases)
    {
        host.setChunk (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (parameterValues (host), before) << c.name;
    }
}

namespace
{
// Layout is a 4-byte marker, a 4-byte length in native byte order, then the text and a zero byte.
// The length counts that zero but not the header: "abc" gives a 12-byte chunk with length 4.
std::vector<char> chunkWithText (const std::string& text)
{
    std::vector<char> chunk (8 + text.size() + 1, 0);
    const unsigned magic = 0x21324356;
    const auto length = (unsigned) text.size() + 1;
    std::memcpy (chunk.data(), &magic, 4);
    std::memcpy (chunk.data() + 4, &length, 4);
    std::memcpy (chunk.data() + 8, text.data(), text.size());
    return chunk;
}

// Changes the first match only. A missing pattern is reported as a failure, since a round trip of
// unedited text would otherwise pass without testing the edit.
std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    const auto at = text.find (from);
    EXPECT_NE (at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace (at, from.size(), to);
    return text;
}

/** The start tag of the element, attributes included. */
std::string startTag (const std::string& text, const std::string& name)
{
    const auto at = text.find ("<" + name);
    return at == std::string::npos ? std::string() : text.substr (at, text.find ('>', at) - at + 1);
}

// Counts each equals sign followed by a quote, so <A x="1" y=""> gives 2. An empty tag, as
// returned for an absent element, gives 0.
size_t attributeCount (const std::string& tag)
{
    size_t count = 0;
    for (auto at = tag.find ("=\""); at != std::string::npos; at = tag.find ("=\"", at + 2))
        ++count;
    return count;
}
} // namespace

TEST (StateChunk, isTheVersionedMainTreeWithTheKeptUiStateAndTheHiddenTreeLast)
{
    VstHost host (pluginPath());
    const auto text = chunkText (host.getChunk());

    EXPECT_NE (text.find ("<Vandrelith pluginVersion=\"1.0.2\">"), std::string::npos);
    // The exact count makes an added or dropped property fail here, so this number must change
    // together with the saved set.
    EXPECT_EQ (attributeCount (startTag (text, "UIState")), 18u);
    for (const auto* transient : { "tooltipText", "settingsModalOpen", "presetBrowserOpen", "hoveredSource" })
        EXPECT_EQ (text.find (transient), std::string::npos) << transient;

    const auto hidden = text.find ("<HPARAMS>");
    ASSERT_NE (hidden, std::string::npos);
    // An absent UIState also fails, because npos is larger than any position found.
    EXPECT_GT (hidden, text.find ("<UIState"));
    const auto hiddenEnd = text.find ("</HPARAMS>");
    const auto rest = text.substr (hiddenEnd + std::string ("</HPARAMS>").size());
    // Only line breaks and spaces may stand between the hidden tree and the closing root tag.
    EXPECT_EQ (rest.find_first_not_of ("\r\n "), rest.find ("</Vandrelith>"));
}

TEST (StateChunk, hiddenValuesAndKeptUiPropertiesTravelThroughTwoInstances)
{
    VstHost first (pluginPath());
    auto text = chunkText (first.getChunk());
    // Each pattern must match a new instance's saved text literally, so a changed default or
    // number format breaks these edits.
    text = replaced (text, "theme=\"0\"", "theme=\"1\"");
    text = replaced (text, "editorWidth=\"1000\"", "editorWidth=\"1300\"");
    text = replaced (text, "signatureColour=\"#B3E0EC\"", "signatureColour=\"#FF8800\"");
    text = replaced (text, "inOutLock=\"1\"", "inOutLock=\"0\"");
    text = replaced (text, "spectrumZoom=\"0\"", "spectrumZoom=\"1\"");
    // Matches the whole element, because the value alone could first occur in another parameter.
    text = replaced (text, "<PARAM id=\"pitch_lookahead\" value=\"5.0\"/>", "<PARAM id=\"pitch_lookahead\" value=\"8.0\"/>");
    text = replaced (text, "<PARAM id=\"processing_mode\" value=\"1.0\"/>", "<PARAM id=\"processing_mode\" value=\"0.0\"/>");

    // Hosts restore and save again at once, before the plug-in's message thread has run.
    const auto edited = chunkWithText (text);
    first.setChunk (edited.data(), edited.size());
    const auto saved = first.getChunk();
    // Comparing the full text also covers element order, number formatting and every value left
    // unedited.
    EXPECT_EQ (chunkText (saved), text);

    VstHost second (pluginPath());
    // Loads what the first instance saved, not the edited input, so the state passes through both.
    second.setChunk (saved.data(), saved.size());
    EXPECT_EQ (chunkText (second.getChunk()), text);
}
