#pragma once

#include <vector>

namespace vandrelith
{
/** The horizontal sliders' row of thin vertical ticks, as numbers: where each tick stands, whether
    it lies in the lit span and how far its colour has faded from lit towards idle, plus the centre
    mark and the thumbs. The look-and-feel draws it; tests check it without drawing. */
struct TickRow
{
    struct Input
    {
        float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f; // the slider area
        bool twoValues = false;
        float value = 0.0f;                // one value: its position
        float low = 0.0f, high = 0.0f;     // two values: the thumb positions
        bool bipolar = false;              // lit from the horizontal centre
        bool inset = false;                // 2 x scale kept free at each end
        bool shortThumb = false;
        bool lightTheme = false;           // idle ticks are drawn wider there
        float scale = 1.0f;                // UI scale
    };

    struct Tick
    {
        float x = 0.0f;
        bool lit = false;
        float fade = 1.0f; // 0 the lit colour, 1 the idle colour
    };

    static TickRow layout (const Input&);

    std::vector<Tick> ticks;    // empty when the row has no length
    float centreY = 0.0f;
    float tickHalfHeight = 0.0f;
    float litWidth = 0.0f;      // line width of lit ticks
    float idleWidth = 0.0f;     // line width of idle ticks
    bool hasCentreMark = false;
    float centreX = 0.0f;
    float centreMarkHalfHeight = 0.0f;
    float centreMarkWidth = 0.0f;
    float centreMarkBrightness = 0.0f; // how much brighter than the idle colour
    std::vector<float> thumbs;  // x of each thumb
    float thumbHalfHeight = 0.0f;
    float thumbWidth = 0.0f;
};
} // namespace vandrelith
