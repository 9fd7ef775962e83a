#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace plain_preset_manager::gui::presets
{
/** What a file dialog of the browser asks for. */
struct FileDialogRequest
{
    juce::String title;
    juce::File startLocation;
    juce::String patterns;
    int flags = 0; // juce::FileBrowserComponent flags
};

/** One running file dialog of the browser. The system's dialog by default; tests install a
    factory of their own and answer the dialogs themselves. Deleting a dialog closes it unanswered. */
class BrowserFileDialog
{
public:
    /** Given the chosen files; none when the dialog was cancelled. */
    using Completion = std::function<void (const juce::Array<juce::File>& chosen)>;
    using Factory = std::function<std::unique_ptr<BrowserFileDialog>()>;

    virtual ~BrowserFileDialog() = default;
    virtual void launch (const FileDialogRequest& request, Completion completion) = 0;

    /** A new dialog from the current factory. */
    static std::unique_ptr<BrowserFileDialog> create();

    /** Installs a factory and returns the one it replaces; an empty one restores the system's dialogs.
        Message thread only. */
    static Factory replaceFactory (Factory factory);
};
} // namespace plain_preset_manager::gui::presets
