#pragma once

#include "app/frame_clock.h"
#include "compat/sfml.h"
#include "game/board.h"
#include "game/hazard_schedule.h"
#include "game/movement.h"
#include "game/outcome.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderStates.hpp>

#include <optional>

// One iteration of the game loop. The order of its steps is the game's design:
// it decides who wins a race between a move and the hazard.
// Returns false, having done nothing, once the window is closed.
//
// Window is an sf::RenderWindow and Clock an sf::Clock in the game; tests pass
// stand-ins that script the events and the frame durations.
template <typename Window, typename Clock>
bool runGameLoopIteration(Window& window, Clock& frameClock, Scene& scene, GameTime& gameTime,
                          std::optional<CellIndex>& pendingHazardCell, EventRecord& event)
{
    // 1. Loop test
    if (!window.isOpen())
        return false;

    // 2. Event step: one event per iteration; queued events wait their turn
    bool playerMoved = false;
    if (pollOneEvent(window, event))
    {
        if (isKeyRelease(event))
            playerMoved = applyArrowKey(event, scene);
        else if (isCloseRequest(event))
            window.close();
    }

    // 3. Pending hazard step, left out when the player has just moved
    if (!playerMoved)
        pendingHazardStep(pendingHazardCell, scene);

    // 4. Collision check
    if (playerIsCaught(scene))
        window.close();

    // 5. Frame clock step
    frameClockStep(frameClock.restart(), gameTime);

    // 6. Schedule step
    scheduleStep(gameTime.tickCount, pendingHazardCell);

    // 7. Victory step
    victoryStep(gameTime.tickCount, scene);

    // 8. Drawing (does nothing once the window is closed)
    window.clear(sf::Color::Black);
    window.draw(scene.backdropVertices, sf::RenderStates::Default);
    window.draw(scene.sceneVertices, sf::RenderStates::Default);
    window.display();
    return true;
}
