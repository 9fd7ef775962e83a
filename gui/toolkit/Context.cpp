/*
 * Gathers references to the processor's records, and the look-and-feel, into the Context handed to
 * views.
 */
#include "gui/toolkit/Context.h"

#include "processor/PluginProcessor.h"

namespace vandrelith
{
Context makeContext (AudioPluginAudioProcessor& processor, LookAndFeel& lookAndFeel)
{
    // Order must match Context's fields: swapping neighbours of one type, such as inputLevel and
    // outputLevel, still compiles.
    return { processor.parameters,
             processor.hiddenParameters,
             lookAndFeel,
             processor.undoManager,
             processor.uiState,
             processor.audioData,
             processor.getOutputSpectrum(),
             processor.getSubSpectrum(),
             processor.inputLevel,
             processor.outputLevel,
             processor.getBandLevels(),
             processor.autoGain };
}
} // namespace vandrelith
