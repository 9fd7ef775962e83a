#pragma once

#include "gui/toolkit/Component.h"

#include <functional>

namespace vandrelith
{
/** A question over the whole editor: a card with a warning sign, the message and one or two buttons.
    With a single button ("Proceed"), a message holding a blank line shows its first part as a title.
    Clicking beside the card or pressing Escape cancels, Return confirms; each answer runs its function
    at most once. Its colours are fixed, not the theme's. */
class ConfirmPopup : public Component
{
public:
    explicit ConfirmPopup (Context& context);
    ~ConfirmPopup() override;

    /** The card and its parts in the dialog's coordinates. */
    struct Layout
    {
        juce::Rectangle<float> card, title, icon, body, cancelButton, confirmButton;
    };

    Layout computeLayout() const;

    /** The trimmed text before the first blank line (empty without one), and the trimmed text after it
        (the whole message, untrimmed, without one). */
    static juce::String confirmTitle (const juce::String& message);
    static juce::String confirmBody (const juce::String& message);

    /** 1 confirms, anything else cancels: takes both functions out, hides the dialog, then runs the
        chosen one. */
    void resolve (int result);

    /** True while an answer is still awaited (the functions have not been taken). */
    bool isAwaitingAnswer() const noexcept { return onConfirm != nullptr || onCancel != nullptr; }

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    bool keyPressed (const juce::KeyPress&) override;
    void themeChanged (Theme) override;

    juce::String message;
    juce::String confirmLabel { "Enable" };
    juce::String cancelLabel { "Cancel" };
    std::function<void()> onConfirm, onCancel;
    int hoveredButton = -1; // -1 none, 0 cancel, 1 confirm
    bool singleButton = false;

private:
    int buttonAt (juce::Point<float> position) const;
    void setHoveredButton (int button);
    void drawButton (juce::Graphics&, juce::Rectangle<float> area, const juce::String& label, juce::Colour colour,
                     bool highlighted) const;

    /** The layout and its two text layouts, rebuilt only when the texts, the size or the scale change. */
    struct Cache
    {
        juce::String message, confirmLabel, cancelLabel;
        bool singleButton = false;
        float scale = -1.0f;
        juce::Rectangle<int> bounds;
        Layout layout;
        juce::TextLayout title, body;
    };

    const Cache& cached() const;

    juce::Path alertIcon;
    mutable Cache cache;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmPopup)
};
} // namespace vandrelith
