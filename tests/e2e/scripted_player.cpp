#include "scripted_player.h"

#include "game/hazard_schedule.h"
#include "game/movement.h"

#include <X11/keysym.h>

#include <array>
#include <utility>

namespace
{
struct ArrowMove
{
    unsigned long keysym;
    CellIndex target;
};

// An arrow that takes the player off the cell the hazard is due on, without
// stepping onto the hazard where it stands.
ArrowMove safeArrow(CellIndex player, CellIndex hazard, CellIndex due)
{
    const std::array<std::pair<unsigned long, sf::Keyboard::Key>, 4> arrows{{{XK_Left, sf::Keyboard::Key::Left},
                                                                             {XK_Right, sf::Keyboard::Key::Right},
                                                                             {XK_Up, sf::Keyboard::Key::Up},
                                                                             {XK_Down, sf::Keyboard::Key::Down}}};
    for (const auto& [keysym, key] : arrows)
    {
        const std::optional<CellIndex> target = arrowKeyTarget(key, player);
        if (target && *target != hazard && *target != due)
            return {keysym, *target};
    }
    return {XK_VoidSymbol, player};  // every cell is near at least two safe ones: never reached
}
}  // namespace

bool ScriptedPlayer::play(const Frame& frame)
{
    if (frame.cellWith(Look::Green) != kNoCell)
        return true;
    const CellIndex seen = frame.cellWith(Look::Hazard);
    if (seen != kNoCell && seen != hazardCell_)
    {
        hazardCell_ = seen;
        while (nextRow_ < kHazardScheduleRows && HazardSchedule[nextRow_].cell != seen)
            ++nextRow_;
        ++nextRow_;
    }
    if (dueCell() == cell_)
        stepAside();
    return false;
}

bool ScriptedPlayer::stepAside()
{
    const ArrowMove aside = safeArrow(cell_, hazardCell_, dueCell());
    x_.tapKey(aside.keysym);
    x_.flush();
    cell_ = aside.target;
    return waitUntil([&] { return x_.capture().cellWith(Look::Player) == aside.target; }, 2s);
}

CellIndex ScriptedPlayer::dueCell() const
{
    return nextRow_ < kHazardScheduleRows ? HazardSchedule[nextRow_].cell : kNoCell;
}
