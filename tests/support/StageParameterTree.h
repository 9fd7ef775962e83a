#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>

/** A small parameter tree holding just the parameters one engine stage reads, with the ids, ranges
    and defaults of the plug-in's table. set() writes a plain value straight into the raw value the
    stage reads, so a test controls it exactly. */
class StageParameterTree
{
public:
    explicit StageParameterTree (std::initializer_list<const char*> ids);
    ~StageParameterTree();

    juce::AudioProcessorValueTreeState& tree() noexcept { return *state; }
    void set (const char* id, float plainValue);
    float get (const char* id) const;

private:
    std::unique_ptr<juce::AudioProcessor> carrier;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
};
