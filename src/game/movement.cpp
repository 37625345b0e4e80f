/*
 * Turns a released key into a one-cell step: arrowKeyTarget works out the destination from row and
 * column alone, and applyArrowKey feeds it the player's current cell, then moves the tile or
 * leaves the scene untouched.
 */
#include "game/movement.h"

std::optional<CellIndex> arrowKeyTarget(sf::Keyboard::Key key, CellIndex from)
{
    const int row = from / kBoardColumns;
    const int column = from % kBoardColumns;
    switch (key)
    {
    case sf::Keyboard::Key::Left:
        // Without the column test, Left from cell 3 would give 2, the end of the row above.
        if (column > 0)
            return from - 1;
        break;
    case sf::Keyboard::Key::Right:
        if (column < kBoardColumns - 1)
            return from + 1;
        break;
    case sf::Keyboard::Key::Up:
        if (row > 0)
            return from - kBoardColumns;
        break;
    case sf::Keyboard::Key::Down:
        if (row < kBoardRows - 1)
            return from + kBoardColumns;
        break;
    default:
        break;
    }
    return std::nullopt;
}

bool applyArrowKey(const EventRecord& event, Scene& scene)
{
    // Only the key code counts: modifiers held with an arrow do not matter.
    const std::optional<CellIndex> target = arrowKeyTarget(releasedKey(event), scene.playerCell);
    if (!target)
        return false;
    placePlayerTile(scene, *target);
    return true;
}
