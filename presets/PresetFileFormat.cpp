#include "presets/PresetFileFormat.h"

#include "presets/AtomicFileWrite.h"
#include "presets/XmlStructureGuard.h"
#include "presets/RegularFile.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace plain_preset_manager::presets
{
std::atomic<int> presetsFormat { 0 };

namespace
{
constexpr int typedXmlFormat = 1;

// Preset and metadata files are a few kilobytes; anything this large is not ours.
constexpr juce::int64 maximumFileBytes = 32 * 1024 * 1024;

// The framework's XML and JSON parsers recurse once per level and overflow the stack at depths
// that a file of a few hundred kilobytes reaches. Our files nest fewer than ten levels.
constexpr int maximumNestingDepth = 256;

bool usesTypedXml() noexcept
{
    return presetsFormat.load (std::memory_order_relaxed) == typedXmlFormat;
}

bool startsWithAt (std::string_view text, size_t position, std::string_view prefix) noexcept
{
    return text.substr (position, prefix.size()) == prefix;
}

bool isXmlWhitespace (char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Prepares typed XML for the framework's parser, or refuses it: the structure guard refuses what
// would hurt the parser (our writer never writes a declaration), and the content of an element that
// holds only whitespace becomes character references: the parser drops such content, and a string of
// blanks (a preset name, say) would read back empty.
std::optional<std::string> prepareTypedXml (std::string_view text)
{
    std::string prepared;
    prepared.reserve (text.size() + 64);
    size_t copiedUpTo = 0;

    const auto protectBlankContent = [&] (size_t contentStart)
    {
        auto contentEnd = contentStart;
        while (contentEnd < text.size() && isXmlWhitespace (text[contentEnd]))
            ++contentEnd;

        if (contentEnd == contentStart || ! startsWithAt (text, contentEnd, "</"))
            return;

        prepared.append (text.substr (copiedUpTo, contentStart - copiedUpTo));
        for (auto i = contentStart; i < contentEnd; ++i)
            prepared.append ("&#" + std::to_string ((int) text[i]) + ";");
        copiedUpTo = contentEnd;
    };

    if (! hasSafeXmlStructure (text, maximumNestingDepth, protectBlankContent))
        return std::nullopt;

    prepared.append (text.substr (copiedUpTo));
    return prepared;
}

// Counts brackets outside strings; both quote characters open a string, which can only make the
// estimate larger than the parser's real depth.
bool isSafeToParseAsJson (std::string_view text) noexcept
{
    int depth = 0;
    char quote = 0;

    for (size_t i = 0; i < text.size(); ++i)
    {
        const auto c = text[i];

        if (quote != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumNestingDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            --depth;
        }
    }

    return true;
}

// The framework's stream formatter writes into a 48-character buffer and cuts large numbers short;
// fixed notation of a double needs up to 309 integer digits.
juce::String formatDouble (double value)
{
    char buffer[400];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value, std::chars_format::fixed, 17);
    return juce::String (buffer, (size_t) (result.ptr - buffer));
}

// XML reads every line end as one line feed; the writer turns each "\n" into "\r\n". The framework's
// parser does this for ordinary text but not for the character references prepareTypedXml writes.
std::string normaliseLineEnds (std::string_view text)
{
    std::string result;
    result.reserve (text.size());

    for (size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '\r')
            result.push_back (text[i]);
        else if (i + 1 >= text.size() || text[i + 1] != '\n')
            result.push_back ('\n');
    }

    return result;
}

juce::String readFileText (const juce::File& file)
{
    return RegularFile::readText (file, maximumFileBytes).value_or (juce::String());
}

// Character data of a checked document with its "&quot;", "&apos;" and "&gt;" written as the
// characters they stand for, which character data may hold as they are. A stored state is an XML
// text inside a string, so a preset carries hundreds of them, and the framework's parser reads each
// reference far more slowly than a plain character; what it reads is the same either way. Tags,
// comments, CDATA sections and processing instructions are copied untouched.
std::string withPlainCharacterReferences (const std::string& document)
{
    std::string result;
    result.reserve (document.size());

    const auto copyThrough = [&] (size_t from, std::string_view end)
    {
        const auto found = document.find (end, from);
        const auto stop = found == std::string::npos ? document.size() : found + end.size();
        result.append (document, from, stop - from);
        return stop;
    };

    size_t i = 0;
    while (i < document.size())
    {
        const auto c = document[i];
        if (c == '<')
        {
            if (startsWithAt (document, i, "<!--"))
                i = copyThrough (i, "-->");
            else if (startsWithAt (document, i, "<![CDATA["))
                i = copyThrough (i, "]]>");
            else if (startsWithAt (document, i, "<?"))
                i = copyThrough (i, "?>");
            else
            {
                // A tag: its attribute values may hold '>'.
                char quote = 0;
                for (; i < document.size(); ++i)
                {
                    const auto t = document[i];
                    result.push_back (t);
                    if (quote != 0)
                        quote = t == quote ? 0 : quote;
                    else if (t == '"' || t == '\'')
                        quote = t;
                    else if (t == '>')
                        break;
                }
                ++i;
            }
        }
        else if (c == '&' && startsWithAt (document, i, "&quot;"))
        {
            result.push_back ('"');
            i += 6;
        }
        else if (c == '&' && startsWithAt (document, i, "&apos;"))
        {
            result.push_back ('\'');
            i += 6;
        }
        else if (c == '&' && startsWithAt (document, i, "&gt;"))
        {
            result.push_back ('>');
            i += 4;
        }
        else
        {
            result.push_back (c);
            ++i;
        }
    }

    return result;
}

juce::var parsePreparedTypedXml (const std::string& prepared)
{
    juce::XmlDocument document (juce::String::fromUTF8 (prepared.data(), (int) prepared.size()));
    // Keeps the protected whitespace-only content; whitespace between elements becomes text
    // children, which the decoder skips.
    document.setEmptyTextElementsIgnored (false);

    if (const auto root = document.getDocumentElement())
        return xmlElementToVar (*root);

    return {};
}
} // namespace

