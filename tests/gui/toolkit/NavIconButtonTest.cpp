/*
 * Checks how an icon button picks its colour, opacity, cursor and icon from its state, and when a
 * press counts as a click. Icon factories that record the colours asked of them stand in for real
 * icons, so most tests read the last recorded colour instead of looking at pixels. State is set
 * through public fields, followed by updateVisualState or refreshIcon to bring the look up to
 * date, while a simulated desktop pointer supplies hover and clicks. The last test covers only the
 * geometry of the icon area and a button without any icon.
 */
#include "gui/toolkit/LookAndFeel.h"
#include "gui/toolkit/NavIconButton.h"
#include "gui/support/ImageProbe.h"
#include "gui/support/Pointer.h"

#include <gtest/gtest.h>

using namespace vandrelith;
using vandrelith::test::DesktopPointer;

namespace
{
const juce::Colour normal { 0xFF808080 }, hover { 0xFFFFFFFF };

/** A square icon in the requested colour; remembers every colour asked for. */
struct RecordingFactory
{
    std::vector<juce::Colour> colours;

    // The returned function keeps a pointer to this object, so the recorder must stay where it is
    // for as long as a button may call the function.
    NavIconButton::IconFactory make()
    {
        return [this] (juce::Colour colour)
        {
            colours.push_back (colour);
            auto square = std::make_unique<juce::DrawablePath>();
            juce::Path path;
            path.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
            square->setPath (path);
            square->setFill (colour);
            return std::unique_ptr<juce::Drawable> (std::move (square));
        };
    }
};

/** A button in a window of its own, under a real pointer. */
struct ButtonOnDesktop
{
    // Colours and factory are set before updateVisualState, so the first colour recorded is
    // already that of the idle state.
    explicit ButtonOnDesktop (bool withFactory)
    {
        button.normalColour = normal;
        button.hoverColour = hover;
        if (withFactory)
            button.iconFactory = factory.make();
        button.onClick = [this] { ++clicks; };
        button.setBounds (0, 0, 40, 40);
        button.updateVisualState();
    }

    // Falls back to the default transparent colour when no icon was ever asked for, which equals
    // neither of the two test colours.
    juce::Colour lastColour() const { return factory.colours.empty() ? juce::Colour() : factory.colours.back(); }

    LookAndFeel lnf;
    // Declared before the button and therefore destroyed after it, because the button's icon
    // factory points back to this object.
    RecordingFactory factory;
    NavIconButton button { lnf, 20.0f, 0.85f };
    int clicks = 0;
};

bool showsHand (juce::Component& c) { return c.getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor); }
} // namespace

TEST (NavIconButton, anEnabledButtonTurnsToItsHoverColourUnderThePointerAndClicks)
{
    ButtonOnDesktop b (true);
    // The idle alpha of 0.85 given to the button does not show here: with a factory the state is
    // told by the icon's colour, and the button stays fully opaque.
    EXPECT_EQ (b.button.getAlpha(), 1.0f);
    EXPECT_EQ (b.lastColour(), normal);
    EXPECT_TRUE (showsHand (b.button));

    DesktopPointer pointer (b.button);
    pointer.moveTo ({ 20, 20 });
    EXPECT_EQ (b.lastColour(), hover);
    pointer.click ({ 20, 20 });
    EXPECT_EQ (b.clicks, 1);

    pointer.pause (1000);
    pointer.press ({ 20, 20 });
    // The drag ends at (35, 35), still inside the 40 by 40 button, so it is the movement that
    // cancels the click and not a release outside.
    pointer.dragTo ({ 35, 35 }); // a drag is not a click
    pointer.release();
    EXPECT_EQ (b.clicks, 1);

    pointer.leave();
    EXPECT_EQ (b.lastColour(), normal);
}

TEST (NavIconButton, disabledAndDisplayOnlyButtonsIgnoreThePointerAndOnlyTheDisabledOneIsDim)
{
    // A display-only button ignores the pointer just as a disabled one does but keeps its full
    // alpha, so the two flags differ only in the dimming.
    struct Case { const char* name; bool enabled, displayOnly; float alpha; };
    for (const auto& c : { Case { "disabled", false, false, 0.4f }, Case { "display only", true, true, 1.0f } })
    {
        ButtonOnDesktop b (true);
        b.button.enabled = c.enabled;
        b.button.displayOnly = c.displayOnly;
        // The constructor has already brought the button up to date as an enabled one, so the look
        // must be worked out again after the flags change.
        b.button.updateVisualState();
        EXPECT_NEAR (b.button.getAlpha(), c.alpha, 0.01f) << c.name;
        EXPECT_FALSE (showsHand (b.button)) << c.name;

        DesktopPointer pointer (b.button);
        pointer.moveTo ({ 20, 20 });
        EXPECT_EQ (b.lastColour(), normal) << c.name;
        pointer.click ({ 20, 20 });
        EXPECT_EQ (b.clicks, 0) << c.name;
    }
}

