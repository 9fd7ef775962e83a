/*
 * Checks how var values become preset files and how such files are read back, in typed XML (format
 * 1) and in JSON (format 0). everyKind() supplies sample values, and sameValueAndKind() compares
 * results more strictly than the == of juce::var, which treats an int 1 and a double 1.0 as equal.
 * A ScopedPresetsFormat decides which format the write and parse functions use, so it has to be in
 * scope before either is called. Further tests feed in odd, broken and oversized input, which must
 * read as void, and cover the helpers for colour tags, properties and file names.
 */
#include "PresetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace preset_test;

namespace
{
// Names the stored kind without converting the value, so an int64 that would fit an int still
// counts as "int64". Binary data falls through to "other".
juce::String kindOf (const juce::var& v)
{
    if (v.isVoid()) return "void";
    if (v.isBool()) return "bool";
    if (v.isInt()) return "int";
    if (v.isInt64()) return "int64";
    if (v.isDouble()) return "double";
    if (v.isString()) return "string";
    if (v.isArray()) return "array";
    if (v.isObject()) return "object";
    return "other";
}

// Equal values of equal kinds, objects property by property in order.
bool sameValueAndKind (const juce::var& a, const juce::var& b)
{
    // This must come first: with equal kinds, the array and object branches below can use b's
    // pointer without a null check.
    if (kindOf (a) != kindOf (b))
        return false;

    if (const auto* arrayA = a.getArray())
    {
        const auto* arrayB = b.getArray();
        if (arrayA->size() != arrayB->size())
            return false;
        // The sizes are known to be equal here, so one index is valid in both arrays.
        for (int i = 0; i < arrayA->size(); ++i)
            if (! sameValueAndKind (arrayA->getReference (i), arrayB->getReference (i)))
                return false;
        return true;
    }

    if (a.isObject())
    {
        auto& propertiesA = a.getDynamicObject()->getProperties();
        auto& propertiesB = b.getDynamicObject()->getProperties();
        if (propertiesA.size() != propertiesB.size())
            return false;
        // Walks by position instead of looking names up, so the same properties in another order
        // count as different. This is how a lost property order shows.
        for (int i = 0; i < propertiesA.size(); ++i)
            if (propertiesA.getName (i) != propertiesB.getName (i)
                || ! sameValueAndKind (propertiesA.getValueAt (i), propertiesB.getValueAt (i)))
                return false;
        return true;
    }

    // Compares without any tolerance, so a digit lost in the written text makes the round trip
    // fail.
    if (a.isDouble())
        return static_cast<double> (a) == static_cast<double> (b);

    // What is left has no children, and the kinds are equal, so == has nothing to convert between.
    return a == b;
}

// Uses the same file for each call and overwrites the previous text. The text is read in whichever
// format is selected at that moment.
juce::var parseText (const juce::String& text, const juce::File& folder)
{
    const auto file = folder.getChildFile ("input.zorv");
    file.replaceWithText (text);
    return ppm::parseFormattedVarFile (file);
}

// The file test also uses the label as a property name, so labels must stay unique; a second value
// under the same label would replace the first.
struct EncodingCase
{
    const char* label;
    juce::var value;
    const char* type;
    int attributes; // "type", then "value" for the kinds that carry it there
};

std::vector<EncodingCase> everyKind()
{
    juce::Array<juce::var> nested { 1, "two", juce::Array<juce::var> { 3.25, false } };

    // The values sit at the edges of their kinds. -2147483647 - 1 is the smallest int, written
    // this way because the literal 2147483648 does not fit an int. 1 << 40 is 1099511627776 and
    // needs more than 32 bits. The object's names run b, a, c, so sorting them would be noticed.
    return {
        { "void", juce::var(), "void", 1 },
        { "true", true, "bool", 2 },
        { "false", false, "bool", 2 },
        { "int", 42, "int", 2 },
        { "negative int", -2147483647 - 1, "int", 2 },
        { "int64 beyond 32 bits", (juce::int64) 1 << 40, "int64", 2 },
        { "negative int64", -((juce::int64) 1 << 62), "int64", 2 },
        { "double", 0.5, "double", 2 },
        { "negative double", -1234.5678125, "double", 2 },
        { "double with a long integer part", -1.0e60, "double", 2 },
        { "small double", 0.001953125, "double", 2 },
        { "string", "hello", "string", 1 },
        { "empty string", "", "string", 1 },
        { "string of blanks", "   ", "string", 1 },
        { "string with blanks around", "  padded  ", "string", 1 },
        { "multi-line string", "first line\nsecond line\n", "string", 1 },
        { "string with markup characters", "a < b && c > \"d\" 'e'", "string", 1 },
        { "string with control characters", "tab\tbell\x07escape\x1b", "string", 1 },
        { "string outside ASCII", juce::String (juce::CharPointer_UTF8 ("Gr\xc3\xbc\xc3\x9f" "e \xe2\x99\xaa")), "string", 1 },
        { "empty array", juce::Array<juce::var>(), "array", 1 },
        { "nested array", nested, "array", 1 },
        { "object", makeObject ({ { "b", 1 }, { "a", makeObject ({ { "inner", "x" } }) }, { "c", juce::var() } }), "object", 1 },
    };
}
} // namespace

