#include "gui/toolkit/Context.h"

#include "processor/PluginProcessor.h"

namespace vandrelith
{
Context makeContext (AudioPluginAudioProcessor& processor, LookAndFeel& lookAndFeel)
{
    return { processor.parameters,
             processor.hiddenParameters,
             lookAndFeel,
             processor.undoManager,
             processor.uiState,
             processor.audioData,
             processor.engine.getOutputSpectrum(),
             processor.engine.getSubSpectrum(),
             processor.inputLevel,
             processor.outputLevel,
             processor.engine.getBandLevels(),
             processor.autoGain };
}
} // namespace vandrelith
