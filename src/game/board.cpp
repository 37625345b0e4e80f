#include "game/board.h"

namespace
{
void placeTile(sf::VertexArray& vertices, std::size_t firstVertex, CellIndex k)
{
    const std::array<sf::Vector2f, 4> corners = cellQuad(k);
    sf::Vertex* tile = &vertices[firstVertex];
    for (std::size_t i = 0; i < corners.size(); ++i)
        tile[i].position = corners[i];
}
}  // namespace

std::array<sf::Vector2f, 4> cellQuad(CellIndex k)
{
    const int row = k / kBoardColumns;
    const int column = k % kBoardColumns;
    const float x0 = kCellSize * static_cast<float>(column);
    const float y0 = kCellSize * static_cast<float>(row);
    return {sf::Vector2f(x0, y0), sf::Vector2f(x0 + kCellSize, y0), sf::Vector2f(x0 + kCellSize, y0 + kCellSize),
            sf::Vector2f(x0, y0 + kCellSize)};
}

void shadeQuad(sf::VertexArray& vertices, std::size_t firstVertex, sf::Color bright, sf::Color dark)
{
    sf::Vertex* quad = &vertices[firstVertex];
    quad[0].color = bright;
    quad[1].color = dark;
    quad[2].color = bright;
    quad[3].color = dark;
}

Scene setUpScene()
{
    Scene scene{sf::VertexArray(sf::Quads, 8), sf::VertexArray(sf::Quads, 4), kPlayerStartCell, kHazardStartCell};
    placePlayerTile(scene, kPlayerStartCell);
    placeHazardTile(scene, kHazardStartCell);
    shadeQuad(scene.sceneVertices, kPlayerFirstVertex, sf::Color(0, 0, kBrightShade), sf::Color(0, 0, kDarkShade));
    shadeQuad(scene.sceneVertices, kHazardFirstVertex, sf::Color(kBrightShade, 0, 0), sf::Color(kDarkShade, 0, 0));
    return scene;
}

void placePlayerTile(Scene& scene, CellIndex k)
{
    placeTile(scene.sceneVertices, kPlayerFirstVertex, k);
    scene.playerCell = k;
}

void placeHazardTile(Scene& scene, CellIndex k)
{
    placeTile(scene.sceneVertices, kHazardFirstVertex, k);
    scene.hazardCell = k;
}
