#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <functional>

namespace vandrelith
{
class LookAndFeel;

/** The small drop-down under the detection page's scale selector: a row of the twelve keys from A
    to G# and a row of the three scale types. It reads the scale's type and root from their raw
    values at paint and press time and reports picks through its two callbacks; it never closes
    itself (its page does). Choosing a key while the scale is off or chromatic also asks for major.
    Message thread only. */
class ScaleDropdownPopup : public juce::Component
{
public:
    explicit ScaleDropdownPopup (LookAndFeel& lookAndFeel);
    ~ScaleDropdownPopup() override;

    /** The type values of the three type cells: chromatic, major, minor. */
    static constexpr std::array<int, 3> kTypeValue { 1, 2, 3 };

    /** The pitch class of each key cell, A first. */
    static constexpr std::array<int, 12> kDisplayPc { 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8 };

    /** The labels of the scale types, in kTypeValue order. */
    static constexpr std::array<const char*, 3> kTypeLabel { "CHROMA", "MAJOR", "MINOR" };

    /** The cells in local pixels. */
    juce::Rectangle<float> keyCell (int index) const;
    juce::Rectangle<float> typeCell (int index) const;

    /** The type or key cell under a point (type cells are tested first), or -1. */
    int typeCellAt (juce::Point<float>) const;
    int keyCellAt (juce::Point<float>) const;

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void (int)> onRootChosen; // pitch class
    std::function<void (int)> onTypeChosen; // type value
    LookAndFeel& lookAndFeel;
    const std::atomic<float>* scaleTypeValue = nullptr;
    const std::atomic<float>* scaleRootValue = nullptr;
    int hoveredKey = -1;
    int hoveredType = -1;
    juce::Colour accentColour, fillColour, borderColour, separatorColour;

private:
    struct Rows
    {
        float x, y, width, height, keyHeight, typeHeight;
    };
    Rows rows() const;
    int currentType() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleDropdownPopup)
};
} // namespace vandrelith
