#pragma once

class AudioPluginAudioProcessor;
class SpectrumProcessor;

namespace juce
{
class AudioProcessorValueTreeState;
class UndoManager;
}

namespace vandrelith
{
struct AudioDataBridge;
class AutoGainMatcher;
class BandLevelAnalyser;
class LevelSource;
class LookAndFeel;
class UIState;

/** What every view of the editor is built on: references to the processor's parameter trees,
    undo manager, UI state and analysis records, and to the editor's look-and-feel. Everything it
    refers to outlives every view. Built only by makeContext. */
struct Context
{
    juce::AudioProcessorValueTreeState& parameters;       // host parameters
    juce::AudioProcessorValueTreeState& hiddenParameters; // "HPARAMS"
    LookAndFeel& lookAndFeel;
    juce::UndoManager& undoManager;
    UIState& uiState;
    AudioDataBridge& audioData;
    SpectrumProcessor& outputSpectrum; // the final output
    SpectrumProcessor& subSpectrum;    // the generated sub layer
    LevelSource& inputLevel;
    LevelSource& outputLevel;
    BandLevelAnalyser& bandLevels;
    AutoGainMatcher& autoGain;
};

/** The one place that knows where each of the context's records lives in the processor. */
Context makeContext (AudioPluginAudioProcessor& processor, LookAndFeel& lookAndFeel);
} // namespace vandrelith