// Works on the XML element alone, with no file involved, so a failure here points to the encoding
// and not to writing or parsing.
TEST (PresetFileFormat, everyValueKindRoundTripsThroughTheTypedXmlElement)
{
    for (const auto& c : everyKind())
    {
        SCOPED_TRACE (c.label);
        const auto element = ppm::varToXmlElement (c.value, "value");
        // Has to stop the case when the count is wrong, because the attribute at index 1 is read
        // below. An int has two attributes, "type" and "value"; a string has just "type", with its
        // text inside the element.
        ASSERT_EQ (element->getNumAttributes(), c.attributes);
        EXPECT_EQ (element->getAttributeName (0), "type");
        EXPECT_EQ (element->getStringAttribute ("type"), c.type);
        if (c.attributes == 2)
        {
            EXPECT_EQ (element->getAttributeName (1), "value");
        }
        EXPECT_TRUE (sameValueAndKind (ppm::xmlElementToVar (*element), c.value));
    }

    // Kinds the encoding has no name for are written as their text.
    for (const auto& other : { juce::var::undefined(), juce::var (juce::MemoryBlock ("ab", 2)) })
    {
        const auto element = ppm::varToXmlElement (other, "value");
        // The original kind is not restored: what comes back is a string, so this conversion goes
        // one way.
        EXPECT_EQ (element->getStringAttribute ("type"), "string");
        EXPECT_EQ (ppm::xmlElementToVar (*element), juce::var (other.toString()));
    }
}

TEST (PresetFileFormat, everyValueKindRoundTripsThroughAFileInBothFormats)
{
    TemporaryFolder folder;

    auto* object = new juce::DynamicObject();
    // The var takes ownership at once. The raw pointer stays valid for adding properties as long
    // as document holds the object.
    juce::var document (object);
    for (const auto& c : everyKind())
        object->setProperty (c.label, c.value);

    // Both rounds write to the same file name, so the JSON round also replaces an existing XML
    // file.
    for (const int format : { 1, 0 })
    {
        SCOPED_TRACE (format == 1 ? "typed XML" : "JSON");
        ScopedPresetsFormat scopedFormat (format);
        const auto file = folder.root.getChildFile ("document.zorv");

        // One document holds all the kinds, so the labels, blanks included, must survive as
        // property names too.
        ASSERT_TRUE (ppm::writeFormattedVarFile (file, document));
        const auto readBack = ppm::parseFormattedVarFile (file);

        if (format == 1)
        {
            // Typed XML stores the kind beside the value, which is why the strict comparison can
            // be used here.
            EXPECT_TRUE (sameValueAndKind (readBack, document)) << juce::JSON::toString (readBack);
        }
        else
        {
            // JSON keeps values and order but not every kind (an int64 that fits 32 bits, a void).
            EXPECT_EQ (juce::JSON::toString (readBack, true), juce::JSON::toString (document, true));
        }
    }
}

