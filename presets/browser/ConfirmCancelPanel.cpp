/*
 * Shows one dialog at a time on a card over the dimmed browser, or in the same place the progress
 * of running work. Each dialog enters through present(), which stores its two callbacks; close()
 * takes them out, hides the panel, runs the one that matches the answer and lets presentNext()
 * bring up what waits. Progress is recorded apart from what is on screen: a dialog may cover it,
 * and it returns once the dialogs are done. Painting and the questions whether a text fits share
 * one text layout, so both see the same cuts and line breaks.
 */
#include "presets/browser/ConfirmCancelPanel.h"

#include "presets/browser/BrowserAssets.h"
#include "presets/browser/BrowserGeometry.h"
#include "presets/browser/BrowserLook.h"

namespace plain_preset_manager::gui::presets
{
namespace
{
// What paint() draws and what showsWhole() lays out alike.
constexpr float dialogTitleFontSize = 30.0f;
constexpr float dialogMessageFontSize = 24.0f;
constexpr int dialogMessageLines = 2;
constexpr int titleHeight = 68;
constexpr float fullWidth = 1.0f; // a horizontal scale: glyphs as wide as their font draws them

// A line below the title takes one line: a second would reach up into the title.
int linesOf (ConfirmCancelPanel::Part part)
{
    return part == ConfirmCancelPanel::Part::message ? dialogMessageLines : 1;
}

// Breaking a text into lines can drop spaces, so texts are compared by their other characters:
// "Save pack" and "Savepack" count as equal.
juce::String withoutWhitespace (const juce::String& text)
{
    juce::String kept;
    for (auto c : text)
        if (! juce::CharacterFunctions::isWhitespace (c))
            kept += juce::String::charToString (c);
    return kept;
}
} // namespace

DialogActionButton::DialogActionButton (const juce::String& name) : juce::Button (name)
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // Recoloured with the grey included, since part of this arrow is grey. The result is null when
    // the drawing does not parse, which paintButton() checks for.
    litArrow = sharedIcon (assets::Icon_Right_svg, assets::Icon_Right_svgSize, juce::Colour (colours::accent), true);
}

void DialogActionButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto lit = isEnabled() && (highlighted || down);
    const auto bounds = getLocalBounds();

    g.setColour (lit ? juce::Colour (colours::accent) : isEnabled() ? juce::Colours::white : juce::Colour (colours::idleIcon));
    g.setFont (getPresetFont (22.0f));
    g.drawText (getName(), bounds.reduced (12, 0), juce::Justification::centredLeft, true);

    // The arrow only shows while lit; unlit it is fully transparent.
    if (lit && litArrow != nullptr)
        litArrow->drawWithin (g, juce::Rectangle<float> (0.0f, (float) bounds.getHeight() / 2.0f - 4.0f, 10.0f, 10.0f),
                              juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
}

//==============================================================================
ConfirmCancelPanel::ConfirmCancelPanel()
{
    setOpaque (false);
    setVisible (false);

    input.setMultiLine (false);
    input.setColour (juce::TextEditor::backgroundColourId, juce::Colours::black);
    input.setColour (juce::TextEditor::highlightColourId, juce::Colours::grey);
    input.setColour (juce::TextEditor::outlineColourId, juce::Colours::black);
    input.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::black);
    input.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    input.setColour (juce::CaretComponent::caretColourId, juce::Colours::white);
    input.setTextToShowWhenEmpty ("Type here", juce::Colours::grey);
    input.setInputRestrictions (maxInputLength);
    input.setFont (getPresetFont (24.0f));
    input.setJustification (juce::Justification::centredLeft);

    // Added hidden: the field appears only when present() gets a dialog that asks for text.
    addChildComponent (input);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (actionButton);

    // One button with two meanings. On a dialog it answers no and closes; during progress it only
    // passes on the wish to stop, and the panel stays up until the work's owner calls
    // endProgress() or a dialog takes its place.
    cancelButton.onClick = [this]
    {
        if (! progressShown)
            cancel();
        else if (onCancelProgress != nullptr)
            onCancelProgress();
    };
    actionButton.onClick = [this] { confirm(); };
}

// onDone is stored as the confirm callback and there is no cancel callback, so it runs when the
// dialog is confirmed, not when another dialog replaces this one.
void ConfirmCancelPanel::showInfo (const juce::String& newTitle, const juce::String& newMessage,
                                   std::function<void()> onDone, const juce::String& buttonLabel)
{
    present ({ newTitle, newMessage, {}, buttonLabel, false, false,
               [onDone = std::move (onDone)] (const juce::String&) { if (onDone != nullptr) onDone(); }, nullptr });
}

