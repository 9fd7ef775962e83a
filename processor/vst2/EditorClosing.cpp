#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include "processor/vst2/EditorClosing.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace vandrelith::EditorClosing
{
namespace
{
/** What is known of one instance's editor, and what waits for the outermost call of a thread. */
struct Instance
{
    AEffect* effect = nullptr;
    bool editorMayExist = false; // since the framework answered an effEditGetRect or effEditOpen
    // The framework's component that holds the editor in the host's window.
    juce::Component::SafePointer<juce::Component> hostSide;

    // Written under the lock: any thread may look for what waits for it.
    std::thread::id deferredOn;
    bool closeDeferred = false, deleteDeferred = false, openDeferred = false;
    void* openIn = nullptr;
    // Taken out of the host's window; deleted when its close is done. Its rectangle answers the host
    // meanwhile.
    juce::AudioProcessorEditor* detachedEditor = nullptr;
    ERect rectWhileClosing {};
    unsigned long destroyedWindow = 0; // the native window of the framework's component, already gone

    bool hasDeferred() const noexcept { return closeDeferred || deleteDeferred || openDeferred; }
};

// Every thread the host calls from; the records never go to the audio thread.
std::mutex instancesLock;
std::vector<std::unique_ptr<Instance>> instances;

// How many calls that run editor code this thread is inside, and whether a close waits for the
// outermost to return. The initial-exec model keeps them in the thread's static block, so that no
// thread allocates them on its first call (a host may change programs on its audio thread).
__attribute__ ((tls_model ("initial-exec"))) thread_local int handlingDepth = 0;
__attribute__ ((tls_model ("initial-exec"))) thread_local bool workDeferred = false;

Instance& recordOf (AEffect* effect)
{
    const std::lock_guard lock (instancesLock);
    for (auto& instance : instances)
        if (instance->effect == effect)
            return *instance;
    instances.push_back (std::make_unique<Instance>());
    instances.back()->effect = effect;
    return *instances.back();
}

void forget (AEffect* effect)
{
    const std::lock_guard lock (instancesLock);
    std::erase_if (instances, [effect] (const auto& instance) { return instance->effect == effect; });
}

/** What waits for this thread's outermost call: taken out of its instance's record. */
struct DeferredWork
{
    Instance* instance = nullptr;
    bool close = false, open = false, remove = false;
    void* openIn = nullptr;
};

DeferredWork takeDeferredWork()
{
    const auto thisThread = std::this_thread::get_id();
    const std::lock_guard lock (instancesLock);
    for (auto& instance : instances)
        if (instance->hasDeferred() && instance->deferredOn == thisThread)
        {
            DeferredWork work { instance.get(), instance->closeDeferred, instance->openDeferred, instance->deleteDeferred, instance->openIn };
            instance->closeDeferred = instance->openDeferred = instance->deleteDeferred = false;
            return work;
        }
    return {};
}

void defer (Instance& instance, bool close, bool open, bool remove, void* openIn = nullptr)
{
    {
        const std::lock_guard lock (instancesLock);
        instance.deferredOn = std::this_thread::get_id();
        instance.closeDeferred = close;
        instance.openDeferred = open;
        instance.deleteDeferred = remove;
        instance.openIn = openIn;
    }
    workDeferred = true;
}

bool runsEditorCode (int opcode, int index, intptr_t value) noexcept
{
    switch (opcode)
    {
        case effEditIdle:
        case effEditOpen:
        case effEditClose:
        case effEditGetRect:
        case effClose:
            return true;
        case effSetChunk:   // a state or program reaches the editor's listeners, which may tell the host
        case effSetProgram: // of a parameter they set
            return true;
        case effVendorSpecific: // the host's content scale, which resizes the editor
            return index == (int32_t) juce::ByteOrder::bigEndianInt ("PreS") && value == (int32_t) juce::ByteOrder::bigEndianInt ("AeCs");
        default:
            return false;
    }
}

/** While an editor is open, the thread that calls is the one that runs the framework's messages,
    and the framework's own message thread waits (as in the framework's editor calls). */
struct CallingThreadRunsMessages
{
    CallingThreadRunsMessages() { juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread(); }

    juce::SharedResourcePointer<juce::HostDrivenEventLoop> hostDrivenLoop;
};

struct Handling
{
    Handling() noexcept { ++handlingDepth; }
    ~Handling() { --handlingDepth; }
    Handling (const Handling&) = delete;
    Handling& operator= (const Handling&) = delete;
};

/** The framework's component that the editor just opened in: the one on the desktop that holds an
    editor and belongs to no other instance. */
juce::Component* findHostSide (const Instance& opened)
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* component = desktop.getComponent (i);
        if (component == nullptr || dynamic_cast<juce::AudioProcessorEditor*> (component->getChildComponent (0)) == nullptr)
            continue;

        const std::lock_guard lock (instancesLock);
        const auto taken = std::any_of (instances.begin(), instances.end(), [&] (const auto& instance)
                                        { return instance.get() != &opened && instance->hostSide.getComponent() == component; });
        if (! taken)
            return component;
    }
    return nullptr;
}

