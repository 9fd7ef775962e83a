#pragma once

#include "gui/toolkit/SourceId.h"
#include "gui/toolkit/Component.h"
#include "gui/toolkit/NavIconButton.h"

namespace vandrelith
{
/** The base of every mixer cell: the rounded chrome with the module's title (or, during an edit,
    a read-out in its place) and the gear that opens and closes the module's calibration page by
    writing "activeSettingsSource". The gear is lit while that page is open. */
class MixerCell : public Component
{
public:
    MixerCell (Context& context, juce::String title, SourceId id);
    ~MixerCell() override;

    /** The chrome's fill; the base gives the mixer's background. */
    virtual juce::Colour getCellBackgroundColour() const;

    /** The gear's x position in design units. */
    virtual float gearInsetX() const;

    /** The rounded, outlined chrome and the headline, into `area`; the headline's height is measured
        from the cell's top. */
    void paintCellChrome (juce::Graphics&, juce::Rectangle<float> area) const;

    /** The headline: the override unchanged while set, else the title in upper case. */
    juce::String headlineText() const;

    /** (Re)applies the gear's colours and icon factories for the current theme. */
    void setupGearIcon();

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void uiStateChanged (const juce::Identifier& property) override;

    const SourceId sourceId;
    const juce::String title;
    juce::String headlineOverride; // drawn unchanged instead of the upper-cased title while not empty
    NavIconButton gearButton;

protected:
    /** Lights the gear while "activeSettingsSource" names this cell's module. */
    void updateGearLit();

private:
    void gearClicked();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MixerCell)
};

/** One label and tick of a plot's vertical axis: the text right-aligned 10.5 units left of the axis
    line at x, centred on y, and a short tick ending half a unit before the line (pixels). */
void paintAxisRow (juce::Graphics& g, const LookAndFeel& lookAndFeel, const juce::String& text, float x, float y);
} // namespace vandrelith
