#pragma once

// A player who knows the hazard's timetable: watches the hazard in the real
// game's window and steps aside whenever its next cell is the player's own.

#include "x_driver.h"

#include <cstddef>

class ScriptedPlayer
{
public:
    explicit ScriptedPlayer(XDriver& x) : x_(x) {}

    // Looks at one picture of the game and steps aside if the hazard is due on
    // the player's cell; true once the board has turned green.
    bool play(const Frame& frame);

    // Moves the tile to a cell that is neither the hazard's nor where it is due
    // next; true once the game shows it there.
    bool stepAside();

    CellIndex cell() const { return cell_; }
    CellIndex hazardCell() const { return hazardCell_; }
    // The timetable row that the hazard has yet to carry out.
    std::size_t nextRow() const { return nextRow_; }

private:
    // Where the hazard's next move takes it, or kNoCell after the last.
    CellIndex dueCell() const;

    XDriver& x_;
    CellIndex cell_ = kPlayerStartCell;
    CellIndex hazardCell_ = kHazardStartCell;
    std::size_t nextRow_ = 0;
};
