#pragma once

#include "gui/toolkit/TypographySpec.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/** The editor's fixed design constants, grouped by the screen area that uses them: text styles,
    the few colours that do not follow the theme, and small tables of single views. Theme-dependent
    colours live in ThemeColours; the note tables live in dsp/Scale.h. */
namespace vandrelith::Tokens
{
namespace Typography
{
    inline constexpr TypographySpec kButtonLabel { FontFamily::inter, FontWeight::bold, 11.0f, 0.0f };
    inline constexpr TypographySpec kSectionLabel { FontFamily::inter, FontWeight::bold, 9.0f, 1.35f };
    inline constexpr TypographySpec kSettingsTitle { FontFamily::inter, FontWeight::bold, 13.0f, 0.0f };
}

namespace TooltipBar
{
    inline constexpr TypographySpec kTooltip { FontFamily::inter, FontWeight::semiBold, 11.0f, 0.5f };
}

namespace Header
{
    inline constexpr TypographySpec kPresetName { FontFamily::jetBrainsMono, FontWeight::bold, 14.75f, 0.9f };
}

namespace Mixer
{
    inline constexpr TypographySpec kCellHeadline { FontFamily::inter, FontWeight::semiBold, 11.0f, 1.0f };
    inline constexpr TypographySpec kAxisLabel { FontFamily::cousine, FontWeight::regular, 7.2f, 0.535f };

    inline const juce::Colour cellHeadlineColour { 0xFFC5D0D6 };
    inline const juce::Colour cellHeadlineColourLight { 0xFF566267 };
    inline const juce::Colour cellHeadlineHoverColour { 0xFFE8F0F4 };
    inline const juce::Colour cellHeadlineHoverColourLight { 0xFF2E383D };
    inline const juce::Colour cellBorder { 0xFF343842 };

    namespace SubLayer
    {
        inline constexpr TypographySpec kSublayerValue { FontFamily::inter, FontWeight::bold, 11.1f, 0.67f };
        inline constexpr TypographySpec kSlopeLabel { FontFamily::cousine, FontWeight::bold, 7.14f, 0.3f };

        /** Stops of the semitone stepper. */
        inline constexpr std::array<int, 5> semitoneSteps { -24, -12, 0, 12, 24 };

        /** Width of the capture bell for each slope index. */
        inline constexpr std::array<float, 4> sigmaByIndex { 0.3f, 0.2f, 0.12f, 0.07f };
    }

    namespace Saturation
    {
        inline constexpr TypographySpec kMixReadout { FontFamily::inter, FontWeight::semiBold, 9.74f, 1.76f };

        // Separate constants that start equal to the cell border, not references to it.
        inline const juce::Colour crosshairColour = cellBorder;
        inline const juce::Colour diagonalColour = cellBorder;
    }

    namespace Compression
    {
        inline const juce::Colour identityColour = cellBorder;
    }

    namespace Mix
    {
        inline constexpr TypographySpec kFieldLabel { FontFamily::inter, FontWeight::semiBold, 11.0f, 1.0f };
        inline constexpr TypographySpec kFieldLabelUnit { FontFamily::inter, FontWeight::semiBold, 8.0f, 1.0f };
        inline constexpr TypographySpec kEqButtonAutoLabel { FontFamily::inter, FontWeight::semiBold, 7.8f, 0.9f };

        inline const juce::Colour meterTickColour = cellBorder;
        inline const juce::Colour meterTickHot { 0xFFF0727F };
    }

    namespace BellCurve
    {
        inline const juce::Colour zeroLineColour { 0x2EFFDCE1 };
    }
}

namespace Modals
{
    namespace Bypass
    {
        inline constexpr TypographySpec kBrand { FontFamily::inter, FontWeight::bold, 16.0f, 0.8f };
        inline constexpr TypographySpec kTitle { FontFamily::inter, FontWeight::bold, 42.0f, 0.84f };
        inline constexpr TypographySpec kHint { FontFamily::inter, FontWeight::regular, 16.0f, 0.32f };
        inline constexpr TypographySpec kVersion { FontFamily::jetBrainsMono, FontWeight::regular, 16.0f, 0.0f };
    }

    namespace Confirm
    {
        inline constexpr TypographySpec kBody { FontFamily::inter, FontWeight::semiBold, 15.5f, 0.7f };
        inline constexpr TypographySpec kButton { FontFamily::inter, FontWeight::semiBold, 15.0f, 0.4f };
    }
}

namespace Spectrum
{
    inline constexpr TypographySpec kFreqLabel { FontFamily::cousine, FontWeight::regular, 7.2f, 0.535f };

    inline const juce::Colour subRibbonAccent { 0xFFB3E0EC };
}

namespace Tweak
{
    namespace Overlay::Header
    {
        inline constexpr TypographySpec kTitle { FontFamily::inter, FontWeight::semiBold, 11.425561f, 0.91392004f };
    }

    namespace Section
    {
        inline constexpr TypographySpec kTitle { FontFamily::inter, FontWeight::semiBold, 10.809748f, 1.0725865f };
    }

    namespace RowLabel
    {
        inline constexpr TypographySpec kLabel { FontFamily::inter, FontWeight::semiBold, 9.827044f, 0.97507864f };

        inline const juce::Colour colour { 0xFFBBC4C8 };
    }

    namespace RowProfile
    {
        /** Row geometry of a slider page, in page units. */
        struct Metrics
        {
            float rowHeight;
            float compactRowHeight;
            float rowGap;
            float headingHeight;
            float headingGap;
            float labelOffsetY;  // not read by the slider pages
            float sliderInsetX;  // not read by the slider pages
            float valueInsetX;   // not read by the slider pages
            float startOffset;
        };

        inline constexpr Metrics StandardFineTune { 20.0f, 18.0f, 2.0f, 24.0f, 2.0f, -2.50475f, 5.0f, 6.0f, 0.0f };
    }
}

namespace Controls::ChipPill
{
    inline constexpr TypographySpec kLabel { FontFamily::inter, FontWeight::semiBold, 7.861635f, 0.7800629f };
}
} // namespace vandrelith::Tokens
