#pragma once

namespace vandrelith
{
/** A text style in design units: which face, how big, and how much extra letter spacing. The
    look-and-feel turns it into a font at the current UI scale. */
struct TypographySpec
{
    int family = 0;        // 0 Inter, 1 JetBrains Mono, 2 Cousine, 3 Bricolage Grotesque
    int weight = 0;        // 0 Regular, 1 Medium, 2 SemiBold, 3 Bold, 4 ExtraBold
    float size = 0.0f;     // font height in design units
    float tracking = 0.0f; // extra letter spacing in design units

    // Exact comparison: a style is a constant, never the result of arithmetic.
    constexpr bool operator== (const TypographySpec& other) const noexcept
    {
        return family == other.family && weight == other.weight && size == other.size && tracking == other.tracking;
    }

    constexpr bool operator!= (const TypographySpec& other) const noexcept { return ! (*this == other); }
};

namespace FontFamily
{
    enum : int { inter = 0, jetBrainsMono = 1, cousine = 2, bricolageGrotesque = 3 };
}

namespace FontWeight
{
    enum : int { regular = 0, medium = 1, semiBold = 2, bold = 3, extraBold = 4 };
}
} // namespace vandrelith
