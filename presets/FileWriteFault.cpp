#include "presets/FileWriteFault.h"

#include <atomic>
#include <mutex>

namespace plain_preset_manager::presets
{
namespace
{
struct InjectedFault
{
    FileWriteFault::Step step {};
    int error = 0;
    juce::String fileNamePart;
};

// Writes only look at the fault when one is set, so they cost nothing but this load otherwise.
std::atomic<bool> faultSet { false };
std::mutex faultLock;
InjectedFault fault;
} // namespace

FileWriteFault::FileWriteFault (Step step, int error, juce::String fileNamePart)
{
    const std::scoped_lock lock (faultLock);
    jassert (! faultSet.load());
    fault = { step, error, std::move (fileNamePart) };
    faultSet.store (true, std::memory_order_release);
}

FileWriteFault::~FileWriteFault()
{
    const std::scoped_lock lock (faultLock);
    faultSet.store (false, std::memory_order_release);
    fault = {};
}

int FileWriteFault::errorAt (Step step, const juce::File& target)
{
    if (! faultSet.load (std::memory_order_acquire))
        return 0;

    const std::scoped_lock lock (faultLock);
    if (! faultSet.load (std::memory_order_relaxed) || fault.step != step)
        return 0;

    return target.getFileName().contains (fault.fileNamePart) ? fault.error : 0;
}
} // namespace plain_preset_manager::presets