// Unlike the other kinds, this one hands its confirm callback the text typed, with the whitespace
// at both ends trimmed by close().
void ConfirmCancelPanel::showTextInput (const juce::String& newTitle, const juce::String& newMessage, const juce::String& initialText,
                                        const juce::String& buttonLabel, ConfirmCallback confirmed, CancelCallback cancelled)
{
    present ({ newTitle, newMessage, initialText, buttonLabel, true, true, std::move (confirmed), std::move (cancelled) });
}

void ConfirmCancelPanel::showConfirm (const juce::String& newTitle, const juce::String& newMessage, const juce::String& buttonLabel,
                                      std::function<void()> confirmed, CancelCallback cancelled)
{
    present ({ newTitle, newMessage, {}, buttonLabel, false, true,
               [confirmed = std::move (confirmed)] (const juce::String&) { if (confirmed != nullptr) confirmed(); },
               std::move (cancelled) });
}

void ConfirmCancelPanel::queueInfo (const juce::String& newTitle, const juce::String& newMessage, const juce::String& buttonLabel)
{
    enqueue ({ newTitle, newMessage, {}, buttonLabel, false, false, nullptr, nullptr });
}

void ConfirmCancelPanel::queueConfirm (const juce::String& newTitle, const juce::String& newMessage, const juce::String& buttonLabel,
                                       std::function<void()> confirmed, CancelCallback cancelled)
{
    enqueue ({ newTitle, newMessage, {}, buttonLabel, false, true,
               [confirmed = std::move (confirmed)] (const juce::String&) { if (confirmed != nullptr) confirmed(); },
               std::move (cancelled) });
}

// A dialog waits only behind another dialog. Progress gives way at once, because its record stays
// in `progress` and presentNext() can show it again afterwards.
void ConfirmCancelPanel::enqueue (Dialog dialog)
{
    if (isVisible() && ! progressShown)
        queued.push_back (std::move (dialog));
    else
        present (std::move (dialog));
}

// The title identifies the work: the same title updates the panel in place, a new one sets it up
// afresh. While a dialog is open the call only records the state, which presentNext() shows once
// the queue is empty.
void ConfirmCancelPanel::showProgress (const Progress& shown)
{
    const auto sameWork = progress.has_value() && progress->title == shown.title;
    const auto unchanged = sameWork && progress->message == shown.message && progress->bar == shown.bar && progress->canCancel == shown.canCancel;
    progress = shown;

    // Repeated identical reports stop here, so frequent calls cost no layout or repaint.
    if (progressShown && unchanged)
        return;

    if (progressShown && sameWork)
    {
        // Only what changed: the line, the bar and whether Cancel still helps.
        message = shown.message;
        // resized() does not run on this path, so the offset that belongs to the new line has to
        // be worked out here.
        lineDrop = dropBelowTitle (message);
        cancelButton.setEnabled (shown.canCancel);
        repaint();
    }
    else if (! isVisible() || progressShown)
    {
        presentProgress();
    }
}

// The record goes even when a dialog covers the progress, so that closing the dialog does not
// bring finished work back. The panel itself is hidden only if progress was what it showed.
void ConfirmCancelPanel::endProgress()
{
    progress.reset();
    if (! std::exchange (progressShown, false))
        return;

    setVisible (false);
    title.clear();
    message.clear();
    presentNext();
}

// Needs `progress` to hold a value; both callers make sure of that. The flag is set before
// resized(), which reads it to put Cancel where a lone action button would be.
void ConfirmCancelPanel::presentProgress()
{
    progressShown = true;
    title = progress->title;
    message = progress->message;
    textInput = false;
    onConfirm = nullptr;
    onCancel = nullptr;
    input.setVisible (false);
    cancelButton.setVisible (true);
    cancelButton.setEnabled (progress->canCancel);
    actionButton.setVisible (false);

    // Work under way takes no keyboard focus from wherever the user is typing.
    setVisible (true);
    toFront (false);
    // The panel's size has not changed, so nothing else would trigger the layout, yet the buttons'
    // places depend on the flags and visibility just set.
    resized();
    repaint();
}

// Waiting dialogs come before progress, so running work reappears only when no question is left.
void ConfirmCancelPanel::presentNext()
{
    if (! queued.empty())
    {
        auto next = std::move (queued.front());
        queued.pop_front();
        present (std::move (next));
    }
    else if (progress)
    {
        presentProgress();
    }
}

