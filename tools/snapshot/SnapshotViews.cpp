/*
 * Keeps one process-wide list of named view builders, filled by static Registration objects and
 * read back by name or as a sorted copy. findView returns a pointer into that list, so a
 * registration made later can leave the pointer dangling.
 */
#include "SnapshotViews.h"

#include "gui/toolkit/Layout.h"

#include <algorithm>
#include <iostream>

namespace vandrelith::snapshot
{
namespace
{
    // Built on first use: registrations run during static initialisation, in no fixed file order.
    std::vector<Entry>& entries()
    {
        static std::vector<Entry> list;
        return list;
    }
}

int Environment::pixels (float designUnits) const
{
    return Layout::toPixels (designUnits, scale);
}

Registration::Registration (const char* name, const char* description, Builder build)
{
    if (findView (name) != nullptr)
    {
        std::cerr << "vandrelith_snapshot: the view name '" << name << "' is registered twice\n";
        return;
    }

    entries().push_back ({ name, description, std::move (build) });
}

std::vector<Entry> registeredViews()
{
    // Sorts a copy, so the list keeps its registration order and pointers from findView stay on
    // their entries.
    auto sorted = entries();
    std::sort (sorted.begin(), sorted.end(), [] (const Entry& a, const Entry& b) { return a.name < b.name; });
    return sorted;
}

const Entry* findView (const juce::String& name)
{
    for (const auto& entry : entries())
        if (entry.name == name)
            return &entry;

    return nullptr;
}
} // namespace vandrelith::snapshot
