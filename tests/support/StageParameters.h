#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

/** A small parameter tree with just the parameters one engine stage reads, built with the
    plug-in's ids, ranges and defaults. Values are written straight into the raw atomics the
    stages cache, as a host edit would leave them. */
class StageParameters
{
public:
    StageParameters (std::initializer_list<const char*> ids);
    ~StageParameters();

    juce::AudioProcessorValueTreeState& tree() noexcept { return *state; }

    /** Sets a plain value (choice index, 0/1 for switches), clamped to the parameter's range. */
    void set (const char* id, float plainValue);
    float get (const char* id) const;

    /** The parameters of the saturation stage and its modules. */
    static std::initializer_list<const char*> saturationIds();

    struct Definition;

private:
    std::atomic<float>& rawValue (const char* id) const;

    struct Carrier;
    std::unique_ptr<Carrier> carrier;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
    std::vector<std::pair<const Definition*, std::atomic<float>*>> rawValues;
};