void ConfirmCancelPanel::present (Dialog dialog)
{
    // A question that is replaced answers no, after the new dialog is up: an import waiting on it
    // goes on (its next question queues behind the new dialog) instead of waiting for ever.
    auto replacedCancel = isVisible() ? std::exchange (onCancel, nullptr) : CancelCallback();
    // Only the display ends here; `progress` keeps its value so that the work can return after
    // this dialog.
    progressShown = false;
    cancelButton.setEnabled (true);

    title = dialog.title;
    message = dialog.message;
    textInput = dialog.textInput;
    onConfirm = std::move (dialog.onConfirm);
    onCancel = std::move (dialog.onCancel);
    actionButton.setButtonText (dialog.buttonLabel);
    // DialogActionButton paints its name rather than its button text, so without this line the old
    // label would stay on screen.
    actionButton.setName (dialog.buttonLabel);
    // This visibility doubles as the layout's flag for one or two buttons, so it must be set
    // before resized() and before any text is measured.
    cancelButton.setVisible (dialog.withCancel);
    actionButton.setVisible (true);

    if (textInput)
    {
        input.setText (dialog.initialText, juce::dontSendNotification);
        input.selectAll();
    }
    input.setVisible (textInput);

    setVisible (true);
    toFront (true);
    resized();
    repaint();

    // Comes after setVisible(), because a component that is not showing cannot take the keyboard
    // focus.
    if (textInput)
        input.grabKeyboardFocus();

    if (replacedCancel != nullptr)
        replacedCancel();
}

void ConfirmCancelPanel::confirm()
{
    close (true);
}

void ConfirmCancelPanel::cancel()
{
    close (false);
}

void ConfirmCancelPanel::close (bool confirmed)
{
    const auto text = input.getText().trim();
    // Both callbacks leave the members before either runs: one that opens a new dialog makes
    // present() assign these members, which would otherwise destroy the function while it is
    // running.
    auto confirmedCallback = std::exchange (onConfirm, nullptr);
    auto cancelledCallback = std::exchange (onCancel, nullptr);

    // Hidden before the callback, so a dialog that the callback queues is shown at once instead of
    // waiting behind the one just answered.
    setVisible (false);
    input.setVisible (false);
    title.clear();
    message.clear();

    // The callback may open the next dialog or even delete the browser.
    juce::Component::SafePointer<ConfirmCancelPanel> self (this);
    if (confirmed && confirmedCallback != nullptr)
        confirmedCallback (text);
    else if (! confirmed && cancelledCallback != nullptr)
        cancelledCallback();

    // If the callback put up a dialog or progress, the queue waits until that ends.
    if (self == nullptr || isVisible())
        return;

    presentNext();
}

void ConfirmCancelPanel::resized()
{
    const auto layout = geometry::layoutDialog (getLocalBounds(), cancelButton.isVisible() && ! progressShown);
    input.setBounds (layout.input);
    // During progress the action button is hidden and Cancel takes its place on the card.
    cancelButton.setBounds (progressShown ? layout.actionButton : layout.cancelButton);
    actionButton.setBounds (layout.actionButton);
    lineDrop = dropBelowTitle (message);
}

// Returns how far a single line must move down so that its ink starts below the title. The title
// is centred in its strip, so with a strip of 68 and a font height of 30 its bottom lies (68 + 30)
// / 2 = 49 below the card's top. Ink that starts at 45 gives a drop of 4; ink that starts at 52
// gives 0. The glyph outlines are measured because the font height does not tell where the ink
// begins.
int ConfirmCancelPanel::dropBelowTitle (const juce::String& line) const
{
    if (line.isEmpty())
        return 0;

    juce::Path ink;
    auto laidOut = layOut (line, Part::progressLine);
    laidOut.createPath (ink);
    const auto inkTop = ink.getBounds().getY();

    const auto titleArea = areaOf (Part::title).toFloat();
    const auto titleBottom = titleArea.getY() + (titleArea.getHeight() + fontOf (Part::title).getHeight()) / 2.0f;
    return juce::jmax (0, (int) std::ceil (titleBottom - inkTop));
}

// The short area spans 34 to 82 below the card's top and serves one line above the text field or
// the bar; the other spans 52 to 122 and holds two lines.
juce::Rectangle<int> ConfirmCancelPanel::messageArea (bool shortMessage) const
{
    const auto card = geometry::layoutDialog (getLocalBounds(), cancelButton.isVisible() && ! progressShown).card;
    return shortMessage ? juce::Rectangle<int> (card.getX() + 24, card.getY() + 34, card.getWidth() - 48, 48)
                        : juce::Rectangle<int> (card.getX() + 24, card.getY() + 52, card.getWidth() - 48, 70);
}

juce::Font ConfirmCancelPanel::fontOf (Part part)
{
    return getPresetFont (part == Part::title ? dialogTitleFontSize : dialogMessageFontSize);
}

