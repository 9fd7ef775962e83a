// The browser's file dialogs (pack images, archive export and import), the import's questions and
// reports, and the colour tags of presets with the colour filter.
#include "presets/DisplayName.h"
#include "presets/PackArchive.h"
#include "presets/PackPictureReader.h"
#include "presets/PresetFileFormat.h"
#include "presets/browser/PresetBrowserImpl.h"

namespace plain_preset_manager::gui::presets
{
using Impl = PresetBrowserComponent::Impl;
using plain_preset_manager::presets::ArchiveProblem;
using plain_preset_manager::presets::quotedDisplayName;

namespace
{
constexpr const char* importTitle = "Import preset pack";

/** Why an archive was not unpacked, in the user's words. */
juce::String describeRefusal (const juce::File& archive, ArchiveProblem problem, const juce::String& packName)
{
    const auto name = quotedDisplayName (archive.getFileName());
    const auto pack = quotedDisplayName (packName);
    switch (problem)
    {
        case ArchiveProblem::unreadable: return name + " is not a preset pack archive, or it is damaged.";
        case ArchiveProblem::pathOutsideFolder: return "The archive " + name + " was refused: it would write files outside its pack.";
        case ArchiveProblem::symbolicLink: return "The archive " + name + " was refused: it holds a link to a file elsewhere.";
        case ArchiveProblem::tooLarge: return "The archive " + name + " was refused: it is too large to be a preset pack.";
        case ArchiveProblem::writeFailed:
            return packName.isEmpty() ? "Could not unpack the archive " + name + ": its files could not be written."
                                      : "Could not install the pack " + pack + " from " + name + ": its files could not be written.";
        case ArchiveProblem::invalidName: return "The archive " + name + " was refused: a file in it has a name that cannot be read.";
        case ArchiveProblem::notFound: return "Could not import " + name + ": the file is missing.";
        case ArchiveProblem::notAPackArchive: return name + " is not a preset pack archive.";
        case ArchiveProblem::noPresets: return "The archive " + name + " holds no presets.";
        case ArchiveProblem::nestedTooDeep: return "The folder " + pack + " in " + name + " lies too deep to be a pack and was not installed.";
        case ArchiveProblem::reservedName: return "The pack " + pack + " in " + name + " has a name that is reserved and was not installed.";
        case ArchiveProblem::hiddenName: return "The pack " + pack + " in " + name + " has a hidden name and was not installed.";
        case ArchiveProblem::protectedPack: return "The pack " + pack + " in " + name + " would replace a pack that cannot be changed and was not installed.";
        case ArchiveProblem::unreadablePicture:
            return "The pack " + pack + " from " + name + " was installed without its picture, which is damaged, larger than "
                 + juce::String (plain_preset_manager::presets::PackPictureReader::largestSide) + " pixels on a side, or not a PNG or JPEG picture.";
        case ArchiveProblem::none: break;
    }
    return "Could not import the archive " + name + ".";
}

juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}
} // namespace

void Impl::startFileDialog (const FileDialogRequest& request, BrowserFileDialog::Completion completion)
{
    // One dialog at a time: a new one closes the one still open, whose answer is then ignored.
    activeFileChooser.reset();
    activeFileChooser = BrowserFileDialog::create();
    const auto serial = ++fileDialogSerial;

    activeFileChooser->launch (request, guarded ([serial, completion = std::move (completion)] (Impl& self, const juce::Array<juce::File>& chosen)
    {
        if (serial != self.fileDialogSerial)
            return;

        // The finished dialog goes once this call is over, never from inside its own callback.
        if (self.activeFileChooser != nullptr)
            juce::MessageManager::callAsync ([finished = std::shared_ptr<BrowserFileDialog> (std::move (self.activeFileChooser))] {});

        if (completion != nullptr)
            completion (chosen);
    }));
}

void Impl::clearScratchFolder()
{
    plain_preset_manager::presets::clearFolderContents (manager.getTemporaryOperationsFolder());
}

//==============================================================================
void Impl::choosePackImage (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    startFileDialog ({ "Choose pack image", {}, "*.png;*.jpg;*.jpeg",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles },
                     guarded ([folder = pack.folder] (Impl& self, const juce::Array<juce::File>& chosen)
                     {
                         const auto image = chosen.isEmpty() ? juce::File() : chosen.getFirst();
                         if (! image.existsAsFile() || ! folder.isDirectory())
                             return;

                         if (const auto* target = self.findPackByFolder (folder))
                             if (! self.manager.setPackThumbnail (*target, image))
                                 self.reportFailure ("Choose pack image",
                                                     "Could not use " + quotedDisplayName (image.getFileName())
                                                         + " as the pack image: a pack image is an undamaged PNG or JPEG picture of at most "
                                                         + juce::String (plain_preset_manager::presets::PackPictureReader::largestSide)
                                                         + " pixels on a side.");
                     }));
}

