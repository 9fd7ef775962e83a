#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>

namespace vandrelith
{
class LookAndFeel;

/** The scale control of the pitch detection page: an "ON" pill, a middle field that shows the scale
    ("E MINOR", "CHROMA") and opens the owner's scale dropdown, and an "OFF" pill. It writes the scale
    type parameter without a change gesture (each write is an undo step of its own) and reads the
    type and root from their raw values at paint and press time, so it never holds the type itself.
    The owner sets the parameter, the raw values, lastType, the colours and dropdownOpen, repainting
    after each change. Message thread only. */
class ScaleSelector : public juce::Component
{
public:
    enum Zone
    {
        onPill = 0,
        middleField = 1,
        offPill = 2
    };

    explicit ScaleSelector (LookAndFeel& lookAndFeel);
    ~ScaleSelector() override;

    /** A zone's rectangle in local pixels. */
    juce::Rectangle<float> zoneBounds (Zone zone) const;

    /** The zone whose column holds an x position (vertical position never matters), or -1. */
    int zoneAt (float x) const;

    /** Writes a scale type (choice index) to the type parameter, as one undo step without a gesture. */
    void writeType (int type);

    /** The type value is there and not 0 (Off). */
    bool isOn() const;

    /** "C MAJOR", "A# MINOR" or "CHROMA": the current type while on, else the remembered one. */
    juce::String getScaleText() const;

    /** Width of the bounding box of one line of text in a font. */
    static float stringWidth (const juce::Font& font, const juce::String& text);

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    std::function<void()> onOpenDropdown; // called asynchronously after a press on the middle field
    LookAndFeel& lookAndFeel;
    juce::RangedAudioParameter* typeParameter = nullptr;
    juce::UndoManager* undoManager = nullptr; // the type parameter's tree's undo manager, when it has one
    const std::atomic<float>* typeValue = nullptr;
    const std::atomic<float>* rootValue = nullptr;
    int lastType = 1;
    int hoveredZone = -1;
    bool dropdownOpen = false;
    juce::Colour accentColour, dimBorderColour, dimTextColour;

    /** The accent of the theme and its dimmed form (what the owner applies on every theme change). */
    void setAccent (juce::Colour controlAccent);

private:
    void setHoveredZone (int zone);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleSelector)
};
} // namespace vandrelith
