#include "gui/toolkit/PaintTurns.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace vandrelith
{
namespace
{
constexpr int mostHeldAreas = 64; // beyond this a new area joins the newest kept one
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

    // Every editor paints whole while all fit in the budget (one editor always does).
    double wholeCost = 0.0;
    for (const auto* gate : gates)
        wholeCost += gate->costMs();
    sharing = count > 1 && wholeCost > budgetMs;
    const auto turnShareMs = shareMs();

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

            const auto cost = sharing ? std::min (gate.costMs(), turnShareMs) : gate.costMs();
            const auto given = ! anyGiven || spent + cost <= budgetMs;
            if (given)
            {
                spent += cost;
                anyGiven = true;
            }
            else if (waitingPass && ! firstLeftOut)
            {
                firstLeftOut = index;
            }
            gate.turn = given;
            gate.open = given && ! sharing;
        }
    }
    firstNext = firstLeftOut.value_or ((start + 1) % count);

    // Released after every turn is known: a repaint lets through only what has a turn now. A gate
    // may go while its owner repaints, so the list is walked by index. Shares are let through once
    // the frame's updates have asked for what they change.
    if (! sharing)
        for (size_t i = 0; i < gates.size(); ++i)
            gates[i]->releaseHeld();
}

void PaintTurns::finishFrame()
{
    if (! sharing)
        return;

    const auto turnShareMs = shareMs();
    for (size_t i = 0; i < gates.size(); ++i)
        if (gates[i]->turn)
            gates[i]->releaseShare (turnShareMs);
}

double PaintTurns::shareMs() const
{
    return std::max (leastShareMs, sharesOfBudget * budgetMs / (double) std::max<size_t> (1, gates.size()));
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

void PaintTurns::Gate::notePaintCost (double milliseconds, double atMs, double pixels)
{
    // What a turn may cost: the costliest recent paint. The small repaints (a meter) an editor makes
    // between whole ones must not make it look cheap, or a frame giving turns by them overruns its
    // budget many times over. A pixel's cost is what the recent paints cost over the area they
    // painted, the larger ones weighing more.
    milliseconds = std::max (0.0, milliseconds);
    const auto sinceLastMs = std::max (0.0, atMs - lastPaintMs);
    const auto kept = std::exp2 (-sinceLastMs / costHalfLifeMs);
    lastPaintMs = atMs;
    recentCostMs = std::max (milliseconds, recentCostMs * kept);
    wantedCostMs *= kept;
    if (pixels > 0.0)
    {
        msPainted = msPainted * kept + milliseconds;
        pixelsPainted = pixelsPainted * kept + pixels;
    }
}

void PaintTurns::Gate::releaseHeld()
{
    const auto areas = std::move (held);
    held.clear();
    for (const auto& area : areas)
        owner.repaint (area);
}

void PaintTurns::Gate::releaseShare (double shareMs)
{
    if (held.empty())
        return;

    // While an editor asks for more than its share, what all of it would cost keeps the turns shares.
    double heldPixels = 0.0;
    for (const auto& area : held)
        heldPixels += (double) area.getWidth() * (double) area.getHeight();
    const auto ownerPixels = (double) owner.getWidth() * (double) owner.getHeight();
    const auto perPixel = msPerPixel();
    wantedCostMs = std::max (wantedCostMs, perPixel * std::min (heldPixels, ownerPixels));

    // Oldest first, as much as the share paints; an area larger than the whole share goes in bands
    // from its top, at least one a turn.
    const auto allowed = perPixel > 0.0 ? shareMs / perPixel : std::numeric_limits<double>::infinity();
    double released = 0.0;
    while (! held.empty())
    {
        auto area = held.front();
        const auto pixels = (double) area.getWidth() * (double) area.getHeight();
        if (released + pixels > allowed)
        {
            if (released > 0.0)
                break;

            const auto rows = std::max (leastBandHeight, (int) (allowed / std::max (1, area.getWidth())));
            if (rows < area.getHeight())
            {
                letThrough (area.removeFromTop (rows));
                held.front() = area;
                break;
            }
        }
        held.pop_front();
        letThrough (area);
        released += pixels;
    }
}

void PaintTurns::Gate::paintWholeNow()
{
    held.clear();
    letThrough (owner.getLocalBounds());
}

void PaintTurns::Gate::letThrough (juce::Rectangle<int> area)
{
    const juce::ScopedValueSetter<bool> openNow (open, true);
    owner.repaint (area);
}

void PaintTurns::Gate::hold (juce::Rectangle<int> area)
{
    if (area.isEmpty())
        return;
    for (const auto& kept : held)
        if (kept.contains (area))
            return;

    held.erase (std::remove_if (held.begin(), held.end(), [&] (const auto& kept) { return area.contains (kept); }), held.end());
    if ((int) held.size() >= mostHeldAreas)
        held.back() = held.back().getUnion (area);
    else
        held.push_back (area);
}

void PaintTurns::Gate::paint (juce::Graphics& g)
{
    // The owner paints inside its parent's window as it would without us. Where editors do not all
    // paint whole, a turn is one paint: what is asked for after it waits for the editor's next turn.
    // A pixel's cost is learnt from the area let through for the paint (or its clip, for a paint the
    // window asked for itself).
    const auto start = juce::Time::getMillisecondCounterHiRes();
    open = ! turns.sharing; // while every editor paints whole, a turn lasts the frame
    owner.paintEntireComponent (g, false);
    const auto end = juce::Time::getMillisecondCounterHiRes();

    const auto ownerPixels = (double) owner.getWidth() * (double) owner.getHeight();
    const auto clip = g.getClipBounds().getIntersection (owner.getLocalBounds());
    const auto pixels = pixelsLetThrough > 0.0 ? std::min (pixelsLetThrough, ownerPixels)
                                               : (double) clip.getWidth() * (double) clip.getHeight();
    pixelsLetThrough = 0.0;
    notePaintCost (end - start, end, pixels);
}

bool PaintTurns::Gate::invalidateAll() { return invalidate (owner.getLocalBounds()); }

bool PaintTurns::Gate::invalidate (const juce::Rectangle<int>& area)
{
    const auto inside = area.getIntersection (owner.getLocalBounds());
    if (open)
    {
        pixelsLetThrough += (double) inside.getWidth() * (double) inside.getHeight();
        return true;
    }

    hold (inside);
    return false;
}
} // namespace vandrelith
