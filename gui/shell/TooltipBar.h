#pragma once

#include "gui/toolkit/Component.h"
#include "gui/toolkit/NavIconButton.h"

namespace vandrelith
{
/** Shows "tooltipText" in a thin bar across the top of the spectrum (left of an open calibration
    page), between an info icon and a close icon that switches tooltips off. A text too long for the
    bar is shortened with an ellipsis so that no line is ever clipped: two lines across the full
    width, and with a page open as many lines as the narrow bar holds. The main view shows and places
    the bar, sizing it from the metrics here. */
class TooltipBar : public Component
{
public:
    explicit TooltipBar (Context& context);
    ~TooltipBar() override;

    // Geometry the main view places the bar with, in design units.
    static constexpr float fullWidth = 1000.0f;
    static constexpr float narrowWidth = 616.1359f; // left of an open calibration page
    static constexpr float minimumHeight = 28.0f;
    static constexpr float narrowHeight = 28.7f;

    /** Brings displayText, lineCount and textHeight up to date for the current text, UI scale and
        page state; cheap when none of them changed. */
    void ensureTooltipMetrics() const;

    /** The bar's height in design units: with a page open the narrow height; otherwise 28, grown to
        the text height + 4 for a text of two lines. */
    float heightInUnits() const;

    /** Reloads both icons in the current theme colours. */
    void updateIcons();

    void paint (juce::Graphics&) override;
    void resized() override;
    void themeChanged (Theme) override;
    void uiStateChanged (const juce::Identifier& property) override;

    NavIconButton infoButton;
    NavIconButton closeButton;

    // Cache of the text metrics (keys first, then the results).
    mutable juce::String cachedText;
    mutable float cachedScale = -1.0f;
    mutable bool cachedNarrow = false;
    mutable int cachedWidth = -1;
    mutable juce::String displayText;
    mutable int lineCount = 0;
    mutable float textHeight = 0.0f;
    mutable int maxLines = 2;

private:
    bool pageOpen() const;

    // The laid-out text as last painted, kept while text, width, colour and line limit stay the same.
    juce::TextLayout paintedLayout;
    juce::String paintedText;
    float paintedWidth = -1.0f, paintedScale = -1.0f;
    int paintedMaxLines = 0;
    juce::Colour paintedColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TooltipBar)
};
} // namespace vandrelith
