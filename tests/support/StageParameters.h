#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

/** The plug-in's parameter tree (ids, ranges and defaults as the host sees them) on a carrier
    processor, for driving one engine stage: the main tree, or the hidden one when the ids are
    there. The ids a test names must exist in the tree; values are
    written straight into the raw atomics the stages cache, as a host edit would leave them. */
class StageParameters
{
public:
    StageParameters (std::initializer_list<const char*> ids);
    ~StageParameters();

    juce::AudioProcessorValueTreeState& tree() noexcept { return *state; }

    /** Sets a plain value (choice index, 0/1 for switches), clamped to the parameter's range.
        Allocation-free, so tests may change values inside an allocation-counting scope. */
    void set (const char* id, float plainValue);
    float get (const char* id) const;

    /** The parameters of the saturation stage and its modules. */
    static std::initializer_list<const char*> saturationIds();

private:
    struct Entry
    {
        const char* id;
        std::atomic<float>* value;
        float minimum, maximum;
    };

    const Entry& entry (const char* id) const;

    std::unique_ptr<juce::AudioProcessor> carrier;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
    std::vector<Entry> entries;
};