CheckedVarFileText readCheckedVarFileText (const juce::File& file)
{
    CheckedVarFileText checked;
    checked.typedXml = usesTypedXml();

    const auto text = readFileText (file);
    if (text.isEmpty())
        return checked;

    if (checked.typedXml)
    {
        if (auto prepared = prepareTypedXml (normaliseLineEnds (text.toStdString())))
        {
            checked.text = withPlainCharacterReferences (*prepared);
            checked.safe = true;
        }
    }
    else
    {
        checked.text = text.toStdString();
        checked.safe = isSafeToParseAsJson (checked.text);
    }

    return checked;
}

juce::var parseCheckedVarFileText (const CheckedVarFileText& checked)
{
    if (! checked.safe)
        return {};

    if (checked.typedXml)
        return parsePreparedTypedXml (checked.text);

    return juce::JSON::parse (juce::String::fromUTF8 (checked.text.data(), (int) checked.text.size()));
}

juce::var parseFormattedVarFile (const juce::File& file)
{
    return parseCheckedVarFileText (readCheckedVarFileText (file));
}

bool writeFormattedVarFile (const juce::File& file, const juce::var& value, FileFailure* failure)
{
    const auto text = usesTypedXml() ? varToXmlElement (value, "plainPresetManager")->toString (juce::XmlElement::TextFormat())
                                     : juce::JSON::toString (value, true, 15);

    const auto written = AtomicFileWrite::replaceWithText (file, text, "\r\n");
    if (failure != nullptr)
        *failure = written;
    return written == FileFailure::none;
}