/** Destroys the native window of the framework's component at once (it goes from the host's window,
    and the display has done it when this returns), while the component and its peer live on: the
    peer may be in the middle of a call of its own (a resize, a key) that goes on using it. Nothing of
    the peer's asks anything of the window after: the component takes no pointer and shows nothing,
    what it still had to draw is drawn first, and a paint of it would wait for one that never ends. */
unsigned long destroyNativeWindow (juce::Component& hostSide)
{
    hostSide.setInterceptsMouseClicks (false, false);
    hostSide.setVisible (false);

    auto* peer = hostSide.getPeer();
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || windowSystem == nullptr)
        return 0;

    const auto window = (::Window) peer->getNativeHandle();
    peer->performAnyPendingRepaintsNow();
    windowSystem->destroyWindow (window);
    windowSystem->addPendingPaintForWindow (window);
    return window;
}

/** The framework counts paints on their way by window handle, which a new window may get again: a
    destroyed one's count goes back to nothing. */
void forgetPaintsOf (unsigned long window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    if (window == 0 || windowSystem == nullptr)
        return;
    while (windowSystem->getNumPaintsPendingForWindow (window) > 0)
        windowSystem->removePendingPaintForWindow (window);
    while (windowSystem->getNumPaintsPendingForWindow (window) < 0)
        windowSystem->addPendingPaintForWindow (window);
}

/** What the host needs gone before its close call returns: the editor's window out of its window,
    and no call from the editor to it any more. The editor itself lives on till its close is done. */
void detach (AEffectDispatcherProc next, Instance& instance)
{
    if (instance.detachedEditor != nullptr || instance.closeDeferred || ! instance.editorMayExist)
        return;

    ERect* rect = nullptr;
    next (instance.effect, effEditGetRect, 0, 0, &rect, 0.0f);
    instance.rectWhileClosing = rect != nullptr ? *rect : ERect {};

    auto* hostSide = instance.hostSide.getComponent();
    if (hostSide == nullptr)
        return; // never opened in a window of the host's

    // Without its editor, the framework's component asks the host for no new size.
    if (auto* editor = dynamic_cast<juce::AudioProcessorEditor*> (hostSide->getChildComponent (0)))
    {
        hostSide->removeChildComponent (editor);
        instance.detachedEditor = editor;
    }
    instance.destroyedWindow = destroyNativeWindow (*hostSide);
}

void deleteDetachedEditor (Instance& instance)
{
    if (auto* editor = std::exchange (instance.detachedEditor, nullptr))
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
}

intptr_t closeEditor (AEffectDispatcherProc next, Instance& instance)
{
    const CallingThreadRunsMessages messagesHere;
    deleteDetachedEditor (instance);
    instance.editorMayExist = false;
    instance.hostSide = nullptr;
    const auto answer = next (instance.effect, effEditClose, 0, 0, nullptr, 0.0f);
    forgetPaintsOf (std::exchange (instance.destroyedWindow, 0ul));
    return answer;
}

intptr_t openEditor (AEffectDispatcherProc next, Instance& instance, int index, intptr_t value, void* hostWindow, float opt)
{
    const CallingThreadRunsMessages messagesHere;
    const auto opened = next (instance.effect, effEditOpen, index, value, hostWindow, opt);
    instance.editorMayExist = instance.editorMayExist || opened != 0;
    instance.hostSide = opened != 0 ? findHostSide (instance) : nullptr;
    return opened;
}

