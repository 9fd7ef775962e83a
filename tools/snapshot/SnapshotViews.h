#pragma once

#include "gui/toolkit/Context.h"
#include "gui/toolkit/ThemeColours.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

class AudioPluginAudioProcessor;

/** The views the snapshot command can render. Each area of the editor registers its views from a
    file of its own (ToolkitViews.cpp, ...) with one static Registration per view, so adding a view
    touches no shared list. */
namespace vandrelith::snapshot
{
/** What a view is built on: the processor after the signal has played, the context, and the
    look-and-feel already at the requested scale, theme and signature colour. */
struct Environment
{
    AudioPluginAudioProcessor& processor;
    Context& context;
    LookAndFeel& lookAndFeel;
    float scale;
    Theme theme;

    /** A design length in pixels at the snapshot's scale (rounded, halves to even). */
    int pixels (float designUnits) const;
};

/** Builds the view at its final pixel size; the snapshot is the component's bounds. */
using Builder = std::function<std::unique_ptr<juce::Component> (Environment&)>;

struct Entry
{
    juce::String name;
    juce::String description;
    Builder build;
};

/** Registers a view at start-up; names are unique (a second one with a taken name is refused). */
struct Registration
{
    Registration (const char* name, const char* description, Builder build);
};

/** Every registered view, sorted by name. */
std::vector<Entry> registeredViews();

/** The view of that name, or null. */
const Entry* findView (const juce::String& name);
} // namespace vandrelith::snapshot
