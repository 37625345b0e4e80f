#pragma once

// A held key repeats, and X sends each repeat as a release and a press at once.
// SFML pairs the two into one repeat only when both have already arrived; on a
// loaded machine the press can come later, and the release then passes for the
// player letting go, which moves the tile.

#include <SFML/Window/Window.hpp>

#if defined(_WIN32)
// Windows reports repeats as presses alone.
inline void sendRepeatsAsPressesOnly(sf::Window&) {}
#else
// Asks the X server to send the window's key repeats as presses alone, so that
// every release the game sees is the player's.
void sendRepeatsAsPressesOnly(sf::Window& window);
#endif
