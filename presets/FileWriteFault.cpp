/*
 * Keeps a process-wide list of the live faults and searches it when a write asks whether its step
 * should fail. Construction adds the object's address and destruction takes it out, both under one
 * mutex, with the list's size mirrored in an atomic counter. errorAt reads that counter first and
 * goes to the list only when it is not zero.
 */
#include "presets/FileWriteFault.h"

#include "presets/Utf8Text.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace plain_preset_manager::presets
{
namespace
{
// Writes only look at the faults when one is set, so they cost nothing but this load otherwise.
std::atomic<int> faultsSet { 0 };
std::mutex faultLock;
// Borrowed pointers in order of construction. A destructor takes its entry out under faultLock, so
// a search holding the lock never meets a destroyed fault.
std::vector<const FileWriteFault*> faults;
} // namespace

FileWriteFault::FileWriteFault (Step stepToFail, int errorToReport, juce::String namePart)
    : FileWriteFault (stepToFail, errorToReport, nullptr, std::move (namePart))
{
}

FileWriteFault::FileWriteFault (Step stepToHit, std::function<void()> actionToRun, juce::String namePart)
    : FileWriteFault (stepToHit, 0, std::move (actionToRun), std::move (namePart))
{
}

FileWriteFault::FileWriteFault (Step stepToHit, int errorToReport, std::function<void()> actionToRun, juce::String namePart)
    : step (stepToHit), error (errorToReport), action (std::move (actionToRun)), fileNamePart (std::move (namePart))
{
    // Registered only here in the body, when the members are built, so a writing thread can't find
    // a half-made fault.
    const std::scoped_lock lock (faultLock);
    faults.push_back (this);
    faultsSet.store ((int) faults.size(), std::memory_order_release);
}

FileWriteFault::~FileWriteFault()
{
    const std::scoped_lock lock (faultLock);
    faults.erase (std::remove (faults.begin(), faults.end(), this), faults.end());
    faultsSet.store ((int) faults.size(), std::memory_order_release);
}

int FileWriteFault::errorAt (Step step, const juce::File& target)
{
    // The overload below asks again; asking here spares the conversion of the name.
    if (faultsSet.load (std::memory_order_acquire) == 0)
        return 0;
    const auto name = target.getFileName().toStdString();
    return errorAt (step, name);
}

int FileWriteFault::errorAt (Step step, const std::string& fileName)
{
    if (faultsSet.load (std::memory_order_acquire) == 0)
        return 0;

    // A copy, because the fault may be destroyed once the lock is released and before the action
    // runs.
    std::function<void()> actionToRun;
    auto error = 0;
    {
        const std::scoped_lock lock (faultLock);
        const auto name = Utf8Text::toString (fileName.data(), fileName.size());
        for (const auto* fault : faults)
        {
            // A name that is not valid text can match only a fault whose name part is empty.
            if (fault->step != step || (fault->fileNamePart.isNotEmpty() && ! (name && name->contains (fault->fileNamePart))))
                continue;
            actionToRun = fault->action;
            error = fault->error;
            break;
        }
    }

    // Outside the lock: the action may never return (it ends the process, or waits to be ended).
    if (actionToRun != nullptr)
    {
        actionToRun();
        return 0;
    }
    return error;
}
} // namespace plain_preset_manager::presets
