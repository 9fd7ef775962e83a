/*
 * Gives one button the whole row, or splits the row between two with a gap. The setter and the
 * resize both end in layoutButtons, which works out shapes and bounds afresh from hasSecondary and
 * the current size. The UI scale is read only there, so a new scale needs another layout.
 */
#include "gui/toolkit/ActionButtonRow.h"

#include "gui/toolkit/LookAndFeel.h"

#include <cmath>

namespace vandrelith
{
namespace
{
    void setSegmentPosition (OutlinePillButton& button, int position)
    {
        if (button.segmentPosition == position)
            return;

        button.segmentPosition = position;
        button.repaint();
    }
}

ActionButtonRow::ActionButtonRow (LookAndFeel& lnf)
    : lookAndFeel (lnf), secondaryButton ({}, lnf), primaryButton ({}, lnf)
{
    // Added hidden, to match hasSecondary starting as false.
    addChildComponent (secondaryButton);
    addAndMakeVisible (primaryButton);
}

ActionButtonRow::~ActionButtonRow() = default;

void ActionButtonRow::setHasSecondary (bool hasSecondaryButton)
{
    hasSecondary = hasSecondaryButton;
    secondaryButton.setVisible (hasSecondary);
    layoutButtons();
}

void ActionButtonRow::resized()
{
    layoutButtons();
}

void ActionButtonRow::layoutButtons()
{
    const auto width = getWidth(), height = getHeight();

    if (! hasSecondary)
    {
        setSegmentPosition (primaryButton, OutlinePillButton::alone);
        primaryButton.setBounds (0, 0, width, height);
        return;
    }

    setSegmentPosition (secondaryButton, OutlinePillButton::leftOfPair);
    setSegmentPosition (primaryButton, OutlinePillButton::rightOfPair);

    const auto gap = (int) std::nearbyint (4.0f * lookAndFeel.getUiScale());
    // An odd pixel goes to the primary button: width 201 with gap 4 gives 98 here, and the primary
    // gets 99 at x 102.
    const auto secondaryWidth = juce::jmin (width, (width - gap) / 2);
    const auto rest = width - secondaryWidth;
    // Capped so that the primary's width cannot go negative in a very narrow row.
    const auto spacing = juce::jmin (rest, gap);

    secondaryButton.setBounds (0, 0, secondaryWidth, height);
    primaryButton.setBounds (secondaryWidth + spacing, 0, rest - spacing, height);
}
} // namespace vandrelith
