#pragma once

/** The signal-flow chart of the spectrum panel, one SVG per theme, from resources/images (compiled in at
    build time; each array ends in a zero byte that its Size leaves out). */
namespace vandrelith::ImageData
{
extern const char* const signalflowdark_svg;
extern const int signalflowdark_svgSize;
extern const char* const signalflowlight_svg;
extern const int signalflowlight_svgSize;
} // namespace vandrelith::ImageData
