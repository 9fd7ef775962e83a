#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace vandrelith
{
/** Gives the native window the editor sits in a background colour of the display's own, so that a
    new window shows that colour (the theme's) from the moment it is mapped until the editor's first
    picture, instead of what lay behind it: a host shows a window before the editor can paint, and
    the editor paints only in its turn. Message thread only. */
class WindowBackground
{
public:
    /** Gives the window of `editor`, if it is in one, the colour (asking the display only for a new
        window or a new colour), and sends the framework's requests so far: a host shows its own window
        around ours right after it opened the editor, and the framework's map of ours would otherwise
        wait for the next idle call. */
    void apply (juce::Component& editor, juce::Colour colour);

private:
    juce::ComponentPeer* peer = nullptr;
    void* window = nullptr;
    juce::Colour colour;
};
} // namespace vandrelith
