#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

/** A minimal VST2 host for end-to-end tests: loads the built plug-in with dlopen, creates one
    instance through VSTPluginMain and drives it through the dispatcher and processReplacing, the
    way a host does. It shares no code with the plug-in. */
class VstHost
{
public:
    /** What the host does with the plug-in's library once done with its instance: keep it loaded
        till the process ends, as hosts that cache libraries do, or unload it (dlclose). */
    enum class Library
    {
        keepLoaded,
        unloadWhenDone
    };

    explicit VstHost (const std::string& pluginPath, Library whenDone = Library::keepLoaded);
    ~VstHost();

    VstHost (const VstHost&) = delete;
    VstHost& operator= (const VstHost&) = delete;

    bool loaded() const noexcept { return effect != nullptr; }
    AEffect& plugin() noexcept { return *effect; }

    intptr_t dispatch (int opcode, int index = 0, intptr_t value = 0, void* ptr = nullptr, float opt = 0.0f);
    std::string dispatchString (int opcode, int index = 0);
    bool canDo (const char* what);

    /** Sets rate and block size and turns the plug-in on (resume), as hosts do before processing. */
    void start (double sampleRate, int blockSize);
    void stop();

    /** Runs processReplacing over planar channels of equal length, in place. */
    void process (std::vector<std::vector<float>>& channels);
    void sendMidi (const std::vector<std::vector<unsigned char>>& messages, const std::vector<int>& offsets);

    std::vector<char> getChunk();
    void setChunk (const void* data, size_t size);

    int numParameters() { return effect->numParams; }
    float getParameter (int index) { return effect->getParameter (effect, index); }
    void setParameter (int index, float value) { effect->setParameter (effect, index, value); }
    int latency() const noexcept { return effect->initialDelay; }

    /** Number of times the plug-in told the host its latency or I/O changed. */
    static int ioChangedCount();
    /** The initial delay as read inside the latest audioMasterIOChanged call while watching
        (-1 before any). Arm the watch on the thread that resumed the plug-in, after resuming. */
    static int latencyAtLastIoChange();
    static void watchLatency (bool shouldWatch);

    /** Answers the plug-in's requests to resize its editor window (audioMasterSizeWindow, width and
        height in pixels; true when the host did resize). Without a handler the host refuses. */
    void setSizeWindowHandler (std::function<bool (int width, int height)> handler);
    /** Hears the plug-in's gestures on the editor's thread (audioMasterBeginEdit and audioMasterEndEdit,
        with the parameter's index) before the host answers them; the handler may delete this host. */
    void setGestureHandler (std::function<void (int opcode, int index)> handler);

private:
    static intptr_t VSTCALLBACK hostCallback (AEffect*, int opcode, int index, intptr_t value, void* ptr, float opt);

    void* library = nullptr;
    const Library whenDone;
    AEffect* effect = nullptr;
    std::function<bool (int, int)> sizeWindowHandler;
    std::function<void (int, int)> gestureHandler;
};
