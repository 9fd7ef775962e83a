#pragma once

#include <optional>

namespace vandrelith
{
/** The content scale a host asks the editor to draw at ('PreS'/'AeCs'), taken as a number from
    outside: what no display uses is refused or brought within what displays use. */
namespace HostScaleFactor
{
    /** Desktops scale from a half (a zoomed-out host) to four (the largest factor desktops offer);
        beyond that one frame of the largest editor would take seconds and gigabytes to draw. */
    inline constexpr float smallest = 0.5f, largest = 4.0f;

    /** The factor to draw at: nothing for a factor that is not finite or not positive (the editor
        keeps its scale), else the factor clamped to smallest..largest. */
    std::optional<float> usable (float requested) noexcept;
} // namespace HostScaleFactor
} // namespace vandrelith
