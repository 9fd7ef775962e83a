#pragma once

#include "gui/mixer/BellCurveCell.h"
#include "gui/mixer/CompressionCell.h"
#include "gui/mixer/MixCell.h"
#include "gui/mixer/ResonanceCell.h"
#include "gui/mixer/SaturationCell.h"
#include "gui/mixer/SubLayerCell.h"

namespace vandrelith
{
/** The mixer panel, the lower part of the main view (1000 by 377.95816 design units): from left to
    right the sub layer, root boost and resonance cells, saturation above compression, and the output
    cell, each bound to its module's parameters. A plain container without state of its own. */
class Mixer : public Component
{
public:
    static constexpr float designWidth = 1000.0f;
    static constexpr float designHeight = 377.95816f;

    explicit Mixer (Context& context);
    ~Mixer() override;

    void paint (juce::Graphics&) override;
    void themeChanged (Theme) override;
    void defineLayout() override;

    SubLayerCell subLayerCell;
    ResonanceCell resonanceCell;
    BellCurveCell rootBoostCell;
    SaturationCell saturationCell;
    CompressionCell compressionCell;
    MixCell outputCell;

private:
    void updateOpaqueness();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mixer)
};
} // namespace vandrelith
