#include "game/movement.h"

std::optional<CellIndex> arrowKeyTarget(sf::Keyboard::Key key, CellIndex from)
{
    const int row = from / kBoardColumns;
    const int column = from % kBoardColumns;
    switch (key)
    {
    case sf::Keyboard::Left:
        if (column > 0)
            return from - 1;
        break;
    case sf::Keyboard::Right:
        if (column < kBoardColumns - 1)
            return from + 1;
        break;
    case sf::Keyboard::Up:
        if (row > 0)
            return from - kBoardColumns;
        break;
    case sf::Keyboard::Down:
        if (row < kBoardRows - 1)
            return from + kBoardColumns;
        break;
    default:
        break;
    }
    return std::nullopt;
}

bool applyArrowKey(const sf::Event& event, Scene& scene)
{
    // Only the key code counts: modifiers held with an arrow do not matter.
    const std::optional<CellIndex> target = arrowKeyTarget(event.key.code, scene.playerCell);
    if (!target)
        return false;
    placePlayerTile(scene, *target);
    return true;
}
