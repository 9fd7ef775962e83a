#pragma once

namespace vandrelith
{
struct Context;
class SubLayerCell;
class ResonanceCell;
class BellCurveCell;

/** What the mixer hands each plot cell after building it: the stepper's tracking-offset parameter
    and caption, the frequency mode with its fine-tune switch, the tooltip records and the raw values
    whose change repaints the cell. A parameter the tree does not know is skipped. */
void bindSubLayerCell (SubLayerCell& cell, Context& context);
void bindResonanceCell (ResonanceCell& cell, Context& context);
void bindRootBoostCell (BellCurveCell& cell, Context& context);
} // namespace vandrelith
