#include "VstHost.h"

#include <atomic>
#include <cstring>
#include <dlfcn.h>
#include <stdexcept>

namespace
{
std::atomic<int> ioChanged { 0 };
// The plug-in may change its delay on its own thread; a host reads it when told, on that thread.
// Only while a test watches: the wrapper also writes the delay on the host's thread (resume), and
// a test arms the watch after that, so the two writers never meet the reader unordered.
std::atomic<bool> watchingDelay { false };
std::atomic<int> delayAtIoChanged { -1 };
double hostSampleRate = 44100.0;
int hostBlockSize = 512;

using EntryPoint = AEffect* (*) (intptr_t (VSTCALLBACK*) (AEffect*, int, int, intptr_t, void*, float));
} // namespace

intptr_t VSTCALLBACK VstHost::hostCallback (AEffect* effect, int opcode, int index, intptr_t value, void* ptr, float)
{
    switch (opcode)
    {
        case audioMasterVersion:        return 2400;
        case audioMasterGetSampleRate:  return (intptr_t) hostSampleRate;
        case audioMasterGetBlockSize:   return hostBlockSize;
        case audioMasterIOChanged:
            if (effect != nullptr && watchingDelay.load())
                delayAtIoChanged = effect->initialDelay;
            ++ioChanged;
            return 1;
        case audioMasterCanDo:
            return ptr != nullptr && std::strcmp (static_cast<const char*> (ptr), "sizeWindow") == 0 ? 1 : 0;
        case audioMasterSizeWindow:
        {
            // Editor calls arrive on the thread that drives the editor, which owns the handler.
            auto* host = effect != nullptr ? reinterpret_cast<VstHost*> (effect->resvd1) : nullptr;
            return host != nullptr && host->sizeWindowHandler && host->sizeWindowHandler (index, (int) value) ? 1 : 0;
        }
        case audioMasterBeginEdit:
        case audioMasterEndEdit:
            if (auto* host = effect != nullptr ? reinterpret_cast<VstHost*> (effect->resvd1) : nullptr; host != nullptr && host->gestureHandler)
            {
                // A copy: the handler may delete the host that holds it.
                const auto handler = host->gestureHandler;
                handler (opcode, index);
            }
            return 0;
        case audioMasterGetVendorString:
            std::strcpy (static_cast<char*> (ptr), "Test Host");
            return 1;
        case audioMasterGetProductString:
            std::strcpy (static_cast<char*> (ptr), "Vandrelith test host");
            return 1;
        default:                        return 0;
    }
}

VstHost::VstHost (const std::string& pluginPath, Library whenDoneWithIt) : whenDone (whenDoneWithIt)
{
    library = ::dlopen (pluginPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        throw std::runtime_error (std::string ("cannot load plug-in: ") + ::dlerror());

    auto entry = reinterpret_cast<EntryPoint> (::dlsym (library, "VSTPluginMain"));
    if (entry == nullptr)
        throw std::runtime_error ("plug-in has no VSTPluginMain");

    effect = entry (reinterpret_cast<intptr_t (VSTCALLBACK*) (AEffect*, int, int, intptr_t, void*, float)> (&hostCallback));
    if (effect == nullptr || effect->magic != kEffectMagic)
        throw std::runtime_error ("VSTPluginMain gave no effect");

    effect->resvd1 = reinterpret_cast<intptr_t> (this); // the field a host may use for itself

    dispatch (effOpen);
}

VstHost::~VstHost()
{
    if (effect != nullptr)
    {
        dispatch (effMainsChanged, 0, 0);
        // The plug-in may call back while it closes, or later when the host deletes it from inside one
        // of its calls: it finds no host then.
        effect->resvd1 = 0;
        dispatch (effClose);
    }
    // Unless asked, the library stays loaded till the process ends, as in hosts that cache plug-in
    // libraries: the tests then load it once.
    if (whenDone == Library::unloadWhenDone)
        ::dlclose (library);
}

intptr_t VstHost::dispatch (int opcode, int index, intptr_t value, void* ptr, float opt)
{
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string VstHost::dispatchString (int opcode, int index)
{
    char text[256] = {};
    dispatch (opcode, index, 0, text);
    return text;
}

bool VstHost::canDo (const char* what)
{
    return dispatch (effCanDo, 0, 0, const_cast<char*> (what)) > 0;
}

void VstHost::start (double sampleRate, int blockSize)
{
    hostSampleRate = sampleRate;
    hostBlockSize = blockSize;
    dispatch (effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (effSetBlockSize, 0, blockSize);
    dispatch (effMainsChanged, 0, 1);
}

void VstHost::stop() { dispatch (effMainsChanged, 0, 0); }

void VstHost::process (std::vector<std::vector<float>>& channels)
{
    std::vector<float*> pointers;
    for (auto& channel : channels)
        pointers.push_back (channel.data());

    const auto samples = channels.empty() ? 0 : (int) channels.front().size();
    effect->processReplacing (effect, pointers.data(), pointers.data(), samples);
}

void VstHost::sendMidi (const std::vector<std::vector<unsigned char>>& messages, const std::vector<int>& offsets)
{
    std::vector<VstMidiEvent> events (messages.size());
    const auto bytes = sizeof (VstEvents) + messages.size() * sizeof (VstEvent*);
    std::vector<unsigned char> storage (bytes, 0);
    auto* list = reinterpret_cast<VstEvents*> (storage.data());
    list->numEvents = (int) messages.size();

    for (size_t i = 0; i < messages.size(); ++i)
    {
        auto& event = events[i];
        std::memset (&event, 0, sizeof (event));
        event.type = kVstMidiType;
        event.byteSize = sizeof (VstMidiEvent);
        event.deltaFrames = offsets[i];
        for (size_t b = 0; b < messages[i].size() && b < 4; ++b)
            event.midiData[b] = messages[i][b];
        list->events[i] = reinterpret_cast<VstEvent*> (&event);
    }

    dispatch (effProcessEvents, 0, 0, list);
}

std::vector<char> VstHost::getChunk()
{
    void* data = nullptr;
    const auto size = dispatch (effGetChunk, 0, 0, &data);
    if (data == nullptr || size <= 0)
        return {};
    const auto* bytes = static_cast<const char*> (data);
    return { bytes, bytes + size };
}

void VstHost::setChunk (const void* data, size_t size)
{
    dispatch (effSetChunk, 0, (intptr_t) size, const_cast<void*> (data));
}

int VstHost::ioChangedCount() { return ioChanged.load(); }
int VstHost::latencyAtLastIoChange() { return delayAtIoChanged.load(); }
void VstHost::setSizeWindowHandler (std::function<bool (int, int)> handler) { sizeWindowHandler = std::move (handler); }
void VstHost::setGestureHandler (std::function<void (int, int)> handler) { gestureHandler = std::move (handler); }

void VstHost::watchLatency (bool shouldWatch)
{
    delayAtIoChanged = -1;
    watchingDelay = shouldWatch;
}
