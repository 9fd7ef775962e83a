#pragma once

#include "presets/browser/SvgButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace plain_preset_manager::gui::presets
{
/** A text button of the browser's dialogs: its label with a small arrow that lights up in the
    accent colour under the pointer. */
class DialogActionButton : public juce::Button
{
public:
    explicit DialogActionButton (const juce::String& name);
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    std::shared_ptr<const juce::Drawable> litArrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DialogActionButton)
};

/** The browser's one dialog, drawn over the preset list: a message with one button, a question with
    two, or a text field. Showing a dialog replaces the one shown; a replaced question answers no
    (its cancel callback runs), so whatever waits on it goes on. Dialogs that arrive on their own
    (reports and questions of an import) queue behind the one shown instead of replacing it. */
class ConfirmCancelPanel : public juce::Component
{
public:
    using ConfirmCallback = std::function<void (const juce::String& text)>;
    using CancelCallback = std::function<void()>;

    /** The most characters the text field takes. */
    static constexpr int maxInputLength = 64;

    ConfirmCancelPanel();

    void showInfo (const juce::String& title, const juce::String& message, std::function<void()> onDone, const juce::String& buttonLabel);
    void showTextInput (const juce::String& title,
                        const juce::String& message,
                        const juce::String& initialText,
                        const juce::String& buttonLabel,
                        ConfirmCallback onConfirm,
                        CancelCallback onCancel);
    void showConfirm (const juce::String& title,
                      const juce::String& message,
                      const juce::String& buttonLabel,
                      std::function<void()> onConfirm,
                      CancelCallback onCancel);

    /** Like showInfo and showConfirm, but wait while another dialog is shown. */
    void queueInfo (const juce::String& title, const juce::String& message, const juce::String& buttonLabel);
    void queueConfirm (const juce::String& title,
                       const juce::String& message,
                       const juce::String& buttonLabel,
                       std::function<void()> onConfirm,
                       CancelCallback onCancel);

    /** What shows while work runs: a line of text, a bar (filled to the share of the work done;
        none while that is unknown) and a Cancel button, enabled while the work can still be stopped. */
    struct Progress
    {
        juce::String title, message;
        std::optional<float> bar;
        bool canCancel = false;
    };

    /** Shows that work is under way until endProgress(). It never holds anything back: a dialog
        that comes meanwhile shows at once, and the progress shows again once no other dialog is
        left. Cancel calls onCancelProgress and leaves the progress up: the work says when it ends. */
    void showProgress (const Progress& progress);
    void endProgress();
    bool isShowingProgress() const noexcept { return progressShown; }
    const std::optional<Progress>& getProgress() const noexcept { return progress; }

    std::function<void()> onCancelProgress;

    /** What the two buttons do. */
    void confirm();
    void cancel();

    /** Where a text of the panel is drawn: the title on one line; a dialog's message on two lines;
        the line of work under way (or the prompt over a text field) on one line below the title. */
    enum class Part
    {
        title,
        message,
        progressLine
    };

    /** Whether the text shows whole in the part, nothing of it cut, at the panel's present size. */
    bool showsWhole (const juce::String& text, Part part = Part::message) const;

    /** Whether it shows whole with every glyph as wide as its font draws it. */
    bool showsWholeAtFullWidth (const juce::String& text, Part part) const;

    /** The text's glyphs as paint() draws them in the part, in the panel's coordinates (before the
        line below the title moves down clear of it): as wide as the font draws them when the whole
        text fits so; else, on a message's lines, squeezed as far as the framework squeezes fitted
        text; what still does not fit is cut and ends in an ellipsis. */
    juce::GlyphArrangement layOut (const juce::String& text, Part part) const;

    /** The font a part is drawn in, and the most room a name in it takes at the present size (the
        width of one of its lines). */
    static juce::Font fontOf (Part part);
    float roomForName (Part part) const;

    bool isShowingDialog() const noexcept { return isVisible(); }
    bool isTextInput() const noexcept { return textInput; }
    const juce::String& getTitle() const noexcept { return title; }
    const juce::String& getMessage() const noexcept { return message; }
    int getNumQueued() const noexcept { return (int) queued.size(); }

    juce::TextEditor& getInput() noexcept { return input; }
    DialogActionButton& getActionButton() noexcept { return actionButton; }
    DialogActionButton& getCancelButton() noexcept { return cancelButton; }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    struct Dialog
    {
        juce::String title, message, initialText, buttonLabel;
        bool textInput = false;
        bool withCancel = false;
        ConfirmCallback onConfirm;
        CancelCallback onCancel;
    };

    void present (Dialog dialog);
    void enqueue (Dialog dialog);
    void close (bool confirmed);
    void presentProgress();
    void presentNext();
    juce::Rectangle<int> messageArea (bool shortMessage) const;
    juce::Rectangle<int> areaOf (Part part) const;
    juce::GlyphArrangement layOutAt (const juce::String& text, Part part, float narrowestScale) const;
    static bool holdsWhole (juce::GlyphArrangement& laidOut, const juce::String& text);

    /** How far the line below the title moves down so that glyphs taller than letters (such as
        boxes for characters the font lacks) stay clear of the title: 0 for letters. */
    int dropBelowTitle (const juce::String& line) const;

    DialogActionButton cancelButton { "cancel" };
    DialogActionButton actionButton { "continue" };
    juce::TextEditor input;
    juce::String title, message;
    bool textInput = false;
    ConfirmCallback onConfirm;
    CancelCallback onCancel;
    std::deque<Dialog> queued;
    std::optional<Progress> progress; // while work runs
    bool progressShown = false;
    int lineDrop = 0; // of the line below the title, for the present text and size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ConfirmCancelPanel)
};
} // namespace plain_preset_manager::gui::presets
