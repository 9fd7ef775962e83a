#pragma once

#include <algorithm>
#include <vector>

/** Measured values of one kind (milliseconds, say), for the median and the extremes a bench prints. */
struct SampleSeries
{
    std::vector<double> values;

    void add (double value) { values.push_back (value); }
    double median() const
    {
        auto sorted = values;
        std::sort (sorted.begin(), sorted.end());
        return sorted.empty() ? 0.0 : sorted[sorted.size() / 2];
    }
    double longest() const { return values.empty() ? 0.0 : *std::max_element (values.begin(), values.end()); }
    double fastest() const { return values.empty() ? 0.0 : *std::min_element (values.begin(), values.end()); }
};
