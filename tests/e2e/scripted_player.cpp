#include "scripted_player.h"

#include "game/hazard_schedule.h"
#include "game/movement.h"

#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <utility>

namespace
{
// After a stall the game catches up one tick an iteration, so the hazard can
// move twice before the player sees it once: watching three moves ahead leaves
// room for a missed picture and for the arrow to be shown.
constexpr std::size_t kLookahead = 3;

// An arrow that the game has not shown by then was lost, e.g. while another
// window had the focus.
constexpr auto kArrowShownWithin = 2s;

struct ArrowMove
{
    unsigned long keysym = XK_VoidSymbol;
    CellIndex target = kNoCell;
};

// The legal arrow from `from` whose target scores highest, first one on a tie.
template <typename Score> ArrowMove bestArrow(CellIndex from, Score score)
{
    const std::array<std::pair<unsigned long, sf::Keyboard::Key>, 4> arrows{{{XK_Left, sf::Keyboard::Key::Left},
                                                                             {XK_Right, sf::Keyboard::Key::Right},
                                                                             {XK_Up, sf::Keyboard::Key::Up},
                                                                             {XK_Down, sf::Keyboard::Key::Down}}};
    ArrowMove best;
    for (const auto& [keysym, key] : arrows)
    {
        const std::optional<CellIndex> target = arrowKeyTarget(key, from);
        if (target && (best.target == kNoCell || score(*target) > score(best.target)))
            best = {keysym, *target};
    }
    return best;
}
}  // namespace

bool ScriptedPlayer::play(const Frame& frame)
{
    if (frame.cellWith(Look::Green) != kNoCell)
        return true;
    const CellIndex seen = frame.cellWith(Look::Hazard);
    if (seen != kNoCell && seen != hazardCell_)
        follow(seen);

    const CellIndex shown = frame.cellWith(Look::Player);
    if (shown == kNoCell)
        return false;
    if (shown != cell_)
    {
        if (std::chrono::steady_clock::now() - tapped_ < kArrowShownWithin)
            return false;  // the last arrow is still on its way: the next one must start where it ends
        cell_ = shown;
    }
    const std::size_t here = safety(cell_);
    if (here > kLookahead)
        return false;
    const ArrowMove move = bestArrow(cell_, [this](CellIndex c) { return safety(c); });
    // Never onto the hazard nor onto its next cell: the arrow may land after that move.
    if (safety(move.target) > std::max<std::size_t>(here, 1))
        tapArrow(move.keysym, move.target);
    return false;
}

bool ScriptedPlayer::stepAside()
{
    const CellIndex shown = x_.capture().cellWith(Look::Player);
    if (shown != kNoCell)
        cell_ = shown;
    const ArrowMove move = bestArrow(cell_, [this](CellIndex c) { return safety(c); });
    tapArrow(move.keysym, move.target);
    return waitUntil([&] { return x_.capture().cellWith(Look::Player) == move.target; }, kArrowShownWithin);
}

std::size_t ScriptedPlayer::safety(CellIndex cell) const
{
    if (cell == hazardCell_)
        return 0;
    for (std::size_t ahead = 0; ahead < kLookahead; ++ahead)
    {
        const std::size_t row = nextRow_ + ahead;
        if (row < kHazardScheduleRows && HazardSchedule[row].cell == cell)
            return ahead + 1;
    }
    return kLookahead + 1;
}

void ScriptedPlayer::follow(CellIndex seen)
{
    hazardCell_ = seen;
    // The nearest row with that cell, passing over rows whose pictures were
    // missed. A later match could put this place ahead of the hazard and hide a
    // move still to come; falling behind instead is covered by the lookahead.
    std::size_t row = nextRow_;
    while (row < kHazardScheduleRows && HazardSchedule[row].cell != seen)
        ++row;
    if (row < kHazardScheduleRows)
        nextRow_ = row + 1;
}

void ScriptedPlayer::tapArrow(unsigned long keysym, CellIndex target)
{
    x_.tapKey(keysym);
    x_.flush();
    cell_ = target;
    tapped_ = std::chrono::steady_clock::now();
}
