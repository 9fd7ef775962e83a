#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** Names in scripts the embedded fonts lack, two of each script, and what tells their drawings apart. */
namespace script_names
{
struct Script
{
    const char* label;
    juce::String first, second;
};

inline const std::vector<Script>& scripts()
{
    static const std::vector<Script> all {
        { "Japanese", L"夜のベース", L"深いサブ音" },
        { "Chinese", L"低音重击", L"温暖底鼓" },
        { "Korean", L"깊은 베이스", L"따뜻한 킥" },
        { "fullwidth letters", L"ＷＩＤＥ ＢＡＳＳ", L"ＤＥＥＰ ＳＵＢ" },
    };
    return all;
}

/** As many characters as the name has, each one that no font has (an unassigned code point): boxes. */
inline juce::String boxesFor (const juce::String& name)
{
    return juce::String::repeatedString (juce::String::charToString ((juce::juce_wchar) 0x0378), name.length());
}

/** The component painted at the scale, into an image of its scaled size. */
inline juce::Image paintedAt (juce::Component& component, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) component.getWidth() * scale),
                       juce::roundToInt ((float) component.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    component.paintEntireComponent (g, true);
    return image;
}

/** How many pixels of two images of one size differ. */
inline int differingPixelCount (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getWidth() * a.getHeight();
    int count = 0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return count;
}
} // namespace script_names
