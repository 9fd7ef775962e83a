#pragma once

#include "presets/TaskProgress.h"
#include "presets/browser/ConfirmCancelPanel.h"

#include <memory>
#include <optional>
#include <vector>

namespace plain_preset_manager::gui::presets
{
/** Shows the browser's background work (archive export and import, pack deletion, picture checks)
    in its dialog panel while it runs, read from each task's progress a few times a second: the task
    that is running, else the first one waiting, with a bar and a Cancel that stops it. */
class TaskProgressDisplay : private juce::Timer
{
public:
    using TaskProgress = plain_preset_manager::presets::TaskProgress;
    using Describe = std::function<juce::String (const TaskProgress&)>;

    explicit TaskProgressDisplay (ConfirmCancelPanel& panelToShowIn);
    ~TaskProgressDisplay() override;

    /** Shows the task until finished() is called with the id returned. */
    int add (const juce::String& title, std::shared_ptr<const TaskProgress> progress, Describe describe);
    void finished (int id);

    bool isShowingAny() const noexcept { return ! tasks.empty(); }

    /** What the display shows now; the timer calls it. */
    void refresh();

    /** Stops the task shown; it stays shown until it has stopped. */
    void cancelShown();

private:
    void timerCallback() override { refresh(); }

    struct Task
    {
        int id;
        juce::String title;
        std::shared_ptr<const TaskProgress> progress;
        Describe describe;
        std::optional<float> barAtStop; // as it stood when Cancel was clicked
    };

    Task* shownTask();

    ConfirmCancelPanel& panel;
    std::vector<Task> tasks;
    int nextId = 1;

    JUCE_DECLARE_NON_COPYABLE (TaskProgressDisplay)
};
} // namespace plain_preset_manager::gui::presets
