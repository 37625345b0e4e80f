#pragma once

#include "compat/sfml.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/System/Vector2.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

// A board cell, numbered row by row from the top-left: 0 to 8.
using CellIndex = std::int32_t;

// Marks the hazard as gone once the game is won; equals no cell.
constexpr CellIndex kNoCell = -1;

constexpr CellIndex kPlayerStartCell = 4;
constexpr CellIndex kHazardStartCell = 8;

constexpr int kBoardColumns = 3;
constexpr int kBoardRows = 3;
constexpr float kCellSize = 200.f;
constexpr float kBoardSize = kCellSize * kBoardColumns;

// Quads are lit at the top-left and bottom-right corners and darker at the
// other two, so the blended colours look shaded rather than flat.
constexpr std::uint8_t kBrightShade = 255;
constexpr std::uint8_t kDarkShade = 175;

// Each tile is one quad; the hazard's comes after the player's, so it is drawn on top.
constexpr std::size_t kPlayerFirstVertex = 0;
constexpr std::size_t kHazardFirstVertex = kVerticesPerQuad;

// Everything that is ever drawn, and the cells the two tiles stand on.
struct Scene
{
    sf::VertexArray sceneVertices;     // the player tile, then the hazard tile
    sf::VertexArray backdropVertices;  // one quad, covering nothing until the win
    CellIndex playerCell = kPlayerStartCell;
    CellIndex hazardCell = kHazardStartCell;
};

// Corners of cell k: top-left, top-right, bottom-right, bottom-left.
std::array<sf::Vector2f, 4> cellQuad(CellIndex k);

// Puts the quad starting at firstVertex on `corners` (positions only).
void setQuadCorners(sf::VertexArray& vertices, std::size_t firstVertex, const std::array<sf::Vector2f, 4>& corners);

// Colours the quad starting at firstVertex: bright, dark, bright, dark.
void shadeQuad(sf::VertexArray& vertices, std::size_t firstVertex, sf::Color bright, sf::Color dark);

// Builds the start position: blue tile on the centre, red tile bottom-right.
Scene setUpScene();

// Move a tile to cell k (0 to 8); only positions change, never colours.
void placePlayerTile(Scene& scene, CellIndex k);
void placeHazardTile(Scene& scene, CellIndex k);
