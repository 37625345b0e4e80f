#include "game/movement.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
constexpr CellIndex kStay = -1;

struct MoveRow
{
    sf::Keyboard::Key key;
    std::array<CellIndex, 9> targetFrom;  // indexed by the cell the player is on
};

// The whole move table: never off the board, no wrap-around between rows.
const std::array<MoveRow, 4> kMoveTable{{
    {sf::Keyboard::Left, {kStay, 0, 1, kStay, 3, 4, kStay, 6, 7}},
    {sf::Keyboard::Right, {1, 2, kStay, 4, 5, kStay, 7, 8, kStay}},
    {sf::Keyboard::Up, {kStay, kStay, kStay, 0, 1, 2, 3, 4, 5}},
    {sf::Keyboard::Down, {3, 4, 5, 6, 7, 8, kStay, kStay, kStay}},
}};

sf::Event keyRelease(sf::Keyboard::Key key, bool withModifiers = false)
{
    sf::Event event{};
    event.type = sf::Event::KeyReleased;
    event.key.code = key;
    event.key.alt = event.key.control = event.key.shift = event.key.system = withModifiers;
    return event;
}

TEST(ApplyArrowKey, FollowsTheMoveTableForEveryKeyAndCell)
{
    for (const MoveRow& row : kMoveTable)
    {
        for (CellIndex from = 0; from < 9; ++from)
        {
            SCOPED_TRACE(testing::Message() << "key " << row.key << " from cell " << from);
            Scene scene = setUpScene();
            placePlayerTile(scene, from);
            const sf::VertexArray before = scene.sceneVertices;

            const bool moved = applyArrowKey(keyRelease(row.key), scene);

            const CellIndex expected = row.targetFrom[static_cast<std::size_t>(from)];
            EXPECT_EQ(moved, expected != kStay);
            EXPECT_EQ(scene.playerCell, expected == kStay ? from : expected);
            EXPECT_EQ(scene.sceneVertices[0].position, cellQuad(scene.playerCell)[0]);
            EXPECT_EQ(scene.sceneVertices[2].position, cellQuad(scene.playerCell)[2]);
            EXPECT_EQ(scene.sceneVertices[4].position, before[4].position);
        }
    }
}

TEST(ApplyArrowKey, IgnoresModifiers)
{
    Scene scene = setUpScene();
    EXPECT_TRUE(applyArrowKey(keyRelease(sf::Keyboard::Up, true), scene));
    EXPECT_EQ(scene.playerCell, 1);
}

TEST(ApplyArrowKey, OtherKeysNeverMove)
{
    const std::array<sf::Keyboard::Key, 8> otherKeys{
        sf::Keyboard::Numpad2, sf::Keyboard::Numpad4, sf::Keyboard::Numpad6, sf::Keyboard::Numpad8,
        sf::Keyboard::A,       sf::Keyboard::Space,   sf::Keyboard::Escape,  sf::Keyboard::Unknown};
    for (const sf::Keyboard::Key key : otherKeys)
    {
        Scene scene = setUpScene();
        EXPECT_FALSE(applyArrowKey(keyRelease(key), scene)) << "key " << key;
        EXPECT_EQ(scene.playerCell, 4);
    }
}
}  // namespace
