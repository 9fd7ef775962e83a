#include "gui/toolkit/PolledView.h"

namespace vandrelith
{
void PolledView::pollAllIn (juce::Component& root)
{
    if (auto* polled = dynamic_cast<PolledView*> (&root))
        polled->pollNow();

    // A poll may add or remove children: the walk takes each one by its index again.
    for (int i = 0; i < root.getNumChildComponents(); ++i)
        if (auto* child = root.getChildComponent (i))
            pollAllIn (*child);
}
} // namespace vandrelith
