// A minimal VST2 effect for headless Ardour sessions: it passes its two channels through and reports
// a latency (LATENCY, in samples, default 2211); ACTIVATION_MS makes each turn-on take that long, as a
// heavy plug-in's does on a busy machine. It shares no code with the plug-in and names itself as the
// plug-in does, so that the same session script loads it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace
{
struct Effect
{
    int32_t magic;
    intptr_t (*dispatcher) (Effect*, int, int, intptr_t, void*, float);
    void (*process) (Effect*, float**, float**, int);
    void (*setParameter) (Effect*, int, float);
    float (*getParameter) (Effect*, int);
    int32_t numPrograms, numParams, numInputs, numOutputs;
    intptr_t flags, reserved1, reserved2;
    int32_t initialDelay;
    char unused[8];
    float ioRatio;
    void* object;
    void* user;
    int32_t uniqueID, version;
    void (*processReplacing) (Effect*, float**, float**, int);
    void* processDoubleReplacing;
};

constexpr int numParameters = 80; // the session script reads parameters up to index 79
float parameters[numParameters];

int envOr (const char* name, int fallback)
{
    const char* text = std::getenv (name);
    return text != nullptr ? std::atoi (text) : fallback;
}

void copyText (void* destination, const char* text, size_t size)
{
    std::snprintf (static_cast<char*> (destination), size, "%s", text);
}

intptr_t dispatch (Effect* effect, int opcode, int index, intptr_t value, void* ptr, float)
{
    switch (opcode)
    {
        case 1: delete effect; return 0; // close
        case 6: copyText (ptr, "", 8); return 0; // parameter label
        case 7: std::snprintf (static_cast<char*> (ptr), 8, "%.2f", (double) parameters[index]); return 0;
        case 8: std::snprintf (static_cast<char*> (ptr), 8, "P%d", index); return 0; // parameter name
        case 12: // turned on (value 1) or off
            if (value == 1 && envOr ("ACTIVATION_MS", 0) > 0)
                usleep ((useconds_t) envOr ("ACTIVATION_MS", 0) * 1000u);
            return 0;
        case 35: return 1; // an effect
        case 45: copyText (ptr, "Vandrelith", 32); return 1;
        case 47: copyText (ptr, "ZORV Audio", 64); return 1;
        case 48: copyText (ptr, "Vandrelith", 64); return 1;
        case 58: return 2400;
        default: return 0;
    }
}

void processReplacing (Effect*, float** inputs, float** outputs, int samples)
{
    for (int channel = 0; channel < 2; ++channel)
        std::memmove (outputs[channel], inputs[channel], sizeof (float) * (size_t) samples);
}

void setParameter (Effect*, int index, float value)
{
    if (index >= 0 && index < numParameters)
        parameters[index] = value;
}

float getParameter (Effect*, int index) { return index >= 0 && index < numParameters ? parameters[index] : 0.0f; }
} // namespace

extern "C" __attribute__ ((visibility ("default"))) Effect* VSTPluginMain (intptr_t (*) (Effect*, int, int, intptr_t, void*, float))
{
    auto* effect = new Effect {};
    effect->magic = 0x56737450; // 'VstP'
    effect->dispatcher = dispatch;
    effect->process = effect->processReplacing = processReplacing;
    effect->setParameter = setParameter;
    effect->getParameter = getParameter;
    effect->numParams = numParameters;
    effect->numInputs = effect->numOutputs = 2;
    effect->flags = 1 << 4; // processes in place
    effect->initialDelay = envOr ("LATENCY", 2211);
    effect->uniqueID = 0x4b723477;
    effect->version = 1;
    return effect;
}
