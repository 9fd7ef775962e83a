// The plug-in's VST2 entry: the framework's, whose dispatcher it wraps so that the host's idle calls
// (effEditIdle) are bounded. The framework runs every message due in an idle call, and keeps running
// while more come: when a round of the editors' timers, repaints and updates costs more than their
// period, one idle call never ends. Ours reports each idle call to the editors' budget, whose work
// then waits for the next call once it has run its share, and stops taking messages itself once the
// budget is spent: what waits stays queued for the next idle call. Around it, EditorClosing ends the
// editors safely however the host ends them.
//
// The framework's entry is compiled under another name (see CMakeLists.txt); both exported names,
// VSTPluginMain and the older main, lead here. They are all that the library exports (see
// Exports.map beside this file): a test host reaches its hooks through the dispatcher too.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include "gui/shell/NativeWindow.h"
#include "gui/toolkit/IdleCallBudget.h"
#include "processor/vst2/EditorClosing.h"
#include "processor/TestHostHooks.h"

#include <atomic>

extern "C" AEffect* vandrelithFrameworkVSTPluginMain (audioMasterCallback);

namespace
{
// The framework's dispatcher, the same function for every instance: written before the first
// instance is handed to its host, read on any thread the host calls from.
std::atomic<AEffectDispatcherProc> frameworkDispatcher { nullptr };

void runIdleCall()
{
    // As the framework does it: while an editor is open the host's thread runs the messages, and
    // without one the framework's message thread waits meanwhile.
    juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostDrivenLoop;
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    auto& budget = vandrelith::IdleCallBudget::shared();
    const vandrelith::IdleCallBudget::IdleCall call (budget);

    // The framework handles every window event waiting in one go: a drag's pointer moves that came
    // since the last call reach the views as one, the last. Read from the display already, they
    // are handed to the framework's event handler here, which would not see them otherwise.
    if (vandrelith::NativeWindow::compressPointerMotion())
        if (auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating())
            if (auto* display = windowSystem->getDisplay())
                juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (juce::X11Symbols::getInstance()->xConnectionNumber (display));

    while (! budget.isSpent() && juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

intptr_t dispatch (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    if (opcode == effEditIdle)
    {
        runIdleCall();
        return 0;
    }
    if (opcode == effVendorSpecific && index == vandrelithTestHostHooksIndex && value == vandrelithTestHostHooksValue)
    {
        vandrelithInstallTestHostHooks (static_cast<const VandrelithTestHostHooks*> (ptr));
        return 1;
    }
    return frameworkDispatcher.load (std::memory_order_acquire) (effect, opcode, index, value, ptr, opt);
}

intptr_t dispatchEndingEditorsSafely (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return vandrelith::EditorClosing::dispatch (dispatch, effect, opcode, index, value, ptr, opt);
}
} // namespace

extern "C" __attribute__ ((visibility ("default"))) AEffect* VSTPluginMain (audioMasterCallback audioMaster)
{
    auto* effect = vandrelithFrameworkVSTPluginMain (audioMaster);
    if (effect == nullptr)
        return nullptr;

    frameworkDispatcher.store (effect->dispatcher, std::memory_order_release);
    effect->dispatcher = dispatchEndingEditorsSafely;
    return effect;
}