void Impl::exportPack (const PackInfo& pack)
{
    if (manager.isProtectedPack (pack))
    {
        showReadOnlyWarning (pack.name);
        return;
    }

    if (! pack.folder.isDirectory())
        return;

    const auto start = documentsFolder()
                           .getChildFile (plain_preset_manager::presets::sanitiseFileName (pack.name))
                           .withFileExtension (plain_preset_manager::presets::PackArchive::extension);

    startFileDialog ({ "Export preset pack", start, "*.zzorv",
                       juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles },
                     guarded ([folder = pack.folder] (Impl& self, const juce::Array<juce::File>& chosen)
                     {
                         if (chosen.isEmpty() || chosen.getFirst() == juce::File())
                         {
                             self.clearScratchFolder();
                             return;
                         }

                         if (const auto* target = self.findPackByFolder (folder))
                         {
                             const auto name = target->name;
                             if (! self.manager.exportPackToArchive (*target, chosen.getFirst()))
                                 self.reportFailure ("Export preset pack", "Could not export the preset pack " + quotedDisplayName (name) + ".");
                         }
                     }));
}

void Impl::importPacks()
{
    startFileDialog ({ "Import preset packs", documentsFolder(), "*.zzorv",
                       juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                           | juce::FileBrowserComponent::canSelectMultipleItems },
                     guarded ([] (Impl& self, const juce::Array<juce::File>& chosen)
                     {
                         if (chosen.isEmpty())
                             self.clearScratchFolder();
                         else
                             self.importArchives (chosen);
                     }));
}

void Impl::importArchives (const juce::Array<juce::File>& archives)
{
    // Questions and reports wait behind whatever dialog is open instead of replacing it.
    const juce::WeakReference<Impl> weak (this);
    const auto reported = std::make_shared<bool> (false);

    PresetManager::ImportCallbacks callbacks;
    callbacks.onRejected = [weak, reported] (const juce::String& packName)
    {
        *reported = true;
        juce::MessageManager::callAsync ([weak, name = packName.replace ("_unzipped", {})]
        {
            if (auto* self = weak.get())
                self->dialogPanel.queueInfo (importTitle,
                                             "The preset pack " + quotedDisplayName (name) + " you are trying to import does not belong to this plugin.",
                                             "continue");
        });
    };

    callbacks.askOverwrite = [weak] (const juce::String& packName, std::function<void (bool)> reply)
    {
        // Answered once at most; dropped unanswered (the browser went away) the library ends the import.
        auto holder = std::make_shared<std::function<void (bool)>> (std::move (reply));
        const auto answer = [holder] (bool replace)
        {
            if (auto pending = std::exchange (*holder, nullptr))
                pending (replace);
        };

        juce::MessageManager::callAsync ([weak, packName, answer]
        {
            if (auto* self = weak.get())
                self->dialogPanel.queueConfirm (importTitle,
                                                "You are importing the preset pack " + quotedDisplayName (packName)
                                                    + " which is already present on your system. Do you want to overwrite it?",
                                                "continue",
                                                [answer] { answer (true); },
                                                [answer] { answer (false); });
        });
    };

    callbacks.onArchiveRefused = [weak, reported] (const juce::File& archive, ArchiveProblem problem, const juce::String& packName)
    {
        *reported = true;
        juce::MessageManager::callAsync ([weak, message = describeRefusal (archive, problem, packName)]
        {
            if (auto* self = weak.get())
                self->dialogPanel.queueInfo (importTitle, message, "continue");
        });
    };

    if (manager.importPackArchives (archives, std::move (callbacks)))
        return;

    // Nothing to install. The library posts its reports before this check runs; when none came, say so.
    juce::MessageManager::callAsync ([weak, reported]
    {
        if (auto* self = weak.get(); self != nullptr && ! *reported)
            self->dialogPanel.queueInfo (importTitle, "Could not import: the chosen files hold no preset pack.", "continue");
    });
}

//==============================================================================
void Impl::updateColourButtons()
{
    allColoursButton.setToggleState (! filter.colour.has_value(), juce::dontSendNotification);
    for (auto* button : { &greyButton, &yellowButton, &orangeButton, &redButton })
        button->setToggleState (filter.colour.has_value() && filter.colour == button->getTag(), juce::dontSendNotification);

    colourFilterButton.setTag (filter.colour);
    colourFilterButton.setToggleState (filter.colour.has_value(), juce::dontSendNotification);
    colourFilterButton.repaint();
}

void Impl::showPresetColourPanel (const PresetInfo& preset, juce::Point<int> screenPoint)
{
    colourPanelPresetPath = preset.file.getFullPathName();

    const auto p = getLocalPoint (nullptr, screenPoint);
    presetColourPanel.setBounds (geometry::presetColourPanelBounds (p, getWidth(), getHeight()));

    const auto buttons = geometry::colourPanelButtons (presetColourPanel.getLocalBounds(), 4);
    for (size_t i = 0; i < buttons.size(); ++i)
    {
        auto* button = presetColourButtons()[i];
        button->setBounds (buttons[i]);
        button->setToggleState (button->getTag() == preset.colourTag, juce::dontSendNotification);
    }

    presetColourPanel.toFront (false);
    presetColourPanel.setVisible (true);
}

void Impl::setPresetColourTagForFile (const juce::File& file, PresetColourTag tag)
{
    if (file == juce::File())
        return;

    const PresetInfo* target = nullptr;
    for (const auto& pack : manager.getPacks())
        for (const auto& preset : pack.presets)
            if (target == nullptr && preset.file == file)
                target = &preset;

    hidePresetColourPanel();
    if (target != nullptr)
        manager.setPresetColourTag (*target, tag);
}

void Impl::hidePresetColourPanel()
{
    presetColourPanel.setVisible (false);
    colourPanelPresetPath.clear();
}
} // namespace plain_preset_manager::gui::presets
