#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/EditableSliderValueLabel.h"
#include "gui/toolkit/HorizontalSlider.h"
#include "gui/toolkit/ModelGrid.h"

struct ParameterStruct;

namespace vandrelith
{
/** The upper strip of a pitch-following module's calibration page: whether its frequency follows
    the detected pitch, the offset from the detected root in semitones, and the frequency used when
    it does not follow (or detection fails), with a Hz/KEY switch for every frequency read-out of the
    editor. In the zero-latency mode the offset has no effect; the sub layer's page then offers the
    one- or two-octave division instead. */
class PitchPage : public Component
{
public:
    /** zeroLatencyOffset: the record of the zero-latency octave choice, or null when the module has none. */
    PitchPage (Context& context, const ParameterStruct& autoFreq, const ParameterStruct& offset,
               const ParameterStruct& freq, const ParameterStruct* zeroLatencyOffset);
    ~PitchPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void onParameterChanged (const juce::String& parameterID, float newValue) override;
    void themeChanged (Theme) override;
    void defineLayout() override;
    void freqDisplayChanged (bool frequencyDisplayOn) override;

    /** Shows the octave choice or the offset slider, and enables what has an effect in the current
        processing mode and auto-frequency setting. */
    void applyZeroLatencyUI();

    /** The offset has no effect: the zero-latency mode, or auto frequency off. */
    bool offsetHasNoEffect() const;

    /** The first row's label as drawn (before upper-casing) and its alpha. */
    struct RowLabel
    {
        juce::String text;
        float alpha;
    };
    RowLabel offsetRowLabel() const;

    /** The second row's label, repeated beside the Hz/KEY switch: "Frequency" while the offset has
        no effect (the frequency is used as it is), else "Fallback". */
    juce::String frequencyRowLabel() const;

    /** "C2" for 65 Hz with note names (keys), "65 Hz" without. */
    static juce::String frequencyText (float hz, bool keys);

    bool updatePending = false; // the mode or the automatic switch changed: the next frame lays the page out
    bool zeroLatency = false;
    const ParameterStruct* autoFreqParam;
    const ParameterStruct* offsetParam;
    juce::String freqId;
    juce::String zeroLatencyOffsetId;
    bool hasZeroLatencyOffset;
    HorizontalSlider offsetSlider;
    HorizontalSlider freqSlider;
    ModelGrid octaveGrid;
    ModelGrid autoGrid;
    ModelGrid unitGrid;
    EditableSliderValueLabel offsetValueLabel;
    EditableSliderValueLabel freqValueLabel;

    static constexpr float stripHeight = 87.495255f; // page units

private:
    void parametersChanged() override;
    float autoFreqValue() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchPage)
};

class SubLayerPitch : public PitchPage
{
public:
    explicit SubLayerPitch (Context& context);
    ~SubLayerPitch() override;
};

class ResonancePitch : public PitchPage
{
public:
    explicit ResonancePitch (Context& context);
    ~ResonancePitch() override;
};

class BellBoostPitch : public PitchPage
{
public:
    explicit BellBoostPitch (Context& context);
    ~BellBoostPitch() override;
};
} // namespace vandrelith
