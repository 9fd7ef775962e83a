#pragma once

#include "presets/FileFailure.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>
#include <memory>

namespace plain_preset_manager::presets
{
/** Process-wide choice of the file encoding of presets and metadata: 1 is the typed XML, any
    other value JSON. Read at every file read and write; set once before a library is built. */
extern std::atomic<int> presetsFormat;

/** Reads a preset or metadata file in the current encoding; void when the file is missing,
    unreadable, malformed or unsafe to parse (oversized, nested absurdly deep, or carrying a DTD). */
juce::var parseFormattedVarFile (const juce::File& file);

/** A file read and checked as parseFormattedVarFile does, not yet parsed. Reading and checking touch
    nothing shared, so a scan may do it for many files at once; the parse builds the framework's
    pooled names and stays on one thread. */
struct CheckedVarFileText
{
    std::string text;
    bool typedXml = false;
    bool safe = false;
};

CheckedVarFileText readCheckedVarFileText (const juce::File& file);

/** The var of a checked text: parseFormattedVarFile (file) is parseCheckedVarFileText (readCheckedVarFileText (file)). */
juce::var parseCheckedVarFileText (const CheckedVarFileText& checked);

/** Replaces the file's content with the var in the current encoding (UTF-8, CRLF line ends), whole
    or not at all (AtomicFileWrite); on failure the old file stays and failure, when given, names why. */
bool writeFormattedVarFile (const juce::File& file, const juce::var& value, FileFailure* failure = nullptr);

/** Typed XML: the element carries the var's kind in "type" and its value in "value", its text or
    its children ("item" per array element, "property" with "name" and a "value" child per property). */
std::unique_ptr<juce::XmlElement> varToXmlElement (const juce::var& value, const juce::String& tag);
juce::var xmlElementToVar (const juce::XmlElement& element);

/** The text of the object's property, or the fallback when the var is no object or the property
    is void. An empty string is a value, not a miss. */
juce::String readStringProperty (const juce::var& object, const juce::Identifier& name, const juce::String& fallback);

/** Makes the var an object when it is none (replacing its value) and returns that object. */
juce::DynamicObject* ensureObject (juce::var& value);

/** Makes parent[name] an object when it is none and returns that object. */
juce::DynamicObject* ensureChildObject (juce::var& parent, const juce::Identifier& name);

/** The file or folder name for a user-visible name: trimmed, "Untitled" when empty, and the nine
    characters that no file system takes in a name turned into underscores. */
juce::String sanitiseFileName (const juce::String& name);
} // namespace plain_preset_manager::presets
