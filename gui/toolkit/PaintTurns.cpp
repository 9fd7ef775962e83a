#include "gui/toolkit/PaintTurns.h"

#include "gui/toolkit/FrameUpdates.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace vandrelith
{
namespace
{
constexpr int mostHeldAreas = 64;          // beyond this the areas kept become the one around them all
constexpr double updateHalfLifeMs = 1000.0; // an editor's update cost follows a costlier one at once, cheaper ones over seconds
constexpr double olderTurnsWeigh = 0.5;     // per turn, in what its turns paint: a smaller one is followed over a few turns
constexpr double olderPaintsWeigh = 0.75;  // per paint, in what a pixel costs
constexpr double longestBudgetMs = 1000.0;

/** The costliest recent one: a value that decays by half a half-life apart from the last. */
double followLargest (double recent, double& lastAtMs, double value, double atMs)
{
    const auto kept = std::exp2 (-std::max (0.0, atMs - lastAtMs) / updateHalfLifeMs);
    lastAtMs = atMs;
    return std::max (std::max (0.0, value), recent * kept);
}

double pixelsIn (const juce::RectangleList<int>& areas)
{
    double pixels = 0.0;
    for (const auto& area : areas)
        pixels += (double) area.getWidth() * (double) area.getHeight();
    return pixels;
}

void addArea (juce::RectangleList<int>& areas, juce::Rectangle<int> area)
{
    areas.add (area);
    if (areas.getNumRectangles() > mostHeldAreas)
        areas = juce::RectangleList<int> (areas.getBounds());
}
} // namespace

PaintTurns& PaintTurns::shared()
{
    static PaintTurns turns (budgetFromEnvironment(), FrameUpdates::workOfThreadMs, FrameUpdates::timeOfWorkMs,
                             &IdleCallBudget::shared());
    return turns;
}

double PaintTurns::budgetFromEnvironment()
{
    const auto* text = std::getenv ("VANDRELITH_PAINT_BUDGET_MS");
    if (text == nullptr || *text == '\0')
        return defaultBudgetMs;

    char* end = nullptr;
    const auto value = std::strtod (text, &end);
    if (end == text || *end != '\0' || ! std::isfinite (value) || value < 0.0 || value > longestBudgetMs)
        return defaultBudgetMs;
    return value;
}

PaintTurns::PaintTurns (double budget, WorkClock clockOfWork, WorkClock clockOfTime, IdleCallBudget* stretchBudget)
    : budgetMs (budget), workClock (std::move (clockOfWork)), timeClock (clockOfTime ? std::move (clockOfTime) : workClock),
      stretch (stretchBudget)
{
}

void PaintTurns::add (Gate& gate) { gates.push_back (&gate); }

void PaintTurns::remove (Gate& gate)
{
    gates.erase (std::remove (gates.begin(), gates.end(), &gate), gates.end());
    byWaiting.erase (std::remove (byWaiting.begin(), byWaiting.end(), &gate), byWaiting.end());
    firstFrames.erase (std::remove (firstFrames.begin(), firstFrames.end(), &gate), firstFrames.end());
}

void PaintTurns::startFrame()
{
    ++frameCount;
    firstFrames.clear();

    // An editor waits from the frame it began to wait in until its turn.
    askWindowsForFirstFrames();
    byWaiting = gates;
    for (auto* gate : byWaiting)
        if (! gate->isWaiting())
            gate->waitingSince = -1;
        else if (gate->waitingSince < 0)
            gate->waitingSince = frameCount;

    // A turn not yet painted goes on (the editor's window paints at its own display refresh, and the
    // work the turn was given to may come at a timer of its own); then the windows that show no
    // picture yet (come on screen, new or again), then the changes of those that do; each in the
    // order they began to wait (of those that began together, the one whose last turn is oldest
    // first), as long as they fit. A window comes on screen once per showing, so a change waits at
    // most a turn more per window shown meanwhile. An editor with nothing to paint needs no turn:
    // what it asks for before the next frame waits for that frame. An editor alone in the process
    // paints whatever it asks for.
    const auto goesOn = [] (const Gate& gate)
    {
        return gate.turn && (gate.awaitingPaint || gate.turnAwaitsWork) && gate.framesAwaitingPaint < framesAPaintMayTake;
    };
    std::stable_sort (byWaiting.begin(), byWaiting.end(), [&] (const Gate* a, const Gate* b)
    {
        if (goesOn (*a) != goesOn (*b))
            return goesOn (*a);
        if (a->isWaiting() != b->isWaiting())
            return a->isWaiting();
        if (a->firstFrameWaits != b->firstFrameWaits)
            return a->firstFrameWaits;
        if (a->waitingSince != b->waitingSince)
            return a->waitingSince < b->waitingSince;
        return a->lastTurnFrame < b->lastTurnFrame;
    });

    // New turns fit in the frame's budget and in what is left of the host's idle call (or run of
    // messages), costed at what the editor's paints take in real time lately. The first new turn
    // always fits the frame, and may be the stretch's one piece of work that overruns it (spent or
    // not): every stretch gives the editor first in order its turn, however costly its paint. What
    // does not fit waits for the next frame with all behind it.
    const auto alone = gates.size() <= 1;
    std::vector<bool> given (byWaiting.size(), alone);
    const auto stretchLeftMs = stretch != nullptr ? stretch->remainingMs() : std::numeric_limits<double>::infinity();
    double spent = 0.0, spentOfStretch = 0.0;
    auto anyGiven = false, anyNewGiven = false;
    allFit = true;
    for (size_t i = 0; i < byWaiting.size() && ! alone; ++i)
    {
        const auto& gate = *byWaiting[i];
        if (goesOn (gate))
        {
            given[i] = anyGiven = true;
            spent += gate.costMs();
            spentOfStretch += gate.realTimeCostMs();
            continue;
        }
        if (! gate.isWaiting())
            continue;

        const auto cost = gate.costMs();
        const auto realCost = gate.realTimeCostMs();
        const auto fitsTheFrame = ! anyGiven || spent + cost <= budgetMs;
        const auto overruns = spentOfStretch + realCost > stretchLeftMs;
        const auto fitsTheStretch = ! overruns || (! anyNewGiven && stretch->mayOverrun());
        if (fitsTheFrame && fitsTheStretch)
        {
            if (overruns)
                stretch->overrunTaken();
            given[i] = anyGiven = anyNewGiven = true;
            spent += cost;
            spentOfStretch += realCost;
        }
        else
        {
            // None passes the first that does not fit: a cheaper turn given now would go on into
            // the next frame and keep it waiting there too.
            allFit = false;
            break;
        }
    }

    // Every turn is known before any is let through: a repaint lets through only what has a turn
    // now. A gate may go while its owner repaints, so the gates are looked up again.
    const auto order = byWaiting;
    for (size_t i = 0; i < order.size(); ++i)
        if (! given[i] && isTaking (*order[i]))
            order[i]->takeTurnAway();
    for (size_t i = 0; i < order.size(); ++i)
        if (given[i] && isTaking (*order[i]))
            order[i]->giveTurn (goesOn (*order[i]));
}

void PaintTurns::paintFirstFramesNow()
{
    const auto shown = std::exchange (firstFrames, {});
    for (auto* gate : shown)
        if (isTaking (*gate) && gate->window != nullptr)
            gate->window->paintFirstFrameNow();
}

void PaintTurns::askWindowsForFirstFrames()
{
    // A window may hide its editor's content as it answers: a gate may go while its owner repaints.
    const auto asked = gates;
    for (auto* gate : asked)
        if (isTaking (*gate) && gate->window != nullptr)
            gate->firstFrameWaits = gate->window->waitsForFirstFrame();
}

bool PaintTurns::anyFirstFrameWaits()
{
    askWindowsForFirstFrames();
    return std::any_of (gates.begin(), gates.end(), [] (const Gate* gate) { return gate->firstFrameWaits; });
}

double PaintTurns::pixelCostOfAnyMs() const noexcept
{
    double milliseconds = 0.0, pixels = 0.0;
    for (const auto* gate : gates)
    {
        milliseconds += gate->paintMsSum;
        pixels += gate->paintedPixelSum;
    }
    return pixels > 0.0 ? milliseconds / pixels : 0.0;
}

PaintTurns::Gate* PaintTurns::gateOf (const juce::Component& view)
{
    for (auto* component = &view; component != nullptr; component = component->getParentComponent())
        if (auto* image = component->getCachedComponentImage())
            if (auto* gate = dynamic_cast<Gate*> (image))
                return gate;
    return nullptr;
}

bool PaintTurns::hasTurn (const juce::Component& view)
{
    auto* gate = gateOf (view);
    return gate == nullptr || gate->askForTurn();
}

//==============================================================================
PaintTurns::Gate::Gate (juce::Component& ownerToGate, PaintTurns& turnsToTake) : owner (ownerToGate), turns (turnsToTake)
{
    turns.add (*this);
}

PaintTurns::Gate::~Gate() { turns.remove (*this); }

bool PaintTurns::Gate::askForTurn() noexcept
{
    // Alone, it has every frame's turn, also before its first frame (a view drawn off screen).
    if (turns.gates.size() <= 1)
        return true;
    if (! turn)
    {
        turnAskedFor = true;
        workComesLater = true;
    }
    return turn;
}

double PaintTurns::Gate::pixelsToPaint() const noexcept
{
    // One whose work waits for its turn will likely paint as much as its recent turns did, mostly
    // where it already asked to (a live view, a cell that moves).
    const auto whole = (double) owner.getWidth() * (double) owner.getHeight();
    auto pixels = pixelsIn (letOut) + pixelsIn (held);
    if (turnAskedFor)
        pixels = std::max (pixels, turnPixels);
    return firstFrameWaits ? whole : std::min (pixels, whole);
}

double PaintTurns::Gate::costMs() const noexcept
{
    // A paint costs what its pixels cost: an editor with a small change is cheap however costly
    // its last whole picture was.
    const auto pixels = pixelsToPaint();
    // Before its first frame the editor paints nothing of itself (its window shows nothing yet): it
    // will cost as much as any editor.
    const auto ownPerPixelMs = paintedPixelSum > 0.0 ? paintMsSum / paintedPixelSum : 0.0;
    const auto perPixelMs = firstFrameWaits || paintedPixelSum <= 0.0 ? std::max (ownPerPixelMs, turns.pixelCostOfAnyMs()) : ownPerPixelMs;
    return perPixelMs * pixels + (turnAskedFor || firstFrameWaits ? recentUpdateMs : 0.0);
}

double PaintTurns::Gate::realTimeCostMs() const noexcept { return inRealTime (costMs()); }

double PaintTurns::Gate::inRealTime (double workMs) const noexcept
{
    if (paintedPixelSum <= 0.0 && turns.pixelCostOfAnyMs() <= 0.0)
        return std::numeric_limits<double>::infinity();
    return workMs * (paintMsSum > 0.0 ? std::max (1.0, paintRealMsSum / paintMsSum) : 1.0);
}

void PaintTurns::Gate::notePaintCost (double milliseconds, double realMilliseconds, double pixels)
{
    // Weighed by their pixels, so small repaints with their fixed costs do not make a pixel look
    // dearer than it is.
    paintMsSum = paintMsSum * olderPaintsWeigh + std::max (0.0, milliseconds);
    paintRealMsSum = paintRealMsSum * olderPaintsWeigh + std::max (0.0, realMilliseconds);
    paintedPixelSum = paintedPixelSum * olderPaintsWeigh + std::max (0.0, pixels);
    if (turnHasWork)
        turnPixels = std::max (std::max (0.0, pixels), turnPixels * olderTurnsWeigh);
}

void PaintTurns::Gate::noteUpdateCost (double milliseconds, double atMs)
{
    recentUpdateMs = followLargest (recentUpdateMs, lastUpdateAtMs, milliseconds, atMs);
}

void PaintTurns::Gate::giveTurn (bool goingOn)
{
    if (goingOn)
        ++framesAwaitingPaint;
    else
    {
        lastTurnFrame = turns.frameCount;
        framesAwaitingPaint = 0;
    }

    turn = true;
    open = true;
    if (! goingOn)
    {
        turnHasWork = turnAskedFor;
        turnAwaitsWork = workComesLater;
    }
    turnAskedFor = false;
    workComesLater = false;
    waitingSince = -1;

    if (firstFrameWaits)
    {
        showFirstFrame();
        return;
    }

    // Everything asked for while it waited, in the one paint of this turn.
    const auto areas = std::exchange (held, {});
    for (const auto& area : areas)
        owner.repaint (area);
}

void PaintTurns::Gate::showFirstFrame()
{
    // The whole editor as it is now, in one paint.
    firstFrameWaits = false;
    turnHasWork = true;
    held.clear();
    if (window != nullptr)
        window->showFirstFrame();
    letThrough (owner.getLocalBounds());
    turns.firstFrames.push_back (this);
}

void PaintTurns::Gate::takeTurnAway()
{
    turn = false;
    open = false;
    awaitingPaint = false;
    turnAwaitsWork = false;
    framesAwaitingPaint = 0;
}

void PaintTurns::Gate::letThrough (juce::Rectangle<int> area)
{
    const juce::ScopedValueSetter<bool> openNow (open, true);
    owner.repaint (area);
}

void PaintTurns::Gate::paint (juce::Graphics& g)
{
    // The owner paints inside its parent's window as it would without us. Beside other editors a turn
    // is one paint: what is asked for after it waits for the editor's next turn.
    const auto pixels = letOut.isEmpty() ? (double) owner.getWidth() * (double) owner.getHeight() : pixelsIn (letOut);
    const auto start = turns.workClock();
    const auto startedAt = turns.nowMs();
    owner.paintEntireComponent (g, false);
    const auto endedAt = turns.nowMs();
    if (! contentHidden && ! firstFrameWaits) // its content hidden, it paints nothing of itself
        notePaintCost (turns.workClock() - start, endedAt - startedAt, pixels);
    turns.timeSpentPainting += std::max (0.0, endedAt - startedAt);

    letOut.clear();
    turnHasWork = false;
    turnAwaitsWork = false;
    awaitingPaint = false;
    framesAwaitingPaint = 0;
    if (turns.gates.size() > 1)
    {
        turn = false;
        open = false;
    }
}

bool PaintTurns::Gate::invalidateAll() { return invalidate (owner.getLocalBounds()); }

bool PaintTurns::Gate::invalidate (const juce::Rectangle<int>& area)
{
    const auto inside = area.getIntersection (owner.getLocalBounds());
    if (inside.isEmpty())
        return false;

    // An editor alone paints what it asks for, until the host's idle call has spent its budget: then
    // it keeps it for its next frame. What touches an area already let through and not painted yet
    // goes into that same paint, so that no view is painted partly as it was and partly as it is.
    const auto holdsForNextCall = turns.gates.size() <= 1 && turns.stretch != nullptr && turns.stretch->isSpent();
    if ((open && ! holdsForNextCall) || letOut.intersectsRectangle (inside))
    {
        addArea (letOut, inside);
        awaitingPaint = true;
        return true;
    }

    addArea (held, inside);
    return false;
}
} // namespace vandrelith
