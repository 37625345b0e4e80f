/*
 * Checks the board's geometry, the opening scene and tile moves against literal pixel coordinates
 * and colours. The scene tests read vertices through quadAt, which folds a quad's vertices back
 * into four corners and checks that vertices sharing a corner agree. The positions and colours
 * helpers each pass on one half of that result, so a test can compare a whole quad with cellQuad
 * or with a shade table in one expectation.
 */
#include "compat/sfml.h"
#include "game/board.h"

#include <gtest/gtest.h>

namespace
{
struct CellCorners
{
    CellIndex cell;
    std::array<sf::Vector2f, 4> corners;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CellCorners. A failing row is then named by its cell.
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

// Cells count along the rows, 200 pixels a side: cell 5 is row 1, column 2, so its left edge is 2
// * 200 = 400 and its top 1 * 200 = 200.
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

// A quad's four corners as drawn: each vertex of the quad must hold its
// corner's position and colour (a corner may be held by more than one vertex).
struct QuadCorners
{
    // Both arrays use cellQuad's corner order, clockwise from top left, so they compare directly
    // with its result.
    std::array<sf::Vector2f, 4> positions;
    std::array<sf::Color, 4> colours;
};

// The caller must make sure that a whole quad follows `first`, since indexing a vertex array is
// not range-checked.
QuadCorners quadAt(const sf::VertexArray& vertices, std::size_t first)
{
    QuadCorners quad;
    for (std::size_t corner = 0; corner < 4; ++corner)
    {
        quad.positions[corner] = vertices[first + kQuadVertexOfCorner[corner]].position;
        quad.colours[corner] = vertices[first + kQuadVertexOfCorner[corner]].color;
    }
    // Compares each vertex with the corner it stands for. A move that updated only one of two
    // vertices sharing a corner would pass a check of the four corners alone.
    for (std::size_t i = 0; i < kVerticesPerQuad; ++i)
    {
        EXPECT_EQ(vertices[first + i].position, quad.positions[kQuadCornerOfVertex[i]]) << "vertex " << first + i;
        EXPECT_EQ(vertices[first + i].color, quad.colours[kQuadCornerOfVertex[i]]) << "vertex " << first + i;
    }
    return quad;
}

std::array<sf::Vector2f, 4> positions(const sf::VertexArray& vertices, std::size_t first)
{
    return quadAt(vertices, first).positions;
}

std::array<sf::Color, 4> colours(const sf::VertexArray& vertices, std::size_t first)
{
    return quadAt(vertices, first).colours;
}

// Diagonally opposite corners share a shade: 255 at top left and bottom right, 175 at the other
// two.
const std::array<sf::Color, 4> kBlueShades{sf::Color(0, 0, 255, 255), sf::Color(0, 0, 175, 255),
                                           sf::Color(0, 0, 255, 255), sf::Color(0, 0, 175, 255)};
const std::array<sf::Color, 4> kRedShades{sf::Color(255, 0, 0, 255), sf::Color(175, 0, 0, 255),
                                          sf::Color(255, 0, 0, 255), sf::Color(175, 0, 0, 255)};

TEST(SetUpScene, BlueTileOnCentreRedTileBottomRightBackdropEmpty)
{
    const Scene scene = setUpScene();

    EXPECT_EQ(scene.playerCell, 4);
    EXPECT_EQ(scene.hazardCell, 8);

    // Fatal on a mismatch, because the checks below index into these vertices.
    ASSERT_EQ(scene.sceneVertices.getVertexCount(), 2 * kVerticesPerQuad);
    EXPECT_EQ(scene.sceneVertices.getPrimitiveType(), kQuadPrimitive);
    EXPECT_EQ(positions(scene.sceneVertices, kPlayerFirstVertex), cellQuad(4));
    EXPECT_EQ(positions(scene.sceneVertices, kHazardFirstVertex), cellQuad(8));
    EXPECT_EQ(colours(scene.sceneVertices, kPlayerFirstVertex), kBlueShades);
    EXPECT_EQ(colours(scene.sceneVertices, kHazardFirstVertex), kRedShades);

    // Default vertices only: a quad of zero area at the origin.
    ASSERT_EQ(scene.backdropVertices.getVertexCount(), kVerticesPerQuad);
    EXPECT_EQ(scene.backdropVertices.getPrimitiveType(), kQuadPrimitive);
    for (std::size_t i = 0; i < kVerticesPerQuad; ++i)
    {
        EXPECT_EQ(scene.backdropVertices[i].position, sf::Vector2f(0, 0));
        EXPECT_EQ(scene.backdropVertices[i].color, sf::Color::White);
    }
}

TEST(PlaceTile, MovesOnlyThatTilesPositions)
{
    Scene scene = setUpScene();

    // Both tiles move, to different cells, before anything is checked, so a write into the other
    // tile's quad would show.
    placePlayerTile(scene, 0);
    placeHazardTile(scene, 5);

    EXPECT_EQ(scene.playerCell, 0);
    EXPECT_EQ(scene.hazardCell, 5);
    EXPECT_EQ(positions(scene.sceneVertices, kPlayerFirstVertex), cellQuad(0));
    EXPECT_EQ(positions(scene.sceneVertices, kHazardFirstVertex), cellQuad(5));
    // A move must leave the shading from setUpScene as it was.
    EXPECT_EQ(colours(scene.sceneVertices, kPlayerFirstVertex), kBlueShades);
    EXPECT_EQ(colours(scene.sceneVertices, kHazardFirstVertex), kRedShades);
    for (std::size_t i = 0; i < scene.sceneVertices.getVertexCount(); ++i)
        EXPECT_EQ(scene.sceneVertices[i].texCoords, sf::Vector2f(0, 0));
}
}  // namespace
