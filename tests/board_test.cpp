#include "game/board.h"

#include <gtest/gtest.h>

namespace
{
struct CellCorners
{
    CellIndex cell;
    std::array<sf::Vector2f, 4> corners;
};

void PrintTo(const CellCorners& row, std::ostream* out)
{
    *out << "cell " << row.cell;
}

class CellQuadTest : public testing::TestWithParam<CellCorners>
{
};

TEST_P(CellQuadTest, CornersRunClockwiseFromTopLeft)
{
    EXPECT_EQ(cellQuad(GetParam().cell), GetParam().corners);
}

INSTANTIATE_TEST_SUITE_P(AllCells, CellQuadTest,
                         testing::Values(CellCorners{0, {{{0, 0}, {200, 0}, {200, 200}, {0, 200}}}},
                                         CellCorners{1, {{{200, 0}, {400, 0}, {400, 200}, {200, 200}}}},
                                         CellCorners{2, {{{400, 0}, {600, 0}, {600, 200}, {400, 200}}}},
                                         CellCorners{3, {{{0, 200}, {200, 200}, {200, 400}, {0, 400}}}},
                                         CellCorners{4, {{{200, 200}, {400, 200}, {400, 400}, {200, 400}}}},
                                         CellCorners{5, {{{400, 200}, {600, 200}, {600, 400}, {400, 400}}}},
                                         CellCorners{6, {{{0, 400}, {200, 400}, {200, 600}, {0, 600}}}},
                                         CellCorners{7, {{{200, 400}, {400, 400}, {400, 600}, {200, 600}}}},
                                         CellCorners{8, {{{400, 400}, {600, 400}, {600, 600}, {400, 600}}}}));

std::array<sf::Vector2f, 4> positions(const sf::VertexArray& vertices, std::size_t first)
{
    return {vertices[first].position, vertices[first + 1].position, vertices[first + 2].position,
            vertices[first + 3].position};
}

std::array<sf::Color, 4> colours(const sf::VertexArray& vertices, std::size_t first)
{
    return {vertices[first].color, vertices[first + 1].color, vertices[first + 2].color, vertices[first + 3].color};
}

const std::array<sf::Color, 4> kBlueShades{sf::Color(0, 0, 255, 255), sf::Color(0, 0, 175, 255),
                                           sf::Color(0, 0, 255, 255), sf::Color(0, 0, 175, 255)};
const std::array<sf::Color, 4> kRedShades{sf::Color(255, 0, 0, 255), sf::Color(175, 0, 0, 255),
                                          sf::Color(255, 0, 0, 255), sf::Color(175, 0, 0, 255)};

TEST(SetUpScene, BlueTileOnCentreRedTileBottomRightBackdropEmpty)
{
    const Scene scene = setUpScene();

    EXPECT_EQ(scene.playerCell, 4);
    EXPECT_EQ(scene.hazardCell, 8);

    ASSERT_EQ(scene.sceneVertices.getVertexCount(), 8u);
    EXPECT_EQ(scene.sceneVertices.getPrimitiveType(), sf::Quads);
    EXPECT_EQ(positions(scene.sceneVertices, 0), cellQuad(4));
    EXPECT_EQ(positions(scene.sceneVertices, 4), cellQuad(8));
    EXPECT_EQ(colours(scene.sceneVertices, 0), kBlueShades);
    EXPECT_EQ(colours(scene.sceneVertices, 4), kRedShades);

    // Four default vertices: a quad of zero area at the origin.
    ASSERT_EQ(scene.backdropVertices.getVertexCount(), 4u);
    EXPECT_EQ(scene.backdropVertices.getPrimitiveType(), sf::Quads);
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(scene.backdropVertices[i].position, sf::Vector2f(0, 0));
        EXPECT_EQ(scene.backdropVertices[i].color, sf::Color::White);
    }
}

TEST(PlaceTile, MovesOnlyThatTilesPositions)
{
    Scene scene = setUpScene();

    placePlayerTile(scene, 0);
    placeHazardTile(scene, 5);

    EXPECT_EQ(scene.playerCell, 0);
    EXPECT_EQ(scene.hazardCell, 5);
    EXPECT_EQ(positions(scene.sceneVertices, 0), cellQuad(0));
    EXPECT_EQ(positions(scene.sceneVertices, 4), cellQuad(5));
    EXPECT_EQ(colours(scene.sceneVertices, 0), kBlueShades);
    EXPECT_EQ(colours(scene.sceneVertices, 4), kRedShades);
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(scene.sceneVertices[i].texCoords, sf::Vector2f(0, 0));
}
}  // namespace
