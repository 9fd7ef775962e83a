/*
 * Moves the UI properties marked as global defaults between the UI-state tree and an XML file. The
 * constructor makes sure there is a file, loads it and then listens to the tree, where a change of
 * one of two request properties triggers a save or a reload. Both directions walk
 * UIState::allProperties(), so a property joins in through its globalDefault mark alone.
 */
#include "processor/GlobalSettings.h"

#include "presets/AtomicFileWrite.h"
#include "presets/RegularFile.h"
#include "presets/XmlStructureGuard.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
// The file holds a dozen short attributes on one element; anything this large or deep was not
// written by us.
constexpr juce::int64 maximumFileBytes = 1024 * 1024;
constexpr int maximumNestingDepth = 8;
} // namespace

GlobalSettings::GlobalSettings (juce::File settingsFile, juce::ValueTree uiStateTree)
    : file (std::move (settingsFile)), uiState (std::move (uiStateTree))
{
    if (! file.existsAsFile())
        saveDefaults();

    loadDefaults();
    // Joins after the first load, so that the properties set there do not come back as requests.
    uiState.addListener (this);
}

GlobalSettings::~GlobalSettings()
{
    uiState.removeListener (this);
}

plain_preset_manager::presets::FileFailure GlobalSettings::saveDefaults() const
{
    using plain_preset_manager::presets::AtomicFileWrite;
    using plain_preset_manager::presets::FileFailure;

    juce::ValueTree settings (TREE_TYPE);

    for (const auto* property : UIState::allProperties())
        if (property->globalDefault && uiState.hasProperty (property->key))
            settings.setProperty (property->key, uiState[property->key], nullptr);

    // On a first start the folder may not exist yet.
    file.getParentDirectory().createDirectory();

    const auto xml = settings.createXml();
    if (xml == nullptr)
        return FileFailure::other;

    AtomicFileWrite write (file);
    xml->writeTo (write.getStream(), juce::XmlElement::TextFormat());
    write.commit();
    // Asked after commit(), so that the answer covers that step too.
    return write.getFailure();
}

void GlobalSettings::loadDefaults()
{
    using namespace plain_preset_manager::presets;

    const auto text = RegularFile::readText (file, maximumFileBytes);
    // Checked before parsing, so that a text nested too deep never reaches the parser.
    if (! text || ! hasSafeXmlStructure ({ text->toRawUTF8(), text->getNumBytesAsUTF8() }, maximumNestingDepth))
        return;

    const auto xml = juce::parseXML (*text);
    if (xml == nullptr)
        return;

    // Whatever the root is called, the attributes are what counts.
    const auto settings = juce::ValueTree::fromXml (*xml);
    if (! settings.isValid())
        return;

    // Properties the file lacks keep their current value. Attributes come back from XML as text,
    // so a number such as 800 enters the tree as "800".
    for (const auto* property : UIState::allProperties())
        if (property->globalDefault && settings.hasProperty (property->key))
            uiState.setProperty (property->key, settings[property->key], nullptr);
}

void GlobalSettings::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property)
{
    // A tree's listener also hears of changes in its child trees; those are no requests.
    if (tree != uiState)
        return;

    // The new value does not matter, but it must differ from the old one, since a ValueTree
    // reports no change when the same value is set again.
    if (property == UIState::SAVE_DEFAULT.key)
        saveDefaults();
    else if (property == UIState::RESET_TO_DEFAULT.key)
        loadDefaults();
}
} // namespace vandrelith
