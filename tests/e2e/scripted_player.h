#pragma once

// A player who knows the hazard's timetable: watches the hazard in the real
// game's window and keeps clear of the cells its next few moves land on.

#include "x_driver.h"

#include <chrono>
#include <cstddef>

class ScriptedPlayer
{
public:
    explicit ScriptedPlayer(XDriver& x) : x_(x) {}

    // Looks at one picture of the game and, once its last arrow is shown, takes
    // one arrow towards a cell the hazard leaves alone longer; true once the
    // board has turned green.
    bool play(const Frame& frame);

    // Moves the tile to the neighbouring cell the hazard leaves alone longest,
    // never onto the hazard; true once the game shows it there.
    bool stepAside();

    CellIndex cell() const { return cell_; }
    CellIndex hazardCell() const { return hazardCell_; }
    // The timetable row that the hazard has yet to carry out.
    std::size_t nextRow() const { return nextRow_; }

private:
    // How many hazard moves a player on `cell` is safe for: 0 if the hazard is
    // on it now, 1 if its next move lands there, up to kLookahead + 1.
    std::size_t safety(CellIndex cell) const;
    // Moves the timetable place past the row that brought the hazard to `seen`.
    void follow(CellIndex seen);
    void tapArrow(unsigned long keysym, CellIndex target);

    XDriver& x_;
    CellIndex cell_ = kPlayerStartCell;
    CellIndex hazardCell_ = kHazardStartCell;
    std::size_t nextRow_ = 0;
    std::chrono::steady_clock::time_point tapped_;
};
