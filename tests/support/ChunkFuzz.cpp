/*
 * Feeds damaged state chunks to one long-lived processor and records which of them change its
 * state. A second processor, set up differently, supplies the intact text, and each mutation
 * starts from that same text, so damage does not pile up from chunk to chunk. A fingerprint taken
 * after each restore is compared with the one before it: a difference counts as applied, which is
 * a fault for the malformed shapes. The state itself carries over between chunks, and the
 * processor's first chunk is restored at the end as a last check. The tallies and faults gathered
 * on the way become the printed report.
 */
#include "support/ChunkFuzz.h"

#include "processor/PluginParameters.h"
#include "processor/PluginProcessor.h"
#include "processor/StateXml.h"
#include "support/ChunkText.h"

#include <algorithm>
#include <memory>
#include <random>
#include <sstream>

namespace chunk_fuzz
{
namespace
{
// Limits only the stored messages; totalFaults goes on counting past it, so a round with 12 faults
// reports 12 and lists five.
constexpr size_t maximumFaultsKept = 5;

/** Everything a restore can change: every parameter of both trees and the UI-state tree. */
struct Fingerprint
{
    // Compared by position, so both fingerprints must list the parameters in the same order. The
    // comparison is exact, without a tolerance, and a NaN would make a fingerprint differ even
    // from itself.
    std::vector<float> values;
    juce::ValueTree ui;

