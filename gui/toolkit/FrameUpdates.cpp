#include "gui/toolkit/FrameUpdates.h"

#include "gui/toolkit/FramePacer.h"
#include "gui/toolkit/PaintTurns.h"

#include <algorithm>
#include <limits>

#include <time.h>

namespace vandrelith
{
FrameUpdates& FrameUpdates::shared()
{
    static FrameUpdates updates (defaultBudgetMs, &PaintTurns::shared(), &FramePacer::shared(), workOfThreadMs,
                                 [] { return PaintTurns::shared().paintingMs(); }, &IdleCallBudget::shared());
    return updates;
}

double FrameUpdates::timeOfWorkMs() { return ManualUiClock::current() != nullptr ? 0.0 : juce::Time::getMillisecondCounterHiRes(); }

double FrameUpdates::workOfThreadMs()
{
    // Under a test's clock a frame is whatever the test makes it: each frame runs every update, however
    // slowly they run (a sanitizer, a busy machine), so the views show what the test set.
    return ManualUiClock::current() != nullptr ? 0.0 : callingThreadCpuMs();
}

double FrameUpdates::callingThreadCpuMs()
{
    timespec time {};
    if (::clock_gettime (CLOCK_THREAD_CPUTIME_ID, &time) != 0)
        return 0.0;
    return (double) time.tv_sec * 1000.0 + (double) time.tv_nsec / 1.0e6;
}

FrameUpdates::Client::Client (FrameUpdates& updates) : owner (updates)
{
    owner.add (*this);
}

FrameUpdates::Client::~Client()
{
    owner.remove (*this);
}

void FrameUpdates::Client::markChanged() noexcept
{
    marked.store (true, std::memory_order_release);
    owner.anyMarked.store (true, std::memory_order_release);
}

FrameUpdates::FrameUpdates (double budget, PaintTurns* paintTurns, FramePacer* framePacer, WorkClock clockOfWork,
                            WorkDoneClock workDoneClock, IdleCallBudget* stretchBudget)
    : budgetMs (budget), workClock (std::move (clockOfWork)), workDone (std::move (workDoneClock)), turns (paintTurns),
      stretch (stretchBudget), pacer (framePacer)
{
}

FrameUpdates::~FrameUpdates()
{
    stopTimer();
    if (clock != nullptr)
        clock->removeClient (*this);
}

void FrameUpdates::add (Client& client)
{
    clients.push_back (&client);
    followManualClock();
    updateTimer();
}

void FrameUpdates::remove (Client& client)
{
    const auto found = std::find (clients.begin(), clients.end(), &client);
    if (found == clients.end())
        return;

    // A client may go while a frame runs (an update that destroys a view): its slot is emptied now
    // and dropped after the frame.
    *found = nullptr;
    if (! running)
        clients.erase (std::remove (clients.begin(), clients.end(), nullptr), clients.end());
    updateTimer();
}

void FrameUpdates::followManualClock()
{
    auto* current = ManualUiClock::current();
    if (current == clock)
        return;

    if (clock != nullptr)
        clock->removeClient (*this);
    clock = current;
    if (clock != nullptr)
    {
        lastFrameMs = clock->nowMs();
        clock->addClient (*this);
    }
}

void FrameUpdates::updateTimer()
{
    const auto wanted = clock == nullptr && ! clients.empty();
    if (wanted != isTimerRunning())
    {
        if (wanted)
            startTimerHz (60);
        else
            stopTimer();
    }
}

void FrameUpdates::displayRefreshed()
{
    const auto now = UiClock::nowMs();
    lastDisplayRefreshMs = now;
    if (! stretchIsSpent())
        runFrame (now);
}

bool FrameUpdates::stretchIsSpent()
{
    // Once the host's idle call (or a run of messages without a wait) has spent its budget, no frame
    // starts (no updates, no turns, no paints) until the next: work that keeps coming cannot hold
    // one idle call for longer.
    return clock == nullptr && stretch != nullptr && stretch->isSpent();
}

void FrameUpdates::timerCallback()
{
    // The editors' display refresh drives the frames while it comes: this only stands in for it.
    const auto now = UiClock::nowMs();
    if (now - lastDisplayRefreshMs > 3.0 * shortestFrameGapMs && ! stretchIsSpent())
        runFrame (now);
}

double FrameUpdates::nextDueMs() const
{
    return clients.empty() ? std::numeric_limits<double>::infinity() : lastFrameMs + ManualUiClock::frameMs;
}

void FrameUpdates::fire (double nowMs)
{
    runFrame (nowMs);
    lastFrameMs = nowMs; // the clock's frames come at its pace, whatever ran in between
}

void FrameUpdates::clockDestroyed()
{
    clock = nullptr;
    updateTimer();
}

void FrameUpdates::idleCallFrame()
{
    const auto firstFrameWaits = turns != nullptr && turns->anyFirstFrameWaits();
    runFrame (UiClock::nowMs(), firstFrameWaits);
}

void FrameUpdates::runFrame (double nowMs, bool whateverThePace)
{
    // Frames closer than a display refresh are one. While the editors' frames cost more than their
    // share of the thread, the shared pacer stretches the time between frames: the views' updates,
    // and the painting they cause, come less often.
    // A host runs its idle call for as long as messages wait: a thread kept busy by frames (their
    // updates and paints, every editor's timers, the host's own work) would never return from it.
    // The next frame waits until the frames' work has taken at most its share of the real time since
    // the last one began: real time, as a busy machine that keeps the thread waiting in the middle
    // of a paint keeps the host waiting as long.
    const auto sinceLastFrame = nowMs - lastFrameMs; // negative: a test's clock started again
    const auto workNowMs = workDone && clock == nullptr ? workDone() + updatingMs : 0.0;
    const auto busyGapMs = std::min ((workNowMs - workDoneAtLastFrameMs) / threadShare, longestBusyGapMs);
    if (running
        || (! whateverThePace && sinceLastFrame >= 0.0
            && sinceLastFrame < std::max ({ shortestFrameGapMs, FramePacer::shared().refreshIntervalMs (nowMs), busyGapMs })))
        return;

    lastFrameMs = nowMs;
    workDoneAtLastFrameMs = workNowMs;
    if (pacer != nullptr)
        pacer->frameRan (nowMs);
    runMarkedUpdates();
}

void FrameUpdates::noteEditorsWaiting()
{
    // Each marked client's editor, found once a frame: an editor whose views wait for their updates
    // waits for a turn.
    gatesOfClients.assign (clients.size(), nullptr);
    if (turns == nullptr)
        return;

    for (size_t i = 0; i < clients.size(); ++i)
    {
        auto* client = clients[i];
        if (client == nullptr || ! client->marked.load (std::memory_order_acquire))
            continue;

        if (const auto* view = client->viewUpdated())
            if (auto* gate = PaintTurns::gateOf (*view); gate != nullptr && turns->owns (*gate))
            {
                gatesOfClients[i] = gate;
                gate->askForNextTurn();
            }
    }
}

void FrameUpdates::runMarkedUpdates()
{
    const auto anyChanges = anyMarked.exchange (false, std::memory_order_acq_rel);
    if (anyChanges)
        noteEditorsWaiting();
    if (turns != nullptr)
        turns->startFrame(); // before the updates, whose repaints then reach only the editors with a turn
    if (anyChanges)
        runUpdatesOfTurns();
    if (turns != nullptr)
        showFirstFrames();
}

void FrameUpdates::showFirstFrames()
{
    // A window's first frame shows its editor as it is now: its views, polled as its content showed,
    // all come up to date before it paints.
    const auto shown = turns->firstFramesOfThisFrame();
    for (auto* gate : shown)
        if (turns->isTaking (*gate))
            updateViewsIn (*gate);
    turns->paintFirstFramesNow();
}

void FrameUpdates::runUpdatesOfTurns()
{
    const auto start = workClock();
    const auto startedAt = timeOfWorkMs();
    const auto count = clients.size();
    auto next = count > 0 ? firstNext % count : 0;
    auto firstLeftOver = count;
    auto leftOver = false;
    auto updated = 0;
    updateCosts.clear();

    {
        const juce::ScopedValueSetter<bool> runningNow (running, true);
        for (size_t visited = 0; visited < count; ++visited, next = (next + 1) % count)
        {
            auto* client = clients[next];
            if (client == nullptr || ! client->marked.load (std::memory_order_acquire))
                continue;

            // An editor's views all come up to date on its turn, however long that takes (the
            // turns count it); a client in no editor runs while the budgets last, at least one a frame.
            auto* gate = gatesOfClients[next];
            const auto waits = gate != nullptr ? ! gate->hasTurn() : updated > 0 && (workClock() - start > budgetMs || stretchIsSpent());
            if (waits)
            {
                leftOver = true;
                if (gate == nullptr && firstLeftOver == count)
                    firstLeftOver = next;
                continue;
            }

            const auto before = gate != nullptr ? workClock() : 0.0;
            client->marked.store (false, std::memory_order_release);
            client->updateForFrame();
            ++updated;
            if (gate != nullptr)
                addUpdateCost (*gate, workClock() - before);
        }
    }

    updatingMs += std::max (0.0, timeOfWorkMs() - startedAt);
    firstNext = firstLeftOver < count ? firstLeftOver : next;
    clients.erase (std::remove (clients.begin(), clients.end(), nullptr), clients.end());
    if (leftOver)
        anyMarked.store (true, std::memory_order_release);

    // An update may close an editor: only gates still taking turns are told.
    const auto now = turns != nullptr ? turns->nowMs() : 0.0;
    for (const auto& [gate, costMs] : updateCosts)
        if (turns->isTaking (*gate))
            gate->noteUpdateCost (costMs, now);
}

void FrameUpdates::updateViewsIn (const PaintTurns::Gate& gate)
{
    if (running)
        return;

    {
        const juce::ScopedValueSetter<bool> runningNow (running, true);
        for (size_t i = 0; i < clients.size(); ++i) // an update may add or remove clients
        {
            auto* client = clients[i];
            if (client == nullptr || ! client->isMarked())
                continue;
            if (const auto* view = client->viewUpdated(); view != nullptr && PaintTurns::gateOf (*view) == &gate)
            {
                client->clearMark();
                client->updateForFrame();
            }
        }
    }
    clients.erase (std::remove (clients.begin(), clients.end(), nullptr), clients.end());
}

void FrameUpdates::addUpdateCost (PaintTurns::Gate& gate, double milliseconds)
{
    for (auto& entry : updateCosts)
        if (entry.first == &gate)
        {
            entry.second += milliseconds;
            return;
        }
    updateCosts.emplace_back (&gate, milliseconds);
}
} // namespace vandrelith
