/*
 * Connects an already built sub layer, resonance or root boost cell to its module's parameters.
 * Each public function passes its module's records to bindStepper, which sets up the stepper and
 * the frequency mode, then adds the raw values its own plot draws from and scans the poller once.
 * The cell must already hold the raw pointers of its plot.
 */
#include "gui/mixer/PlotCellBindings.h"

#include "gui/mixer/BellCurveCell.h"
#include "gui/mixer/ResonanceCell.h"
#include "gui/mixer/SubLayerCell.h"
#include "processor/PluginParameters.h"
#include "processor/UIState.h"

namespace vandrelith
{
namespace
{
    // Holds references only: the temporary passed to bindStepper may go away, but the records must
    // outlive the cell, which keeps pointers to them.
    struct StepperRecords
    {
        const ParameterStruct& offset;
        const ParameterStruct& frequency;
        const ParameterStruct& autoFrequency;
        const UIProperty& fineTune;
    };

    juce::String bindingIdOf (const ParameterStruct& record)
    {
        return record.id.getParamID();
    }

    void bindStepper (PlotCell& cell, Context& context, const StepperRecords& records, const juce::String& caption)
    {
        auto& tree = context.parameters;
        cell.stepper.pitchParam = tree.getParameter (bindingIdOf (records.offset));
        cell.stepper.caption = caption;
        cell.poller.watch (tree.getRawParameterValue (bindingIdOf (records.offset)), &cell.cachedOffset);
        cell.pitchRecord = &records.offset;

        auto& uiState = context.uiState;
        const auto& fineTune = records.fineTune;
        // The lambda can run long after this call. It captures the UI state and the property
        // themselves, not the records aggregate, so both have to outlive the cell.
        cell.bindFrequencyMode (tree.getParameter (bindingIdOf (records.frequency)), tree.getRawParameterValue (bindingIdOf (records.frequency)),
                                tree.getRawParameterValue (bindingIdOf (records.autoFrequency)),
                                [&uiState, &fineTune] { return static_cast<bool> (uiState.get (fineTune)); }, &records.frequency);
    }
}

void bindSubLayerCell (SubLayerCell& cell, Context& context)
{
    using namespace PluginParameters::SubLayer;
    cell.poller.watch (cell.soloRaw, &cell.cachedSolo);
    bindStepper (cell, context, { PITCH, FREQ, AUTO_FREQ, UIState::SUBLAYER_PITCH_FINE_TUNE }, "AUTO PITCH");
    cell.poller.watch (cell.gainRaw, &cell.cachedGain);
    cell.poller.watch (cell.slopeRaw, &cell.cachedSlope);
    cell.poller.scan(); // the first paint already shows the current values
}

void bindResonanceCell (ResonanceCell& cell, Context& context)
{
    using namespace PluginParameters::Resonance;
    bindStepper (cell, context, { PITCH, FREQ, AUTO_FREQ, UIState::RESONANCE_PITCH_FINE_TUNE }, {});
    cell.poller.watch (cell.amountRaw, &cell.cachedAmount);
    cell.poller.scan();
}

void bindRootBoostCell (BellCurveCell& cell, Context& context)
{
    using namespace PluginParameters::BellBoost;
    bindStepper (cell, context, { PITCH, FREQ, AUTO_FREQ, UIState::BELLBOOST_PITCH_FINE_TUNE }, {});
    cell.poller.watch (cell.gainRaw, &cell.gain);
    cell.poller.watch (cell.qRaw, &cell.q);
    cell.poller.scan();
}
} // namespace vandrelith
