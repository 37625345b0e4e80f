/*
 * Turns cell numbers into pixel corners and keeps the two tiles' quads in step with the cells
 * recorded in Scene. Corners and shades are given in corner order and spread over the vertices
 * through kQuadCornerOfVertex, so the same code fills four-vertex and six-vertex quads.
 */
#include "game/board.h"

std::array<sf::Vector2f, 4> cellQuad(CellIndex k)
{
    // Cell 5 gives row 1 and column 2, so its top-left corner is at (400, 200).
    const int row = k / kBoardColumns;
    const int column = k % kBoardColumns;
    const float x0 = kCellSize * static_cast<float>(column);
    const float y0 = kCellSize * static_cast<float>(row);
    return {sf::Vector2f(x0, y0), sf::Vector2f(x0 + kCellSize, y0), sf::Vector2f(x0 + kCellSize, y0 + kCellSize),
            sf::Vector2f(x0, y0 + kCellSize)};
}

void setQuadCorners(sf::VertexArray& vertices, std::size_t firstVertex, const std::array<sf::Vector2f, 4>& corners)
{
    sf::Vertex* quad = &vertices[firstVertex];
    // With six vertices, corners 0 and 2 are each written twice, once per triangle.
    for (std::size_t i = 0; i < kVerticesPerQuad; ++i)
        quad[i].position = corners[kQuadCornerOfVertex[i]];
}

void shadeQuad(sf::VertexArray& vertices, std::size_t firstVertex, sf::Color bright, sf::Color dark)
{
    const std::array<sf::Color, 4> shades{bright, dark, bright, dark};
    sf::Vertex* quad = &vertices[firstVertex];
    for (std::size_t i = 0; i < kVerticesPerQuad; ++i)
        quad[i].color = shades[kQuadCornerOfVertex[i]];
}

Scene setUpScene()
{
    // The arrays get their full size here, since the calls below write to existing vertices.
    Scene scene{sf::VertexArray(kQuadPrimitive, 2 * kVerticesPerQuad),
                sf::VertexArray(kQuadPrimitive, kVerticesPerQuad), kPlayerStartCell, kHazardStartCell};
    placePlayerTile(scene, kPlayerStartCell);
    placeHazardTile(scene, kHazardStartCell);
    shadeQuad(scene.sceneVertices, kPlayerFirstVertex, sf::Color(0, 0, kBrightShade), sf::Color(0, 0, kDarkShade));
    shadeQuad(scene.sceneVertices, kHazardFirstVertex, sf::Color(kBrightShade, 0, 0), sf::Color(kDarkShade, 0, 0));
    return scene;
}

void placePlayerTile(Scene& scene, CellIndex k)
{
    setQuadCorners(scene.sceneVertices, kPlayerFirstVertex, cellQuad(k));
    scene.playerCell = k;
}

void placeHazardTile(Scene& scene, CellIndex k)
{
    setQuadCorners(scene.sceneVertices, kHazardFirstVertex, cellQuad(k));
    scene.hazardCell = k;
}
