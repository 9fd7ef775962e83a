#pragma once

#include "PresetTestSupport.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace preset_test
{
/** A library rooted in a temporary folder with the INIT preset, the stock pack "Factory" and the
    user packs "User" and "Deep Cuts". restart() builds a new manager on the same folders. Given a
    folder elsewhere, the presets folder is a link to it, as a user may keep the packs on another disk. */
struct PackLibrary
{
    explicit PackLibrary (const juce::File& presetsElsewhere = {})
        : options (pluginOptions (folder.root))
    {
        if (presetsElsewhere != juce::File())
        {
            presetsElsewhere.createDirectory();
            options.presetsFolder.getParentDirectory().createDirectory();
            presetsElsewhere.createSymbolicLink (options.presetsFolder, false);
        }
        writePreset (options.settingsFolder.getChildFile ("INIT.zorv"), "INIT", "Vandrelith", "vandrelith-init-reset-to-default");
        writePreset (packFolder ("Factory").getChildFile ("Growl.zorv"), "Growl");
        writePreset (packFolder ("User").getChildFile ("Kick.zorv"), "Kick");
        writePreset (packFolder ("Deep Cuts").getChildFile ("Alpha.zorv"), "Alpha");
        writePreset (packFolder ("Deep Cuts").getChildFile ("Beta.zorv"), "Beta");
        restart();
    }

    ~PackLibrary()
    {
        if (manager != nullptr)
            manager->removeListener (&listener);
    }

    void restart()
    {
        if (manager != nullptr)
            manager->removeListener (&listener);

        manager = std::make_unique<ppm::PresetManager> (options, [] { return makeObject ({ { "valueTreeXml", "<Vandrelith/>" } }); },
                                                        [] (const juce::var&) { return true; });
        manager->initialise();
        manager->addListener (&listener);
        listener.reset();
    }

    juce::File packFolder (const juce::String& name) const { return options.presetsFolder.getChildFile (name); }
    juce::File thumbnails() const { return options.settingsFolder.getChildFile ("thumbnails"); }
    juce::File generic() const { return options.settingsFolder.getChildFile ("generic"); }
    juce::File scratch() const { return options.settingsFolder.getChildFile ("tmp_op"); }

    const ppm::PackInfo* findPack (const juce::String& name) const
    {
        for (const auto& info : manager->getPacks())
            if (info.name == name)
                return &info;
        return nullptr;
    }

    const ppm::PackInfo& pack (const juce::String& name) const
    {
        if (const auto* info = findPack (name))
            return *info;
        throw std::runtime_error ("no pack " + name.toStdString());
    }

    const ppm::PresetInfo& preset (const juce::String& name) const
    {
        for (const auto& info : manager->getPacks())
            for (const auto& listed : info.presets)
                if (listed.name == name)
                    return listed;
        throw std::runtime_error ("no preset " + name.toStdString());
    }

    juce::StringArray packNames() const
    {
        juce::StringArray names;
        for (const auto& info : manager->getPacks())
            names.add (info.name);
        return names;
    }

    /** The metadata file as it is on disk. */
    juce::var metadataOnDisk() const { return ppm::parseFormattedVarFile (options.metadataFile); }

    juce::var packEntryOnDisk (const juce::File& packFolderToFind) const
    {
        return metadataOnDisk()["packs"][juce::Identifier (ppm::PresetManager::getMetadataKey (packFolderToFind))];
    }

    TemporaryFolder folder;
    ScopedPresetsFormat format { 1 };
    ppm::PresetManager::Options options;
    RecordingListener listener;
    std::unique_ptr<ppm::PresetManager> manager;
};

/** Writes a small file whose bytes name it, so copies can be told apart. */
inline void writeBytes (const juce::File& file, const juce::String& content)
{
    file.getParentDirectory().createDirectory();
    file.replaceWithText (content);
}

/** The bytes of a file as a string (comparable even when empty). */
inline std::string fileBytes (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    if (data.getSize() == 0)
        return {};
    return std::string (static_cast<const char*> (data.getData()), data.getSize());
}

/** Every file below root (paths relative to it) with its content, links included as links. */
inline std::map<juce::String, std::string> snapshot (const juce::File& root, const juce::File& excluded = {})
{
    std::map<juce::String, std::string> files;
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, "*", juce::File::findFilesAndDirectories,
                                                            juce::File::FollowSymlinks::no))
    {
        const auto file = entry.getFile();
        if (excluded != juce::File() && (file == excluded || file.isAChildOf (excluded)))
            continue;

        std::string content;
        if (file.isSymbolicLink())
            content = "link";
        else if (file.existsAsFile())
            content = fileBytes (file);
        files.insert_or_assign (file.getRelativePathFrom (root), std::move (content));
    }
    return files;
}
} // namespace preset_test
