/*
 * Decides the end of a game from the scene's cells and the tick count, and repaints the scene in
 * place once it is won.
 */
#include "game/outcome.h"

#include "game/hazard_schedule.h"

#include <array>

namespace
{
const sf::Color kBrightGreen(0, kBrightShade, 0);
const sf::Color kDarkGreen(0, kDarkShade, 0);
const std::array<sf::Vector2f, 4> kWholeBoard{sf::Vector2f(0.f, 0.f), sf::Vector2f(kBoardSize, 0.f),
                                              sf::Vector2f(kBoardSize, kBoardSize), sf::Vector2f(0.f, kBoardSize)};
}  // namespace

bool playerIsCaught(const Scene& scene)
{
    return scene.playerCell == scene.hazardCell;
}

bool gameIsWon(std::int32_t tickCount)
{
    // The last scheduled tick itself still belongs to play; the win starts one tick later.
    return tickCount > kLastScheduledTick;
}

void victoryStep(std::int32_t tickCount, Scene& scene)
{
    if (!gameIsWon(tickCount))
        return;

    setQuadCorners(scene.backdropVertices, 0, kWholeBoard);
    shadeQuad(scene.backdropVertices, 0, kBrightGreen, kDarkGreen);

    // The hazard quad keeps its place but is drawn fully transparent.
    shadeQuad(scene.sceneVertices, kHazardFirstVertex, sf::Color::Transparent, sf::Color::Transparent);
    // Otherwise playerIsCaught would still match on the cell where the invisible quad was left.
    scene.hazardCell = kNoCell;
}
