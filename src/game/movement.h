#pragma once

#include "compat/sfml.h"
#include "game/board.h"

#include <SFML/Window/Keyboard.hpp>

#include <optional>

// Where an arrow key takes the player from cell `from`; none for other keys
// and for arrows that point off the board (there is no wrap-around).
std::optional<CellIndex> arrowKeyTarget(sf::Keyboard::Key key, CellIndex from);

// Player move: applies a key release to the player tile; true if the tile moved.
bool applyArrowKey(const EventRecord& event, Scene& scene);
