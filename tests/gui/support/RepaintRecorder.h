#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith::test
{
/** Records what a component asks to be repainted, its own requests and its children's, in its
    coordinates: it stands in as the component's cached image, which every repaint request passes on
    its way to the window. While it is installed, painting the component draws nothing. */
class RepaintRecorder
{
public:
    explicit RepaintRecorder (juce::Component&);
    ~RepaintRecorder();

    /** The areas asked for since the last clear, each as asked. */
    const juce::RectangleList<int>& areas() const noexcept { return asked; }
    int requests() const noexcept { return asked.getNumRectangles(); }
    /** The pixels that would be painted again: the union of the areas. */
    juce::RectangleList<int> region() const;
    void clear() { asked.clear(); }

private:
    class Hook;
    juce::Component& component;
    juce::RectangleList<int> asked;

    JUCE_DECLARE_NON_COPYABLE (RepaintRecorder)
};
} // namespace vandrelith::test
