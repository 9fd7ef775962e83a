#pragma once

namespace vandrelith
{
/** The module a view or a UI-state value ("activeSettingsSource", "hoveredSource") refers to. */
enum class SourceId : int
{
    None = 0,
    SubLayer = 1,
    Resonance = 2,
    RootBoost = 3,
    AutoPitch = 4,
    Saturation = 5,
    Compression = 6,
    Output = 7
};
} // namespace vandrelith
