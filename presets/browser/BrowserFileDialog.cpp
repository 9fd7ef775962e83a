/*
 * Hands out file dialogs from a replaceable factory: create() calls the installed one or, when it
 * is empty, makes a dialog around juce::FileChooser. The caller owns the dialog and has to keep it
 * until the completion has run, since the chooser lives and dies with it.
 */
#include "presets/browser/BrowserFileDialog.h"

namespace plain_preset_manager::gui::presets
{
namespace
{
/** The system's dialog (on Linux: zenity or kdialog when present, else the framework's own). */
class NativeFileDialog : public BrowserFileDialog
{
public:
    void launch (const FileDialogRequest& request, Completion completion) override
    {
        chooser = std::make_unique<juce::FileChooser> (request.title, request.startLocation, request.patterns, true, false);
        chooser->launchAsync (request.flags, [done = std::move (completion)] (const juce::FileChooser& finished)
        {
            if (done != nullptr)
                done (finished.getResults());
        });
    }

private:
    // launchAsync returns at once, so the chooser has to outlive launch(); a second launch
    // replaces it.
    std::unique_ptr<juce::FileChooser> chooser;
};

BrowserFileDialog::Factory& currentFactory()
{
    static BrowserFileDialog::Factory factory;
    return factory;
}
} // namespace

std::unique_ptr<BrowserFileDialog> BrowserFileDialog::create()
{
    if (const auto& factory = currentFactory())
        return factory();
    return std::make_unique<NativeFileDialog>();
}

BrowserFileDialog::Factory BrowserFileDialog::replaceFactory (Factory factory)
{
    return std::exchange (currentFactory(), std::move (factory));
}
} // namespace plain_preset_manager::gui::presets