intptr_t deleteInstance (AEffectDispatcherProc next, AEffect* effect, int index, intptr_t value, void* ptr, float opt)
{
    auto& instance = recordOf (effect);
    if (! instance.editorMayExist && instance.detachedEditor == nullptr)
    {
        const auto answer = next (effect, effClose, index, value, ptr, opt);
        forget (effect);
        return answer;
    }

    // The last instance shuts the framework down as it goes: only once its loop has let the
    // framework's message thread run again.
    const juce::ScopedJuceInitialiser_GUI frameworkKept;
    intptr_t answer = 0;
    {
        const CallingThreadRunsMessages messagesHere;
        closeEditor (next, instance);
        answer = next (effect, effClose, index, value, ptr, opt);
    }
    forget (effect);
    return answer;
}

/** A close or an opening that comes while this thread runs editor code waits for the outermost call
    to return; nothing is answered here for any other call. */
std::optional<intptr_t> takeNestedCall (AEffectDispatcherProc next, Instance& instance, int opcode, void* ptr)
{
    const auto closing = instance.closeDeferred || instance.detachedEditor != nullptr;
    switch (opcode)
    {
        case effEditClose:
            if (! instance.editorMayExist && ! closing)
                return std::nullopt;
            detach (next, instance);
            defer (instance, true, false, instance.deleteDeferred);
            return 0;

        case effEditOpen:
            if (instance.deleteDeferred)
                return 0;
            if (! instance.editorMayExist && ! closing)
                return std::nullopt; // nothing of the instance's runs that the opening would delete
            detach (next, instance);
            defer (instance, true, true, false, ptr);
            return 1;

        case effEditGetRect:
            if (! closing || ptr == nullptr)
                return std::nullopt;
            *static_cast<ERect**> (ptr) = &instance.rectWhileClosing;
            return (intptr_t) &instance.rectWhileClosing;

        case effClose:
            detach (next, instance);
            defer (instance, false, false, true);
            return 1;

        default:
            return std::nullopt;
    }
}

void completeDeferred (AEffectDispatcherProc next)
{
    // What a completion defers in turn comes round in the same loop.
    for (auto work = takeDeferredWork(); work.instance != nullptr; work = takeDeferredWork())
    {
        const Handling handling;
        if (work.remove)
            deleteInstance (next, work.instance->effect, 0, 0, nullptr, 0.0f);
        else if (work.close)
            closeEditor (next, *work.instance);
        if (work.open)
            openEditor (next, *work.instance, 0, 0, work.openIn, 0.0f);
    }
    workDeferred = false;
}
} // namespace

intptr_t dispatch (AEffectDispatcherProc next, AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float opt)
{
    if (! runsEditorCode (opcode, index, value))
        return next (effect, opcode, index, value, ptr, opt);

    const auto worksOnTheEditor = opcode == effEditOpen || opcode == effEditClose || opcode == effEditGetRect || opcode == effClose;
    auto* instance = worksOnTheEditor ? &recordOf (effect) : nullptr;
    if (instance != nullptr && handlingDepth > 0)
        if (const auto answer = takeNestedCall (next, *instance, opcode, ptr))
            return *answer;

    intptr_t answer = 0;
    {
        const Handling handling;
        switch (opcode)
        {
            case effClose:
                answer = deleteInstance (next, effect, index, value, ptr, opt);
                break;
            case effEditClose:
                answer = closeEditor (next, *instance);
                break;
            case effEditOpen:
                answer = openEditor (next, *instance, index, value, ptr, opt);
                break;
            case effEditGetRect:
            {
                const CallingThreadRunsMessages messagesHere;
                answer = next (effect, opcode, index, value, ptr, opt);
                instance->editorMayExist = instance->editorMayExist || answer != 0;
                break;
            }
            default:
                answer = next (effect, opcode, index, value, ptr, opt);
                break;
        }
    }

    if (handlingDepth == 0 && workDeferred)
        completeDeferred (next);
    return answer;
}
} // namespace vandrelith::EditorClosing
