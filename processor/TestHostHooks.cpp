#include "processor/TestHostHooks.h"

#include "gui/toolkit/LinkOpener.h"
#include "presets/Utf8Text.h"
#include "presets/browser/BrowserFileDialog.h"

#include <cstring>

#include <memory>

namespace
{
namespace browser = plain_preset_manager::gui::presets;

/** A dialog the test host answers once the message loop next runs, as a person answers a moment after
    it shows; a dialog the browser deletes before that stays unanswered, as the system's does. */
class HostAnsweredDialog : public browser::BrowserFileDialog
{
public:
    explicit HostAnsweredDialog (const VandrelithTestHostHooks& hooksToUse) : hooks (hooksToUse) {}
    ~HostAnsweredDialog() override { *open = false; }

    void launch (const browser::FileDialogRequest& request, Completion completion) override
    {
        juce::MessageManager::callAsync ([hooks = hooks, stillOpen = open, request, done = std::move (completion)]
        {
            if (! *stillOpen)
                return;

            const auto saving = (request.flags & juce::FileBrowserComponent::saveMode) != 0;
            const auto* answer = hooks.chooseFile (hooks.context, request.title.toRawUTF8(), request.patterns.toRawUTF8(), saving ? 1 : 0);
            // The test host's answer is bytes like any file name: text only when it is UTF-8.
            const auto path = answer != nullptr ? plain_preset_manager::presets::Utf8Text::toString (answer, std::strlen (answer)).value_or (juce::String())
                                                : juce::String();

            juce::Array<juce::File> chosen;
            if (juce::File::isAbsolutePath (path))
                chosen.add (juce::File (path));
            if (done != nullptr)
                done (chosen);
        });
    }

private:
    const VandrelithTestHostHooks hooks;
    const std::shared_ptr<bool> open = std::make_shared<bool> (true);
};
} // namespace

void vandrelithInstallTestHostHooks (const VandrelithTestHostHooks* hooks)
{
    const auto installed = hooks != nullptr ? *hooks : VandrelithTestHostHooks {};

    browser::BrowserFileDialog::replaceFactory (installed.chooseFile == nullptr
                                                    ? browser::BrowserFileDialog::Factory()
                                                    : [installed] { return std::make_unique<HostAnsweredDialog> (installed); });

    vandrelith::LinkOpener::replace (installed.openLink == nullptr
                                         ? vandrelith::LinkOpener::Function()
                                         : [installed] (const juce::URL& url) { installed.openLink (installed.context, url.toString (true).toRawUTF8()); });
}
