#include "gui/shell/AudioSettingsDialog.h"

#include <juce_audio_utils/juce_audio_utils.h>

#if JucePlugin_Build_Standalone
 #include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>
#endif

#include <utility>
#include <vector>

namespace vandrelith
{
namespace
{
// Message thread only.
std::vector<juce::Component::SafePointer<juce::Component>> openAudioSettingsWindows;
} // namespace

bool openStandaloneAudioSettings()
{
#if JucePlugin_Build_Standalone
    if (auto* holder = juce::StandalonePluginHolder::getInstance())
    {
        holder->showAudioSettingsDialog();
        // The framework makes the window it opens the modal one, before it returns.
        std::erase_if (openAudioSettingsWindows, [] (const auto& window) { return window == nullptr; });
        if (auto* window = juce::Component::getCurrentlyModalComponent())
            openAudioSettingsWindows.emplace_back (window);
        return true;
    }
#endif
    return false;
}

void closeStandaloneAudioSettings()
{
    // The modal manager lets a modal window be deleted by others: it forgets it then.
    for (auto& window : std::exchange (openAudioSettingsWindows, {}))
        delete window.getComponent();
}
} // namespace vandrelith
