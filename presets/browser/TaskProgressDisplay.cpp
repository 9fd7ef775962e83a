/*
 * Keeps a list of background tasks and draws one of them into the dialog panel. add() appends a
 * task and starts the timer, whose refresh() picks the task to show and reads its progress;
 * finished() drops a task and closes the dialog with the last one. The panel's Cancel comes back
 * through cancelShown().
 */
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
    panel.onCancelProgress = [this] { cancelShown(); };
}

TaskProgressDisplay::~TaskProgressDisplay()
{
    stopTimer();
    // The callback holds this, so it must not outlive the display.
    panel.onCancelProgress = nullptr;
}

int TaskProgressDisplay::add (const juce::String& title, std::shared_ptr<const TaskProgress> progress, Describe describe)
{
    const auto id = nextId++;
    tasks.push_back ({ id, title, std::move (progress), std::move (describe), std::nullopt });
    // Draws at once instead of waiting 100 ms for the first tick.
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

TaskProgressDisplay::Task* TaskProgressDisplay::shownTask()
{
    if (tasks.empty())
        return nullptr;

    // The first task in order of adding that has left the waiting stage: with A waiting and B
    // running, B is shown. The pointer returned holds only until tasks changes.
    const auto running = std::find_if (tasks.begin(), tasks.end(), [] (const Task& task)
    {
        return task.progress->stage.load (std::memory_order_acquire) != TaskProgress::Stage::waiting;
    });
    return running != tasks.end() ? &*running : &tasks.front();
}

void TaskProgressDisplay::refresh()
{
    const auto* shown = shownTask();
    if (shown == nullptr)
        return;

    const auto& now = *shown->progress;
    ConfirmCancelPanel::Progress view;
    view.title = shown->title;
    view.bar = now.fraction();

    // A stopped task shows until it says it is over, its bar held where Cancel found it.
    if (now.isCancelled() && now.canBeCancelled())
    {
        view.message = "Stopping" + juce::String::fromUTF8 ("\xe2\x80\xa6", 3);
        view.bar = shown->barAtStop;
    }
    else
    {
        view.message = shown->describe (now);
        view.canCancel = now.canBeCancelled();
    }
    panel.showProgress (view);
}

void TaskProgressDisplay::cancelShown()
{
    if (auto* shown = shownTask())
    {
        // Read before cancel(), so that refresh() can hold the bar there.
        shown->barAtStop = shown->progress->fraction();
        shown->progress->cancel();
    }
    refresh();
}
} // namespace plain_preset_manager::gui::presets