TEST (NavIconButton, withoutAFactoryTheAlphaShowsIdleHoverAndDisabled)
{
    ButtonOnDesktop b (false);
    EXPECT_NEAR (b.button.getAlpha(), 0.85f, 0.01f);

    DesktopPointer pointer (b.button);
    pointer.moveTo ({ 20, 20 });
    EXPECT_EQ (b.button.getAlpha(), 1.0f);
    pointer.leave();
    EXPECT_NEAR (b.button.getAlpha(), 0.85f, 0.01f);

    b.button.displayOnly = true;
    // The pointer really is over the button now, so an alpha of 0.85 instead of 1 shows that
    // display-only suppresses the hover.
    pointer.moveTo ({ 20, 20 });
    b.button.updateVisualState();
    EXPECT_NEAR (b.button.getAlpha(), 0.85f, 0.01f);

    // displayOnly is still set, so this also shows which flag wins: the disabled alpha of 0.4, not
    // the idle 0.85.
    b.button.enabled = false;
    b.button.updateVisualState();
    EXPECT_NEAR (b.button.getAlpha(), 0.4f, 0.01f);
}

TEST (NavIconButton, theActiveStateUsesItsOwnIconAndTheOverlayInTheHoverColour)
{
    LookAndFeel lnf;
    NavIconButton button (lnf, 20.0f, 1.0f);
    // One recorder for each factory, so that the checks can tell which icon was asked for and not
    // just in which colour.
    RecordingFactory plain, activeIcon, overlay;
    button.normalColour = normal;
    button.hoverColour = hover;
    button.iconFactory = plain.make();
    button.activeIconFactory = activeIcon.make();
    button.overlayFactory = overlay.make();

    button.refreshIcon();
    // The overlay factory is set, but an inactive button makes no overlay from it.
    EXPECT_EQ (button.getOverlay(), nullptr);
    EXPECT_TRUE (activeIcon.colours.empty());

    button.active = true;
    button.refreshIcon();
    // No pointer is involved: being active is enough for the hover colour.
    EXPECT_EQ (activeIcon.colours.back(), hover);
    EXPECT_EQ (overlay.colours.back(), hover);
    EXPECT_NE (button.getOverlay(), nullptr);

    // Disabling keeps the active icon but takes its highlight away, so the same factory is now
    // asked for the normal colour.
    button.enabled = false;
    button.refreshIcon();
    EXPECT_EQ (activeIcon.colours.back(), normal);

    button.activeIconFactory = nullptr; // active without an icon of its own: the plain icon in the hover colour
    button.enabled = true;
    button.refreshIcon();
    EXPECT_EQ (plain.colours.back(), hover);
}

TEST (NavIconButton, theIconSquareIsTheIconSizeAtTheScaleCutToTheButton)
{
    LookAndFeel lnf;
    NavIconButton button (lnf, 14.0f, 1.0f);
    button.setBounds (0, 0, 10, 30);
    // The side of 14 shrinks to the button's width of 10 and the square stays centred: (30 - 10) /
    // 2 = 10 from the top. Merely clipping a centred square of 14 would have left an area 10 by
    // 14.
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<float> (0.0f, 10.0f, 10.0f, 10.0f));

    lnf.setUiScale (1.5f);
    button.setBounds (0, 0, 40, 40);
    // The icon size follows the UI scale: 14 * 1.5 = 21, centred at (40 - 21) / 2 = 9.5.
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<float> (9.5f, 9.5f, 21.0f, 21.0f));

    button.useIconOffset = true;
    button.iconOffset = { 20.0f, 2.0f };
    // The offset replaces the centring and is scaled too: 20 * 1.5 = 30 and 2 * 1.5 = 3. Only 40 -
    // 30 = 10 of the width is left inside the button, so here the area is cut and no longer
    // square.
    EXPECT_EQ (button.getIconArea(), juce::Rectangle<float> (30.0f, 3.0f, 10.0f, 21.0f));

    // Nothing to draw without an icon.
    EXPECT_TRUE (vandrelith::test::boundsOfOpaquePixels (vandrelith::test::paintToImage (button)).isEmpty());
}
