// The framework and test headers every editor test includes; compiled once for the whole gui_tests target.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>
