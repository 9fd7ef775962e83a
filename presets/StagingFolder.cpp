#include "presets/StagingFolder.h"

#include "presets/WholeFolderRemoval.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace plain_preset_manager::presets
{
std::unique_ptr<StagingFolder> StagingFolder::make (const juce::File& parent, const juce::String& holds, StagingName::Step step,
                                                    FileFailure* why)
{
    auto pattern = parent.getChildFile (StagingName::make (holds, step, "XXXXXX")).getFullPathName().toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        if (why != nullptr)
            *why = fileFailureFromErrno (errno);
        return nullptr;
    }

    // Locked at once: until then only its age keeps it from being taken for a leftover.
    juce::File made (juce::String::fromUTF8 (pattern.data(), (int) pattern.size()));
    auto lock = EntryLock::hold (made);
    return std::unique_ptr<StagingFolder> (new StagingFolder (std::move (made), std::move (lock)));
}

StagingFolder::~StagingFolder()
{
    if (! kept && WholeFolderRemoval::empty (folder))
        ::rmdir (folder.getFullPathName().toRawUTF8());
    lock.release();
}

void StagingFolder::keep()
{
    kept = true;
}
} // namespace plain_preset_manager::presets