std::unique_ptr<juce::XmlElement> varToXmlElement (const juce::var& value, const juce::String& tag)
{
    auto element = std::make_unique<juce::XmlElement> (tag);

    if (value.isVoid())
    {
        element->setAttribute ("type", "void");
    }
    else if (value.isBool())
    {
        element->setAttribute ("type", "bool");
        element->setAttribute ("value", static_cast<bool> (value) ? "true" : "false");
    }
    else if (value.isInt())
    {
        element->setAttribute ("type", "int");
        element->setAttribute ("value", juce::String (static_cast<int> (value)));
    }
    else if (value.isInt64())
    {
        element->setAttribute ("type", "int64");
        element->setAttribute ("value", juce::String (static_cast<juce::int64> (value)));
    }
    else if (value.isDouble())
    {
        element->setAttribute ("type", "double");
        element->setAttribute ("value", formatDouble (static_cast<double> (value)));
    }
    else if (value.isString())
    {
        element->setAttribute ("type", "string");
        if (value.toString().isNotEmpty())
            element->addTextElement (value.toString());
    }
    else if (const auto* array = value.getArray())
    {
        element->setAttribute ("type", "array");
        for (const auto& item : *array)
            element->addChildElement (varToXmlElement (item, "item").release());
    }
    else if (value.isObject())
    {
        element->setAttribute ("type", "object");

        if (auto* object = value.getDynamicObject())
        {
            for (const auto& property : object->getProperties())
            {
                auto* propertyElement = element->createNewChildElement ("property");
                propertyElement->setAttribute ("name", property.name.toString());
                propertyElement->addChildElement (varToXmlElement (property.value, "value").release());
            }
        }
    }
    else
    {
        element->setAttribute ("type", "string");
        if (value.toString().isNotEmpty())
            element->addTextElement (value.toString());
    }

    return element;
}

juce::var xmlElementToVar (const juce::XmlElement& element)
{
    const auto type = element.getStringAttribute ("type");

    if (type == "bool")
        return element.getStringAttribute ("value").equalsIgnoreCase ("true");

    if (type == "int")
        return element.getIntAttribute ("value", 0);

    if (type == "int64")
        return element.getStringAttribute ("value").getLargeIntValue();

    if (type == "double")
        return element.getStringAttribute ("value").getDoubleValue();

    if (type == "string")
        return element.getAllSubText();

    if (type == "array")
    {
        juce::Array<juce::var> items;
        for (const auto* child : element.getChildIterator())
            if (child->hasTagName ("item"))
                items.add (xmlElementToVar (*child));

        return items;
    }

    if (type == "object")
    {
        auto object = juce::DynamicObject::Ptr (new juce::DynamicObject());

        for (const auto* child : element.getChildIterator())
        {
            if (! child->hasTagName ("property"))
                continue;

            const auto name = child->getStringAttribute ("name");
            if (name.isEmpty())
                continue;

            if (const auto* valueElement = child->getChildByName ("value"))
                object->setProperty (name, xmlElementToVar (*valueElement));
        }

        return object.get();
    }

    return {};
}

juce::String readStringProperty (const juce::var& object, const juce::Identifier& name, const juce::String& fallback)
{
    if (const auto* dynamicObject = object.getDynamicObject())
    {
        const auto& value = dynamicObject->getProperty (name);
        if (! value.isVoid())
            return value.toString();
    }

    return fallback;
}

juce::DynamicObject* ensureObject (juce::var& value)
{
    if (auto* object = value.getDynamicObject())
        return object;

    auto* object = new juce::DynamicObject();
    value = object;
    return object;
}

juce::DynamicObject* ensureChildObject (juce::var& parent, const juce::Identifier& name)
{
    auto* parentObject = ensureObject (parent);

    if (auto* child = parentObject->getProperty (name).getDynamicObject())
        return child;

    auto* child = new juce::DynamicObject();
    parentObject->setProperty (name, child);
    return child;
}

juce::String sanitiseFileName (const juce::String& name)
{
    auto result = name.trim();

    if (result.isEmpty())
        result = "Untitled";

    return result.replaceCharacters ("\\/:*?\"<>|", "_________");
}
} // namespace plain_preset_manager::presets
