#pragma once

#include "gui/toolkit/OutlinePillButton.h"

namespace vandrelith
{
/** One full-width pill button, or a pair (secondary on the left, primary on the right) meeting in
    the middle. */
class ActionButtonRow : public juce::Component
{
public:
    explicit ActionButtonRow (LookAndFeel& lookAndFeel);
    ~ActionButtonRow() override;

    /** Shows or hides the secondary button and lays the row out again. */
    void setHasSecondary (bool hasSecondaryButton);

    void layoutButtons();
    void resized() override;

    LookAndFeel& lookAndFeel;
    bool hasSecondary = false;
    OutlinePillButton secondaryButton;
    OutlinePillButton primaryButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ActionButtonRow)
};
} // namespace vandrelith
