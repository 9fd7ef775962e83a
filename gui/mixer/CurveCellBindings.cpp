/*
 * Connects the raw parameter atomics of each curve cell to the plain fields its painting reads,
 * using the cell's own poller, then hands over the tooltip records and the slider gradient. The
 * watches must be registered before bindRecords, which ends by scanning them.
 */
#include "gui/mixer/CurveCellBindings.h"

#include "gui/mixer/CompressionCell.h"
#include "gui/mixer/SaturationCell.h"
#include "processor/PluginParameters.h"

namespace vandrelith
{
namespace
{
    void bindRecords (CurvePagerCell& cell, const ParameterStruct& choice, const ParameterStruct& amount)
    {
        cell.choiceInfo = &choice;
        cell.amountInfo = &amount;
        // A null or empty description sets no tooltip.
        if (amount.description != nullptr && juce::String (amount.description).isNotEmpty())
            cell.setChildTooltip (cell.slider, amount.description);
        cell.applySliderGradient();
        cell.poller.scan(); // the first paint already shows the current values
    }
}

void bindSaturationCell (SaturationCell& cell, Context&)
{
    using namespace PluginParameters::Saturation;
    auto& poller = cell.poller;
    poller.watch (cell.modelRaw, &cell.model);
    poller.watch (cell.mixRaw, &cell.mix);
    poller.watch (cell.driveRaw, &cell.drive);
    poller.watch (cell.biasRaw, &cell.bias);
    poller.watch (cell.oddRaw, &cell.odd);
    poller.watch (cell.evenRaw, &cell.even);
    bindRecords (cell, MODEL, MIX);
}

void bindCompressionCell (CompressionCell& cell, Context&)
{
    using namespace PluginParameters::Compression;
    auto& poller = cell.poller;
    poller.watch (cell.thresholdRaw, &cell.threshold);
    poller.watch (cell.ratioRaw, &cell.ratio);
    poller.watch (cell.styleRaw, &cell.style);
    // The curve area and pager show the style's tooltip, the slider the threshold's.
    bindRecords (cell, STYLE, THRESHOLD);
}
} // namespace vandrelith
