#include "app/window_icon.h"

#include "game/board.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace
{
// The colour that a quad, split along its top-left to bottom-right diagonal as
// it is drawn, gives the point (u, v) of its square: u and v run from 0 at the
// top-left corner to 1 at the bottom-right one.
sf::Color blendCorners(const std::array<sf::Color, 4>& corners, float u, float v)
{
    // Weights of the top-left, top-right, bottom-right and bottom-left corners
    const std::array<float, 4> weights =
        u >= v ? std::array<float, 4>{1 - u, u - v, v, 0} : std::array<float, 4>{1 - v, 0, u, v - u};
    float red = 0, green = 0, blue = 0;
    for (std::size_t corner = 0; corner < 4; ++corner)
    {
        red += weights[corner] * static_cast<float>(corners[corner].r);
        green += weights[corner] * static_cast<float>(corners[corner].g);
        blue += weights[corner] * static_cast<float>(corners[corner].b);
    }
    const auto channel = [](float value) { return static_cast<std::uint8_t>(std::lround(value)); };
    return sf::Color(channel(red), channel(green), channel(blue));
}

// A tile as drawn: where its square starts, and its corners' colours.
struct Tile
{
    sf::Vector2f topLeft;
    std::array<sf::Color, 4> corners;
};

Tile tileAt(const sf::VertexArray& vertices, std::size_t firstVertex)
{
    Tile tile{vertices[firstVertex + kQuadVertexOfCorner[0]].position, {}};
    for (std::size_t corner = 0; corner < 4; ++corner)
        tile.corners[corner] = vertices[firstVertex + kQuadVertexOfCorner[corner]].color;
    return tile;
}
}  // namespace

IconPicture firstFramePicture()
{
    // The tiles in the order they are drawn, each covering what lies under it
    const Scene scene = setUpScene();
    const std::array<Tile, 2> tiles{tileAt(scene.sceneVertices, kPlayerFirstVertex),
                                    tileAt(scene.sceneVertices, kHazardFirstVertex)};

    // Every byte is written below; left uninitialised, the buffer needs no memset.
    IconPicture pixels;
    std::size_t next = 0;
    for (unsigned int row = 0; row < kWindowIconSize; ++row)
        for (unsigned int column = 0; column < kWindowIconSize; ++column)
        {
            // The centre of the pixel, in the game's 600 x 600 units; black where no tile lies
            const float x = (static_cast<float>(column) + 0.5f) * kBoardSize / static_cast<float>(kWindowIconSize);
            const float y = (static_cast<float>(row) + 0.5f) * kBoardSize / static_cast<float>(kWindowIconSize);
            sf::Color colour = sf::Color::Black;

            for (const Tile& tile : tiles)
            {
                const float u = (x - tile.topLeft.x) / kCellSize;
                const float v = (y - tile.topLeft.y) / kCellSize;
                if (u >= 0 && u < 1 && v >= 0 && v < 1)
                    colour = blendCorners(tile.corners, u, v);
            }

            pixels[next++] = colour.r;
            pixels[next++] = colour.g;
            pixels[next++] = colour.b;
            pixels[next++] = 255;
        }
    return pixels;
}