juce::Rectangle<int> ConfirmCancelPanel::areaOf (Part part) const
{
    if (part == Part::title)
        return geometry::layoutDialog (getLocalBounds(), cancelButton.isVisible() && ! progressShown).card.withHeight (titleHeight);
    return messageArea (part == Part::progressLine);
}

float ConfirmCancelPanel::roomForName (Part part) const
{
    // No wider than a line: a name that ran over both lines of a message would leave it hard to read.
    return (float) areaOf (part).getWidth();
}

// A title is one line that is cut with an ellipsis and never squeezed, so narrowestScale has no
// effect on it. It is laid out at the origin first, then moved to the centre of its area.
juce::GlyphArrangement ConfirmCancelPanel::layOutAt (const juce::String& text, Part part, float narrowestScale) const
{
    const auto area = areaOf (part).toFloat();
    juce::GlyphArrangement laidOut;
    if (part == Part::title)
    {
        laidOut.addCurtailedLineOfText (fontOf (part), text, 0.0f, 0.0f, area.getWidth(), true);
        laidOut.justifyGlyphs (0, laidOut.getNumGlyphs(), area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred);
    }
    else
    {
        laidOut.addFittedText (fontOf (part), text, area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred,
                               linesOf (part), narrowestScale);
    }
    return laidOut;
}

// Compares the characters actually laid out with the text asked for: "Factory Bank" cut to
// "Factory..." differs, while a mere line break does not.
bool ConfirmCancelPanel::holdsWhole (juce::GlyphArrangement& laidOut, const juce::String& text)
{
    // What does not fit is cut and ends in an ellipsis.
    juce::String shown;
    for (int i = 0; i < laidOut.getNumGlyphs(); ++i)
        shown += juce::String::charToString (laidOut.getGlyph (i).getCharacter());
    return withoutWhitespace (shown) == withoutWhitespace (text);
}

// Tries the glyphs at full width first. The second attempt passes 0, which addFittedText takes as
// the framework's default limit for squeezing; a text too long even for that is still cut.
juce::GlyphArrangement ConfirmCancelPanel::layOut (const juce::String& text, Part part) const
{
    auto laidOut = layOutAt (text, part, fullWidth);
    if (part == Part::title || holdsWhole (laidOut, text))
        return laidOut;

    // Only a text whose own words do not fit is squeezed, as far as the framework squeezes a fitted text.
    return layOutAt (text, part, 0.0f);
}

// True also for a text that fits only when squeezed; showsWholeAtFullWidth() is the stricter
// question. Both measure against the card as it is laid out at the time of the call.
bool ConfirmCancelPanel::showsWhole (const juce::String& text, Part part) const
{
    auto laidOut = layOut (text, part);
    return holdsWhole (laidOut, text);
}

bool ConfirmCancelPanel::showsWholeAtFullWidth (const juce::String& text, Part part) const
{
    auto laidOut = layOutAt (text, part, fullWidth);
    return holdsWhole (laidOut, text);
}

void ConfirmCancelPanel::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (0.65f));

    const auto layout = geometry::layoutDialog (getLocalBounds(), cancelButton.isVisible() && ! progressShown);
    const auto& card = layout.card;
    g.setColour (juce::Colour (colours::dialogCard));
    g.fillRect (card);

    g.setColour (juce::Colours::white);
    layOut (title, Part::title).draw (g);

    // The line of a text dialog shares the progress line's area, as both have something below it.
    // lineDrop shifts only the drawing, so the layout matches the one dropBelowTitle() measured.
    const auto messagePart = textInput || progressShown ? Part::progressLine : Part::message;
    layOut (message, messagePart).draw (g, juce::AffineTransform::translation (0.0f, messagePart == Part::progressLine ? (float) lineDrop : 0.0f));

    // Work without a bar value shows its title and line alone.
    if (progressShown && progress && progress->bar)
    {
        const auto bar = layout.progressBar.toFloat();
        const auto fraction = juce::jlimit (0.0f, 1.0f, *progress->bar);
        g.setColour (juce::Colour (colours::rule));
        g.fillRoundedRectangle (bar, bar.getHeight() / 2.0f);
        if (fraction > 0.0f)
        {
            g.setColour (juce::Colour (colours::accent));
            // The filled part is never narrower than the bar is high, which keeps its ends round:
            // at a width of 300, a height of 8 and a fraction of 0.01, it is 8 wide, not 3.
            g.fillRoundedRectangle (bar.withWidth (juce::jmax (bar.getHeight(), bar.getWidth() * fraction)), bar.getHeight() / 2.0f);
        }
    }
}
} // namespace plain_preset_manager::gui::presets
