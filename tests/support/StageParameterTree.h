#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>

/** The plug-in's own parameter tree (main or hidden, whichever holds the ids given) for testing
    one engine stage, so the stage reads the real ids, ranges and defaults. The constructor throws
    when a listed id is missing; set() writes a plain value straight into the raw value the stage
    reads, so a test controls it exactly. */
class StageParameterTree
{
public:
    explicit StageParameterTree (std::initializer_list<const char*> idsTheStageReads);
    ~StageParameterTree();

    juce::AudioProcessorValueTreeState& tree() noexcept { return *state; }
    void set (const char* id, float plainValue);
    float get (const char* id) const;

private:
    std::unique_ptr<juce::AudioProcessor> carrier;
    std::unique_ptr<juce::AudioProcessorValueTreeState> state;
};
