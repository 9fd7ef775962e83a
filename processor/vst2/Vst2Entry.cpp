// The plug-in's VST2 entry: the framework's, whose dispatcher it wraps so that the host's idle calls
// (effEditIdle) are bounded and bring every editor's pictures. The framework runs every message due
// in an idle call, and keeps running while more come: when a round of the editors' timers, repaints
// and updates costs more than their period, one idle call never ends. Ours does the call's work in
// its one order (HostIdleCall): what waits stays queued for the next idle call.
// Around it, EditorClosing ends the editors safely however the host ends them.
//
// The framework's entry is compiled under another name (see CMakeLists.txt); both exported names,
// VSTPluginMain and the older main, lead here. They are all that the library exports (see
// Exports.map beside this file): a test host reaches its hooks through the dispatcher too.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <pluginterfaces/vst2.x/aeffectx.h>

#include "gui/shell/HostIdleCall.h"
#include "gui/toolkit/EmbeddedTypefaces.h"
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

    vandrelith::HostIdleCall::run();
}

intptr_t dispatch (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    if (opcode == effEditIdle)
    {
        runIdleCall();
        return 0;
    }
    if (opcode == effClose)
        vandrelith::EmbeddedTypefaces::waitForBackgroundLoad(); // the last instance shuts the framework down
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

    // The typefaces every editor of the process needs, and the framework's index of the system's
    // fonts, loaded now on a thread of their own rather than in the host's first editor call.
    vandrelith::EmbeddedTypefaces::loadInBackground();
    return effect;
}
