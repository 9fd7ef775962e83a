#pragma once

#include "gui/shell/CornerResizer.h"
#include "gui/shell/EditorFrameMetrics.h"
#include "gui/shell/ResizeDragPerFrame.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vandrelith
{
class UIState;

/** Holds the main view; the editor buffers it into an image while the window is dragged. */
class EditorContentHost : public juce::Component
{
public:
    EditorContentHost();
    ~EditorContentHost() override;

    bool isBuffered = false;
};

/** Masks the four corners outside the rounded content area over whatever the views draw there. */
class EditorFrameCornerCaps : public juce::Component
{
public:
    EditorFrameCornerCaps();
    void paint (juce::Graphics&) override;

    float cornerRadius = 0.0f;
};

/** The left, bottom and right edges of the window as invisible resize handles (never the top). A
    drag resizes once a frame, to the last size it asked for, and at its end. */
class InvisibleBorderResizer : public juce::ResizableBorderComponent
{
public:
    InvisibleBorderResizer (juce::Component& componentToResize, juce::ComponentBoundsConstrainer& constrainer);
    void paint (juce::Graphics&) override {}
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

private:
    ResizeDragPerFrame drag;
    Zone draggedZone;
};

/** The editor window's only child: a black surround (5/1010 of the width) around a rounded content
    area that holds the main view, rounded corners masked above the views, and the two resizers. After
    every layout it reports the content rectangle and UI scale through onMetrics. */
class EditorFrame : public juce::Component
{
public:
    /** The resizers resize `editor` through `constrainer`; the grip's double-click writes the UI state. */
    EditorFrame (juce::Component& editor, juce::ComponentBoundsConstrainer& constrainer, UIState& uiState);
    ~EditorFrame() override;

    /** Rebuilds the grip for a theme and signature colour (only when either changed). */
    void setCornerResizerAppearance (Theme theme, juce::Colour signatureColour);

    /** The colour of the rounded content area (the theme's window background); repaints on a change. */
    void setFrameColour (juce::Colour colour);
    juce::Colour getFrameColour() const noexcept { return frameColour; }

    void paint (juce::Graphics&) override;
    void resized() override;

    EditorContentHost contentHost;
    EditorFrameCornerCaps cornerCaps;
    InvisibleBorderResizer borderResizer;
    CornerResizer cornerResizer;
    juce::Colour frameColour { juce::Colours::black };
    std::function<void (const EditorFrameMetrics&)> onMetrics;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorFrame)
};
} // namespace vandrelith
