#include "presets/browser/TaskProgressDisplay.h"

#include <algorithm>

namespace plain_preset_manager::gui::presets
{
namespace
{
constexpr int refreshesPerSecond = 10;
} // namespace

TaskProgressDisplay::TaskProgressDisplay (ConfirmCancelPanel& panelToShowIn) : panel (panelToShowIn)
{
}

TaskProgressDisplay::~TaskProgressDisplay()
{
    stopTimer();
}

int TaskProgressDisplay::add (const juce::String& title, std::shared_ptr<const TaskProgress> progress, Describe describe)
{
    const auto id = nextId++;
    tasks.push_back ({ id, title, std::move (progress), std::move (describe) });
    refresh();
    startTimerHz (refreshesPerSecond);
    return id;
}

void TaskProgressDisplay::finished (int id)
{
    tasks.erase (std::remove_if (tasks.begin(), tasks.end(), [id] (const Task& task) { return task.id == id; }), tasks.end());
    if (! tasks.empty())
    {
        refresh();
        return;
    }

    stopTimer();
    panel.endProgress();
}

void TaskProgressDisplay::refresh()
{
    if (tasks.empty())
        return;

    const auto running = std::find_if (tasks.begin(), tasks.end(), [] (const Task& task)
    {
        return task.progress->stage.load (std::memory_order_acquire) != TaskProgress::Stage::waiting;
    });
    const auto& shown = running != tasks.end() ? *running : tasks.front();
    const auto message = shown.describe (*shown.progress);

    if (! panel.isShowingProgress() || panel.getTitle() != shown.title)
        panel.showProgress (shown.title, message);
    else
        panel.setProgressMessage (message);
}
} // namespace plain_preset_manager::gui::presets