TEST (PresetFileFormat, typedXmlFileHasTheExactBytesOfTheFormat)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);
    const auto file = folder.root.getChildFile ("small.zorv");

    ASSERT_TRUE (ppm::writeFormattedVarFile (file, makeObject ({ { "name", "A & B" },
                                                                 { "format_version", 1 },
                                                                 { "gain", 0.5 },
                                                                 { "on", true },
                                                                 { "tags", juce::Array<juce::var> { "x" } } })));

    // Raw bytes are compared so that line ends and the blank line after the declaration count as
    // part of the format.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));

    // Fixed here are the CR LF line ends, two blanks of indentation for each level, the properties
    // in the order they were added, the escaped ampersand and the 17 decimals of a double, so that
    // 0.5 is written as 0.50000000000000000. A change to any of these alters the files on disk,
    // even where the reader would accept both forms.
    const std::string expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "\r\n"
        "<plainPresetManager type=\"object\">\r\n"
        "  <property name=\"name\">\r\n"
        "    <value type=\"string\">A &amp; B</value>\r\n"
        "  </property>\r\n"
        "  <property name=\"format_version\">\r\n"
        "    <value type=\"int\" value=\"1\"/>\r\n"
        "  </property>\r\n"
        "  <property name=\"gain\">\r\n"
        "    <value type=\"double\" value=\"0.50000000000000000\"/>\r\n"
        "  </property>\r\n"
        "  <property name=\"on\">\r\n"
        "    <value type=\"bool\" value=\"true\"/>\r\n"
        "  </property>\r\n"
        "  <property name=\"tags\">\r\n"
        "    <value type=\"array\">\r\n"
        "      <item type=\"string\">x</item>\r\n"
        "    </value>\r\n"
        "  </property>\r\n"
        "</plainPresetManager>\r\n";

    EXPECT_EQ (bytes.toString().toStdString(), expected);
}

TEST (PresetFileFormat, decoderFollowsTheTypeAttributeAndSkipsWhatItCannotUse)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);

    struct Case
    {
        const char* label;
        const char* xml;
        juce::var expected;
    };

    // An unknown or missing type gives void, while a known type with a missing or unusable value
    // gives that type's zero: 0, 0.0 or false. The type text respects case, so "Int" is unknown,
    // but the bool text does not, so "TRUE" is true, whereas the digit 1 is false. The tag of an
    // array item ignores case as well, so ITEM adds its 3. In text, an escaped ampersand is
    // decoded just once, and CDATA is not decoded at all.
    const Case cases[] {
        { "another root tag still reads", R"(<somethingElse type="int" value="7"/>)", 7 },
        { "property without name, with an empty name or without value is skipped",
          R"(<r type="object">
               <property><value type="int" value="1"/></property>
               <property name=""><value type="int" value="2"/></property>
               <property name="novalue"/>
               <property name="kept"><value type="int" value="3"/></property>
               <other name="x"><value type="int" value="4"/></other>
             </r>)",
          makeObject ({ { "kept", 3 } }) },
        { "a later property of the same name wins",
          R"(<r type="object"><property name="a"><value type="int" value="1"/></property><property name="a"><value type="int" value="2"/></property></r>)",
          makeObject ({ { "a", 2 } }) },
        { "array children that are not items are ignored",
          R"(<r type="array"><item type="int" value="1"/><thing type="int" value="2"/><ITEM type="int" value="3"/></r>)",
          juce::Array<juce::var> { 1, 3 } },
        { "array without children is empty", R"(<r type="array"/>)", juce::Array<juce::var>() },
        { "capitalised type reads as void", R"(<r type="Int" value="5"/>)", juce::var() },
        { "type in capitals reads as void", R"(<r type="STRING">x</r>)", juce::var() },
        { "unknown type reads as void", R"(<r type="float" value="1"/>)", juce::var() },
        { "missing type reads as void", R"(<r value="1"/>)", juce::var() },
        { "bool in capitals reads true", R"(<r type="bool" value="TRUE"/>)", true },
        { "bool digit one reads false", R"(<r type="bool" value="1"/>)", false },
        { "bool without value reads false", R"(<r type="bool"/>)", false },
        { "int without value reads zero", R"(<r type="int"/>)", 0 },
        { "int that is not a number reads zero", R"(<r type="int" value="abc"/>)", 0 },
        { "int64 reads its text", R"(<r type="int64" value="-9000000000"/>)", (juce::int64) -9000000000LL },
        { "double reads its text", R"(<r type="double" value="0.50000000000000000"/>)", 0.5 },
        { "double without value reads zero", R"(<r type="double"/>)", 0.0 },
        { "string reads all text inside", R"(<r type="string">a<b>c</b>d</r>)", "acd" },
        { "string line ends read as line feeds", "<r type=\"string\">one\r\ntwo\rthree</r>", "one\ntwo\nthree" },
        { "void", R"(<r type="void"/>)", juce::var() },
        { "character references in text read as their characters; comments and CDATA as they stand",
          R"(<r type="string">&quot;a&apos; &gt; &lt;b&gt; &amp;amp;&#65;<!-- &quot; --><![CDATA[&quot;>]]></r>)",
          "\"a' > <b> &amp;A&quot;>" },
        { "character references and '>' in attribute values",
          R"(<r type="object"><property name='a&quot;b>c&gt;"&apos;'><value type="string">x</value></property></r>)",
          makeObject ({ { "a\"b>c>\"'", "x" } }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        const auto value = parseText (c.xml, folder.root);
        // The kind is compared as well, so an int 0 where void is expected fails, although both
        // may look empty. The JSON text is there to make a failure readable.
        EXPECT_TRUE (sameValueAndKind (value, c.expected)) << juce::JSON::toString (value, true);
    }
}

