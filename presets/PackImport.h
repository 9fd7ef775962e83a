#pragma once

#include "presets/PresetTypes.h"
#include "presets/TaskProgress.h"
#include "presets/TaskSteps.h"

#include <atomic>
#include <memory>

namespace plain_preset_manager::presets
{
class PresetManager;

/** One import of pack archives. Archives are unpacked, checked and installed in the background
    steps, which see the library only through values taken on the message thread; questions, the
    adoption of the rescan and the reports happen on the message thread. Imports treat the archives
    as untrusted (see PackArchiveReader) and replace an existing pack only once its successor is
    complete on disk. */
struct PackImport
{
    struct Started
    {
        std::shared_ptr<const TaskProgress> progress;
        /** Once the archives were unpacked, whether a pack of this plug-in was found (1) or not (0);
            -1 before. With steps that run at once it is known when start() returns. */
        std::shared_ptr<const std::atomic<int>> packsFound;
    };

    static Started start (PresetManager& library, std::shared_ptr<TaskSteps> steps, const juce::Array<juce::File>& archives,
                          PackImportCallbacks callbacks);
};
} // namespace plain_preset_manager::presets
