#include "gui/toolkit/LinkOpener.h"

#include <mutex>

namespace vandrelith
{
namespace
{
// Any thread may open a link; replacing the opener is rare (tests), so a plain lock will do.
std::mutex openerLock;

LinkOpener::Function& currentOpener()
{
    static LinkOpener::Function opener;
    return opener;
}
} // namespace

void LinkOpener::open (const juce::URL& url)
{
    Function opener;
    {
        const std::lock_guard<std::mutex> lock (openerLock);
        opener = currentOpener();
    }

    if (opener != nullptr)
        opener (url);
    else
        openInDefaultBrowser (url);
}

LinkOpener::Function LinkOpener::replace (Function opener)
{
    const std::lock_guard<std::mutex> lock (openerLock);
    return std::exchange (currentOpener(), std::move (opener));
}

void LinkOpener::openInDefaultBrowser (const juce::URL& url)
{
    juce::Thread::launch ([url] { url.launchInDefaultBrowser(); });
}
} // namespace vandrelith