TEST (PresetFileFormat, malformedAndHostileFilesReadAsVoidWithoutHarm)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);

    const auto good = folder.root.getChildFile ("good.zorv");
    writePreset (good, "Good");
    // Taken from a preset that was really written, so that cutting it in half gives what an
    // interrupted write could leave.
    const auto goodText = good.loadFileAsString();

    // Opens and closes the same number of tags, so the text is well formed at any depth. A depth
    // of 2 gives an array holding one empty array. When a deep text is refused, the depth is
    // therefore the reason.
    auto deeplyNested = [] (int depth)
    {
        return juce::String::repeatedString ("<item type=\"array\">", depth) + juce::String::repeatedString ("</item>", depth);
    };

    juce::MemoryBlock junk (4 * 1024 * 1024);
    // The fixed seed gives the same junk in each run, so a failure can be repeated.
    juce::Random random (1234);
    random.fillBitsRandomly (junk.getData(), junk.getSize());

    juce::String entityBomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE bomb [\n<!ENTITY a \"aaaaaaaaaa\">\n";
    // Each entity from b to j refers ten times to the one before it. With a being 10 characters, b
    // expands to 100 and j, nine levels up, to ten thousand million. The file itself stays tiny,
    // so a limit on file size alone would not stop it.
    for (char level = 'b'; level <= 'j'; ++level)
        entityBomb << "<!ENTITY " << juce::String::charToString (level) << " \""
                   << juce::String::repeatedString ("&" + juce::String::charToString (level - 1) + ";", 10) << "\">\n";
    entityBomb << "]>\n<r type=\"string\">&j;</r>";

    struct Case
    {
        const char* label;
        juce::String text;
    };

    // The deep cases would exhaust the stack of a parser that recurses for each level. In the
    // quoted one, the attribute value contains the characters that end an empty tag; counting
    // those without regard to quotes would take each element for closed, while in truth all 200000
    // stay open. The last two entities contain themselves, so expanding them has no natural end.
    const Case cases[] {
        { "empty file", "" },
        { "malformed XML", "<plainPresetManager type=\"object\"><property name=\"a\"><value type=\"int\"" },
        { "truncated preset", goodText.substring (0, goodText.length() / 2) },
        { "plain text", "this is not a preset" },
        { "nesting far deeper than the parser survives", deeplyNested (200000) },
        { "nesting hidden behind quoted tag ends", juce::String::repeatedString ("<a x=\"/>\">", 200000) },
        { "entity expansion bomb", entityBomb },
        { "self-referencing entity", "<!DOCTYPE r [<!ENTITY e \"&e;\">]><r type=\"string\">&e;</r>" },
        { "entity that expands to markup holding itself", "<!DOCTYPE r [<!ENTITY e \"<item type='array'>&e;</item>\">]><r type=\"array\">&e;</r>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.label);
        EXPECT_TRUE (parseText (c.text, folder.root).isVoid());
    }

    const auto junkFile = folder.root.getChildFile ("junk.zorv");
    // Written as data, because random bytes are not valid text and would not survive the way
    // through a string.
    junkFile.replaceWithData (junk.getData(), junk.getSize());
    EXPECT_TRUE (ppm::parseFormattedVarFile (junkFile).isVoid());

    const auto hugeFile = folder.root.getChildFile ("huge.zorv");
    hugeFile.create();
    // Grows the file to 256 MiB without writing any content from the test; the added part reads as
    // zero bytes.
    std::filesystem::resize_file (hugeFile.getFullPathName().toStdString(), 256u * 1024u * 1024u);
    EXPECT_TRUE (ppm::parseFormattedVarFile (hugeFile).isVoid());

    // A path where nothing exists and a path that is a folder must give void too, so callers can
    // treat both like an unreadable file.
    EXPECT_TRUE (ppm::parseFormattedVarFile (folder.root.getChildFile ("missing.zorv")).isVoid());
    EXPECT_TRUE (ppm::parseFormattedVarFile (folder.root).isVoid());

    // Legitimate nesting well inside the limit still reads.
    EXPECT_TRUE (parseText (deeplyNested (100), folder.root).isArray());
}

TEST (PresetFileFormat, jsonFormatRoundTripsAndDoesNotReadTypedXml)
{
    TemporaryFolder folder;
    const auto xmlFile = folder.root.getChildFile ("typed.zorv");
    const auto document = makeObject ({ { "name", "Deep Sub" }, { "format_version", 1 }, { "gain", -3.5 }, { "on", true } });

    {
        // Lives just for this block, so the XML format is no longer selected when the JSON one
        // takes over below.
        ScopedPresetsFormat format (1);
        ASSERT_TRUE (ppm::writeFormattedVarFile (xmlFile, document));
    }

    ScopedPresetsFormat format (0);
    const auto jsonFile = folder.root.getChildFile ("plain.json");
    ASSERT_TRUE (ppm::writeFormattedVarFile (jsonFile, document));

    // The object is written on one line, with a blank after the colon and the properties in their
    // given order.
    EXPECT_TRUE (jsonFile.loadFileAsString().startsWith ("{\"name\": \"Deep Sub\""));
    // The strict comparison holds here because the document has just a string, an int, a double
    // and a bool, which JSON can tell apart.
    EXPECT_TRUE (sameValueAndKind (ppm::parseFormattedVarFile (jsonFile), document));
    // The reader goes by the selected format and does not detect the other one from the content,
    // so files written in one format are unreadable under the other.
    EXPECT_TRUE (ppm::parseFormattedVarFile (xmlFile).isVoid());
    EXPECT_TRUE (parseText (juce::String::repeatedString ("[", 200000), folder.root).isVoid());
    // Each repeat opens an array and then holds a string made of a closing bracket. A depth count
    // that ignored quotes would see the brackets balance and stay near zero, while the real
    // nesting reaches 200000.
    EXPECT_TRUE (parseText (juce::String::repeatedString ("[\"]\",", 200000), folder.root).isVoid());
}

TEST (PresetFileFormat, writingNeverLeavesAHalfWrittenFile)
{
    TemporaryFolder folder;
    ScopedPresetsFormat format (1);

    // The parent is a plain file, so nothing can be created inside it.
    const auto blocker = folder.root.getChildFile ("blocker");
    blocker.replaceWithText ("not a folder");
    EXPECT_FALSE (ppm::writeFormattedVarFile (blocker.getChildFile ("preset.zorv"), makeObject ({ { "a", 1 } })));
    // A failed write must report false and also leave what was there untouched.
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");

    // Replacing keeps no temporary files behind.
    const auto target = folder.root.getChildFile ("preset.zorv");
    ASSERT_TRUE (ppm::writeFormattedVarFile (target, makeObject ({ { "a", 1 } })));
    // The first write creates the file and the second replaces it, so both ways are covered by the
    // count below.
    ASSERT_TRUE (ppm::writeFormattedVarFile (target, makeObject ({ { "a", 2 } })));
    EXPECT_EQ ((int) ppm::parseFormattedVarFile (target)["a"], 2);
    // The two files are blocker and preset.zorv. The pattern matches any name, so a leftover
    // temporary file would raise the count to three.
    EXPECT_EQ (folder.root.getNumberOfChildFiles (juce::File::findFiles, "*"), 2);
}

TEST (PresetFileFormat, colourTagsReadAndWriteTheirTexts)
{
    using ppm::PresetColourTag;

    // Reading trims blanks and ignores case, so "  Red " is red. Empty and unknown texts become
    // grey instead of failing.
    const std::pair<const char*, PresetColourTag> readCases[] {
        { "yellow", PresetColourTag::yellow }, { "orange", PresetColourTag::orange }, { "red", PresetColourTag::red },
        { "  Red ", PresetColourTag::red },   { "GREY", PresetColourTag::grey },     { "", PresetColourTag::grey },
        { "blue", PresetColourTag::grey },    { "grey", PresetColourTag::grey },
    };
    for (const auto& [text, tag] : readCases)
        EXPECT_EQ (ppm::colourTagFromString (text), tag) << text;

    // Uses numbers to pin the enum values 0 to 3 to their texts, so reordering the enumerators
    // fails here. Values outside that range, such as 7 and -1, are written as grey.
    const std::pair<int, const char*> writeCases[] { { 0, "grey" }, { 1, "yellow" }, { 2, "orange" }, { 3, "red" }, { 7, "grey" }, { -1, "grey" } };
    for (const auto& [value, text] : writeCases)
        EXPECT_EQ (ppm::toString (static_cast<PresetColourTag> (value)), text) << value;
}

TEST (PresetFileFormat, propertyHelpersNeverFailAndKeepWhatIsThere)
{
    const auto object = makeObject ({ { "name", "Bass" }, { "empty", "" }, { "number", 3 }, { "nothing", juce::var() } });

    EXPECT_EQ (ppm::readStringProperty (object, "name", "fallback"), "Bass");
    // A property that exists but is empty keeps its empty text. The fallback is for a missing or
    // void property, or for a var that is no object at all; a number is converted, so 3 gives "3".
    EXPECT_EQ (ppm::readStringProperty (object, "empty", "fallback"), "");
    EXPECT_EQ (ppm::readStringProperty (object, "number", "fallback"), "3");
    EXPECT_EQ (ppm::readStringProperty (object, "nothing", "fallback"), "fallback");
    EXPECT_EQ (ppm::readStringProperty (object, "missing", "fallback"), "fallback");
    EXPECT_EQ (ppm::readStringProperty (juce::var ("text"), "name", "fallback"), "fallback");
    EXPECT_EQ (ppm::readStringProperty (juce::var(), "name", "fallback"), "fallback");

    juce::var notAnObject (5);
    // The int is replaced by a new object inside the same var. The returned pointer belongs to
    // that var, so it must not be deleted and lasts no longer than the object is held.
    auto* created = ppm::ensureObject (notAnObject);
    ASSERT_NE (created, nullptr);
    EXPECT_EQ (notAnObject.getDynamicObject(), created);

    juce::var parent = makeObject ({ { "keep", 1 }, { "child", "a string" } });
    // The string under "child" gives way to an object, while the sibling "keep" stays as it was.
    auto* child = ppm::ensureChildObject (parent, "child");
    child->setProperty ("x", 1);
    // A second call must return the existing object. Creating a fresh one would drop the property
    // x set just before.
    EXPECT_EQ (ppm::ensureChildObject (parent, "child"), child);
    EXPECT_EQ ((int) parent["keep"], 1);
    EXPECT_EQ ((int) parent["child"]["x"], 1);
}

TEST (PresetFileFormat, sanitisedNamesAreSafeFileNames)
{
    // Blanks at both ends are trimmed first, and a name with nothing left becomes "Untitled".
    // Forbidden characters are replaced one for one, so the seven between a and h become seven
    // underscores. Blanks inside a name, dots and letters outside ASCII stay.
    const std::pair<const char*, const char*> cases[] {
        { "   ", "Untitled" },
        { "", "Untitled" },
        { "Deep/Sub:Bass", "Deep_Sub_Bass" },
        { "  My Preset  ", "My Preset" },
        { "a\\b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h" },
        { "..", ".." },
        { "v1.2 Caf\xc3\xa9", "v1.2 Caf\xc3\xa9" },
    };

    // The accented case holds UTF-8 bytes, so both sides are decoded explicitly; the plain String
    // constructor expects ASCII.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ (ppm::sanitiseFileName (juce::String::fromUTF8 (name)), juce::String::fromUTF8 (expected)) << name;
}
