#include "gui/toolkit/PaintTurns.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vandrelith
{
namespace
{
constexpr int mostHeldRectangles = 16; // beyond this the held area is kept as its bounds
constexpr double costHalfLifeMs = 1000.0; // an editor's cost follows a costlier paint at once, cheaper ones over seconds
} // namespace

PaintTurns& PaintTurns::shared()
{
    static PaintTurns turns;
    return turns;
}

PaintTurns::PaintTurns (double budget) : budgetMs (budget) {}

void PaintTurns::add (Gate& gate) { gates.push_back (&gate); }

void PaintTurns::remove (Gate& gate)
{
    gates.erase (std::remove (gates.begin(), gates.end(), &gate), gates.end());
}

void PaintTurns::startFrame()
{
    const auto count = gates.size();
    if (count == 0)
        return;

    // Editors with repaints waiting go first, then the others: an editor without a turn keeps what
    // its timers and animations ask for until its next one. The first editor in turn always gets one.
    double spent = 0.0;
    auto anyGiven = false;
    std::optional<size_t> firstLeftOut;
    const auto start = firstNext % count;
    for (const auto waitingPass : { true, false })
    {
        for (size_t i = 0; i < count; ++i)
        {
            const auto index = (start + i) % count;
            auto& gate = *gates[index];
            if (gate.isWaiting() != waitingPass)
                continue;

            const auto given = ! anyGiven || spent + gate.costMs() <= budgetMs;
            if (given)
            {
                spent += gate.costMs();
                anyGiven = true;
            }
            else if (waitingPass && ! firstLeftOut)
            {
                firstLeftOut = index;
            }
            gate.turn = gate.open = given;
        }
    }
    firstNext = firstLeftOut.value_or ((start + 1) % count);

    // While every editor fits in the budget, a turn lasts the whole frame, as painting would without
    // turns; once any is left out, a turn ends with the editor's first paint.
    auto everyoneFits = true;
    for (const auto* gate : gates)
        everyoneFits = everyoneFits && gate->turn;
    for (auto* gate : gates)
        gate->lastsTheFrame = everyoneFits;

    // Released after every turn is known: a repaint lets through only what has a turn now. A gate
    // may go while its owner repaints, so the list is walked by index.
    for (size_t i = 0; i < gates.size(); ++i)
        if (gates[i]->turn)
            gates[i]->takeTurn (true);
}

PaintTurns::Gate* PaintTurns::gateOf (const juce::Component& view)
{
    for (auto* component = &view; component != nullptr; component = component->getParentComponent())
        if (auto* gate = dynamic_cast<Gate*> (component->getCachedComponentImage()))
            return gate;
    return nullptr;
}

bool PaintTurns::hasTurn (const juce::Component& view)
{
    const auto* gate = gateOf (view);
    return gate == nullptr || gate->hasTurn();
}

//==============================================================================
PaintTurns::Gate::Gate (juce::Component& ownerToGate, PaintTurns& turnsToTake) : owner (ownerToGate), turns (turnsToTake)
{
    turns.add (*this);
}

PaintTurns::Gate::~Gate() { turns.remove (*this); }

void PaintTurns::Gate::notePaintCost (double milliseconds, double atMs)
{
    // What a turn may cost: the costliest recent paint. The small repaints (a meter) an editor makes
    // between whole ones must not make it look cheap, or a frame giving turns by them overruns its
    // budget many times over.
    milliseconds = std::max (0.0, milliseconds);
    const auto sinceLastMs = std::max (0.0, atMs - lastPaintMs);
    lastPaintMs = atMs;
    recentCostMs = std::max (milliseconds, recentCostMs * std::exp2 (-sinceLastMs / costHalfLifeMs));
}

void PaintTurns::Gate::takeTurn (bool given)
{
    turn = open = given;
    if (! given || held.isEmpty())
        return;

    const auto area = held;
    held.clear();
    for (const auto& rectangle : area)
        owner.repaint (rectangle);
}

void PaintTurns::Gate::paint (juce::Graphics& g)
{
    // The owner paints inside its parent's window as it would without us. Where editors wait for
    // turns, a turn is one paint: what is asked for after it waits for the editor's next turn.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    open = lastsTheFrame;
    owner.paintEntireComponent (g, false);
    const auto end = juce::Time::getMillisecondCounterHiRes();
    notePaintCost (end - start, end);
}

bool PaintTurns::Gate::invalidateAll() { return invalidate (owner.getLocalBounds()); }

bool PaintTurns::Gate::invalidate (const juce::Rectangle<int>& area)
{
    if (open)
        return true;

    held.add (area.getIntersection (owner.getLocalBounds()));
    if (held.getNumRectangles() > mostHeldRectangles)
        held = juce::RectangleList<int> (held.getBounds());
    return false;
}
} // namespace vandrelith
