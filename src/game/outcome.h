#pragma once

#include "game/board.h"

#include <cstdint>

// Collision check: the tiles share a cell. After the win the hazard is on no
// cell, so this can never be true again.
bool playerIsCaught(const Scene& scene);

// True once the timetable has run out; checked anew each iteration.
bool gameIsWon(std::int32_t tickCount);

// Victory step: while the game is won, green backdrop over the whole window,
// hazard transparent and off the board.
void victoryStep(std::int32_t tickCount, Scene& scene);