    // isEquivalentTo compares the contents of the trees; == on a ValueTree asks whether both refer
    // to the same shared data, which a copy never does.
    bool operator== (const Fingerprint& other) const { return values == other.values && ui.isEquivalentTo (other.ui); }
};

Fingerprint fingerprintOf (AudioPluginAudioProcessor& processor)
{
    Fingerprint print;
    for (const auto* parameter : processor.getParameters())
        print.values.push_back (parameter->getValue());
    for (const auto& id : PluginParameters::hiddenParameterList)
        print.values.push_back (processor.hiddenParameters.getParameter (id)->getValue());
    // A ValueTree is a reference to shared data. Without the deep copy an earlier fingerprint
    // would follow later restores, and changes to the UI state would go unnoticed.
    print.ui = processor.uiState.tree.createCopy();
    return print;
}

void setPlain (juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    // The id must exist in the tree, as the pointer is used unchecked. The value is in the
    // parameter's own units and is converted because the host-facing setter takes 0 to 1.
    auto* parameter = tree.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

std::vector<size_t> positionsOf (const std::string& text, const std::string& what)
{
    std::vector<size_t> positions;
    for (auto at = text.find (what); at != std::string::npos; at = text.find (what, at + 1))
        positions.push_back (at);
    return positions;
}

class Mutator
{
public:
    // All choices draw from this one generator, so a given chunk comes up again only when the
    // whole round before it is repeated with the same seed and the same build.
    explicit Mutator (unsigned seed) : random (seed) {}

    juce::MemoryBlock mutate (const std::string& text, Shape shape)
    {
        switch (shape)
        {
            case Shape::mismatchedClosingTag:      return chunkOfText (renamedClosingTag (text));
            case Shape::contentAfterRoot:          return chunkOfText (text + pick (trailers));
            case Shape::controlCharacter:          return chunkOfText (inserted (text, std::string (1, controlCharacter()), anywhere (text)));
            case Shape::referenceToANonCharacter:  return chunkOfText (inserted (text, pick (nonCharacterReferences), insideAValue (text)));
            case Shape::brokenUtf8:                return chunkOfText (inserted (text, pick (brokenSequences), anywhere (text)));
            // The length drawn is below the index of the last '>', so at least that character and
            // the one before it are lost. For "<a></a>" the index is 6 and the longest result is
            // the five characters "<a></".
            case Shape::rootCutShort:              return chunkOfText (text.substr (0, below (text.rfind ('>'))));
            // Edits the finished chunk, so the magic word, the length and the final zero can be
            // hit too. The other shapes damage the text first and get a header that matches it.
            case Shape::randomBytes:               return randomlyEdited (chunkOfText (text));
            case Shape::oddAttributeValue:         return chunkOfText (withOddValue (text));
            case Shape::count:                     break;
        }
        return {};
    }

private:
    // XML allows a comment after the root, so the entry with one has a stray x in front to stay
    // malformed.
    static inline const std::vector<std::string> trailers { "<x/>", "tail", "<Vandrelith/>", "&amp;", "<a></a>", "x<!-- -->", "]]>" };

    // Never valid UTF-8 between ASCII characters: bytes that start nothing, cut sequences, overlong
    // forms, surrogates and code points beyond U+10FFFF.
    static inline const std::vector<std::string> brokenSequences {
        "\xFF", "\xFE", "\xC0", "\xC1", "\xF5", "\x80", "\xBF", "\xC3", "\xE2\x82", "\xF0\x9F\x8E",
        "\xC0\xAF", "\xE0\x80\xAF", "\xF0\x80\x80\xAF", "\xED\xA0\x80", "\xED\xBF\xBF", "\xF4\x90\x80\x80"
    };

    // References to what XML never holds, however it is escaped.
    static inline const std::vector<std::string> nonCharacterReferences {
        "&#0;", "&#x0;", "&#xD800;", "&#57343;", "&#xFFFE;", "&#xFFFF;", "&#x110000;", "&#99999999;", "&#;", "&#x;", "&#-1;"
    };

    // No entry holds a raw quote or '<', so the new value stays inside its attribute. 1e39 exceeds
    // the range of a float, while the references to control characters are not allowed in XML 1.0.
    static inline const std::vector<std::string> oddValues {
        "nan", "NaN", "inf", "-inf", "1e39", "-1e39", "", "abc", "0x10", "-0", "1e-45", "3.4028236e38",
        "99999999999999999999999999", " 7 ", "1,5", "&lt;&gt;", "&#x1F3B8;", "\xC3\xA9t\xC3\xA9", "1&#1;", "&#x1B;[0m"
    };

    // Draws from 0 to limit - 1. A limit of 0 is answered separately because limit - 1 would wrap
    // round to the largest size_t.
    size_t below (size_t limit) { return limit == 0 ? 0 : std::uniform_int_distribution<size_t> (0, limit - 1) (random); }
    // The extra 1 makes the end of the text a possible insertion point.
    size_t anywhere (const std::string& text) { return below (text.size() + 1); }

    // The list must not be empty: below (0) gives 0, which would index past its end.
    template <typename Item>
    const Item& pick (const std::vector<Item>& items) { return items[below (items.size())]; }

    char controlCharacter()
    {
        // 9, 10 and 13 are left out because XML allows tab, line feed and carriage return as raw
        // characters.
        static const std::vector<char> controls { 1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 14, 15, 16, 20, 27, 31 };
        return pick (controls);
    }

    size_t insideAValue (const std::string& text)
    {
        const auto starts = positionsOf (text, "=\"");
        // Skips the equals sign and the quote: in a="5" the match is at 1 and the result is 3, the
        // first character of the value. For an empty value that is the closing quote. Text without
        // attributes gets a random position.
        return starts.empty() ? anywhere (text) : pick (starts) + 2;
    }

    static std::string inserted (std::string text, const std::string& what, size_t at) { return text.insert (at, what); }

    std::string renamedClosingTag (const std::string& text)
    {
        const auto ends = positionsOf (text, "</");
        // Turns "</a>" into "</qa>", which no longer matches its opening tag. Without any closing
        // tag, one that closes nothing is appended.
        return ends.empty() ? text + "</x>" : inserted (text, "q", pick (ends) + 2);
    }

    std::string withOddValue (std::string text)
    {
        const auto start = insideAValue (text);
        // The value runs up to the next quote, so a="5" has start 3 and end 4. No quote is found
        // only when insideAValue fell back to a random position, and the text is then returned
        // unchanged.
        const auto end = text.find ('"', start);
        if (end == std::string::npos)
            return text;
        return text.replace (start, end - start, pick (oddValues));
    }

    juce::MemoryBlock randomlyEdited (const juce::MemoryBlock& chunk)
    {
        std::string bytes (static_cast<const char*> (chunk.getData()), chunk.getSize());
        const auto edits = 1 + below (4);
        // One to four edits, each on the result of the last. Truncation or erasing can empty the
        // string, and no position could be drawn from it then.
        for (size_t e = 0; e < edits && ! bytes.empty(); ++e)
        {
            const auto at = below (bytes.size());
            switch (below (6))
            {
                case 0: bytes[at] = (char) (bytes[at] ^ (1 << below (8))); break;
                case 1: bytes[at] = (char) below (256); break;
                case 2: bytes.insert (at, 1, (char) below (256)); break;
                // erase and substr stop at the end of the string, so a count reaching past it is
                // harmless: 16 bytes from position 95 of 100 removes five.
                case 3: bytes.erase (at, 1 + below (16)); break;
                case 4: bytes.insert (below (bytes.size()), bytes.substr (at, 1 + below (64))); break;
                default: bytes.resize (at); break;
            }
        }
        return juce::MemoryBlock (bytes.data(), bytes.size());
    }

    std::mt19937 random;
};

std::unique_ptr<AudioPluginAudioProcessor> makeProcessor()
{
    // createPluginFilter hands over a raw pointer that the caller owns, typed as the base class;
    // the cast relies on it being this plug-in's processor.
    return std::unique_ptr<AudioPluginAudioProcessor> (static_cast<AudioPluginAudioProcessor*> (createPluginFilter()));
}

/** Another state than the processor's own throughout, in ASCII only (so that the broken-UTF-8 shape
    never meets a multi-byte character). */
juce::MemoryBlock otherStateChunk()
{
    // These settings have to differ from those of a new processor, or an accepted chunk would
    // leave the fingerprint unchanged and not be noticed.
    auto other = makeProcessor();
    setPlain (other->parameters, "sub_gain", -11.0f);
    setPlain (other->parameters, "sat_model", 3.0f);
    setPlain (other->parameters, "out_gain", -3.0f);
    setPlain (other->parameters, "pitch_midi_input", 1.0f);
    setPlain (other->hiddenParameters, "pitch_lookahead", 9.0f);
    setPlain (other->hiddenParameters, "processing_mode", 0.0f);
    other->uiState.set (vandrelith::UIState::THEME, 1);
    other->uiState.set (vandrelith::UIState::EDITOR_WIDTH, 1111);
    other->uiState.set (vandrelith::UIState::SIGNATURE_COLOUR, "#123456");
    // The ampersand and angle brackets must be escaped in XML, so the text to mutate contains
    // references as well.
    other->uiState.set (vandrelith::UIState::CURRENT_PRESET_NAME, "Fuzz & <Friends>");

    juce::MemoryBlock chunk;
    other->getStateInformation (chunk);
    return chunk;
}

void restore (AudioPluginAudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
}

/** A restore keeps the UI properties its chunk does not name, and a mutated chunk may have named
    properties no descriptor knows: these go before the state is compared with the first one. */
void forgetUnknownUiProperties (AudioPluginAudioProcessor& processor)
{
    auto& tree = processor.uiState.tree;
    // Runs backwards because removing a property moves the later ones down by one, and those have
    // already been checked.
    for (auto i = tree.getNumProperties(); --i >= 0;)
    {
        const auto name = tree.getPropertyName (i);
        const auto& known = vandrelith::UIState::allProperties();
        if (std::none_of (known.begin(), known.end(), [&] (const auto* property) { return property->key == name; }))
            tree.removeProperty (name, nullptr);
    }
}
} // namespace

bool isMalformedByConstruction (Shape shape)
{
    // Names the exceptions, so a newly added shape counts as malformed until it is listed here.
    return shape != Shape::randomBytes && shape != Shape::oddAttributeValue;
}

const char* nameOf (Shape shape)
{
    switch (shape)
    {
        case Shape::mismatchedClosingTag:      return "mismatched closing tag";
        case Shape::contentAfterRoot:          return "content after the root";
        case Shape::controlCharacter:          return "control character";
        case Shape::referenceToANonCharacter:  return "reference to what XML never holds";
        case Shape::brokenUtf8:                return "broken UTF-8";
        case Shape::rootCutShort:              return "root cut short";
        case Shape::randomBytes:               return "random byte edits";
        case Shape::oddAttributeValue:         return "odd attribute value";
        case Shape::count:                     break;
    }
    // Reached for Shape::count, which run() uses to label the fault of its final check.
    return "after the round";
}

int Report::fed() const
{
    int total = 0;
    for (const auto& tally : byShape)
        total += tally.fed;
    return total;
}

Report run (int chunks, unsigned seed)
{
    Report report;
    const auto started = juce::Time::getMillisecondCounterHiRes();

    auto processor = makeProcessor();
    juce::MemoryBlock own;
    processor->getStateInformation (own);
    const auto ownPrint = fingerprintOf (*processor);
    const auto other = textOfChunk (otherStateChunk());

    // Quotes up to 300 bytes after the 8-byte header. Random edits can leave a chunk shorter than
    // the header, hence the limits: 5 bytes give offset 5 and length 0, 100 bytes give offset 8
    // and length 92.
    const auto fault = [&report] (Shape shape, const std::string& what, const juce::MemoryBlock& chunk)
    {
        ++report.totalFaults;
        if (report.faults.size() < maximumFaultsKept)
            report.faults.push_back (std::string (nameOf (shape)) + ": " + what + "; chunk text: "
                                     + std::string (static_cast<const char*> (chunk.getData()) + juce::jmin ((size_t) 8, chunk.getSize()),
                                                    juce::jmin ((size_t) 300, chunk.getSize() - juce::jmin ((size_t) 8, chunk.getSize()))));
    };

    // Each chunk meets the state the last one applied left (at first the processor's own).
    auto print = ownPrint;
    Mutator mutator (seed);
    for (int i = 0; i < chunks; ++i)
    {
        // Cycles through the eight shapes, so chunk 10 gets shape 2, controlCharacter. Fewer than
        // eight chunks leave some shapes unfed.
        const auto shape = (Shape) (i % (int) numShapes);
        const auto chunk = mutator.mutate (other, shape);
        auto& tally = report.byShape[(size_t) shape];
        ++tally.fed;

        restore (*processor, chunk);
        auto after = fingerprintOf (*processor);
        // An equal fingerprint means the chunk was refused or restored what was already there;
        // either way it is not counted as applied.
        if (after == print)
            continue;

        ++tally.applied;
        print = std::move (after);
        if (isMalformedByConstruction (shape))
            fault (shape, "applied although not well-formed", chunk);

        // Whatever was applied, the processor's own chunk of it must be one it reads.
        juce::MemoryBlock saved;
        processor->getStateInformation (saved);
        if (vandrelith::StateXml::fromBinaryChunk (saved.getData(), (int) saved.getSize()) == nullptr)
            fault (shape, "the processor's own chunk after it does not read back", chunk);
    }

    // And after all of it, the first chunk still restores the first state.
    restore (*processor, own);
    // Must come after the last restore and before the fingerprint, as a single leftover property
    // would make the UI trees differ.
    forgetUnknownUiProperties (*processor);
    if (! (fingerprintOf (*processor) == ownPrint))
        fault (Shape::count, "the processor's first chunk no longer restores its state", own);

    report.seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    return report;
}

std::string describe (const Report& report)
{
    std::ostringstream out;
    // The lower bound on the seconds prevents a division by zero. 8000 chunks in 2 s print as 4000
    // per second.
    out << report.fed() << " mutated chunks in " << report.seconds << " s ("
        << (int) (report.fed() / juce::jmax (report.seconds, 1.0e-9)) << " per second), " << report.totalFaults << " faults\n";
    // Stops before Shape::count, so a fault from the final check shows only in the total and, if
    // there was still room, in the list below.
    for (size_t s = 0; s < numShapes; ++s)
        out << "  " << nameOf ((Shape) s) << ": " << report.byShape[s].fed << " fed, " << report.byShape[s].applied << " applied\n";
    for (const auto& fault : report.faults)
        out << "  fault: " << fault << "\n";
    return out.str();
}
} // namespace chunk_fuzz
