#include "game/outcome.h"

#include "game/hazard_schedule.h"

bool playerIsCaught(const Scene& scene)
{
    return scene.playerCell == scene.hazardCell;
}

bool gameIsWon(std::int32_t tickCount)
{
    return tickCount > kLastScheduledTick;
}

void victoryStep(std::int32_t tickCount, Scene& scene)
{
    if (!gameIsWon(tickCount))
        return;

    sf::VertexArray& backdrop = scene.backdropVertices;
    backdrop[0].position = sf::Vector2f(0.f, 0.f);
    backdrop[1].position = sf::Vector2f(kBoardSize, 0.f);
    backdrop[2].position = sf::Vector2f(kBoardSize, kBoardSize);
    backdrop[3].position = sf::Vector2f(0.f, kBoardSize);
    shadeQuad(backdrop, 0, sf::Color(0, kBrightShade, 0), sf::Color(0, kDarkShade, 0));

    // The hazard quad keeps its place but is drawn fully transparent.
    shadeQuad(scene.sceneVertices, kHazardFirstVertex, sf::Color::Transparent, sf::Color::Transparent);
    scene.hazardCell = kNoCell;
}
