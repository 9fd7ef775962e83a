#pragma once

namespace vandrelith
{
struct Context;
class SaturationCell;
class CompressionCell;

/** What the mixer hands each curve cell after building it: the raw values whose change repaints
    the cell, the tooltip records of the curve area, the pager and the slider, and the slider's
    gradient. A parameter the tree does not know is skipped. */
void bindSaturationCell (SaturationCell& cell, Context& context);
void bindCompressionCell (CompressionCell& cell, Context& context);
} // namespace vandrelith
