/*
 * Checks which key releases move the player and where to, by calling applyArrowKey directly on a
 * newly set up scene, without window or clock. A move has to agree in three places: the returned
 * flag, the player's cell and the vertices of its tile. The flag matters to the game loop, where
 * an iteration that moves the player does not move the hazard.
 */
#include "compat/sfml.h"
#include "game/movement.h"
#include "scripted_events.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
// Lies outside the cells 0 to 8, so it cannot be mistaken for a target.
constexpr CellIndex kStay = -1;

struct MoveRow
{
    sf::Keyboard::Key key;
    std::array<CellIndex, 9> targetFrom;  // indexed by the cell the player is on
};

// The whole move table: never off the board, no wrap-around between rows.
const std::array<MoveRow, 4> kMoveTable{{
    {sf::Keyboard::Key::Left, {kStay, 0, 1, kStay, 3, 4, kStay, 6, 7}},
    {sf::Keyboard::Key::Right, {1, 2, kStay, 4, 5, kStay, 7, 8, kStay}},
    {sf::Keyboard::Key::Up, {kStay, kStay, kStay, 0, 1, 2, 3, 4, 5}},
    {sf::Keyboard::Key::Down, {3, 4, 5, 6, 7, 8, kStay, kStay, kStay}},
}};

TEST(ApplyArrowKey, FollowsTheMoveTableForEveryKeyAndCell)
{
    for (const MoveRow& row : kMoveTable)
    {
        for (CellIndex from = 0; from < 9; ++from)
        {
            SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(row.key) << " from cell " << from);
            Scene scene = setUpScene();
            placePlayerTile(scene, from);
            // Copied after the player is placed, so it shows whether the key itself disturbs the
            // hazard's tile.
            const sf::VertexArray before = scene.sceneVertices;

            const bool moved = applyArrowKey(keyReleaseEvent(row.key), scene);

            // Left from 4 gives 3 and a true result; Left from 3 gives kStay, so the result is
            // false and the player is still on 3.
            const CellIndex expected = row.targetFrom[static_cast<std::size_t>(from)];
            EXPECT_EQ(moved, expected != kStay);
            EXPECT_EQ(scene.playerCell, expected == kStay ? from : expected);
            EXPECT_EQ(scene.sceneVertices[0].position, cellQuad(scene.playerCell)[0]);
            EXPECT_EQ(scene.sceneVertices[2].position, cellQuad(scene.playerCell)[2]);
            EXPECT_EQ(scene.sceneVertices[kHazardFirstVertex].position, before[kHazardFirstVertex].position);
        }
    }
}

TEST(ApplyArrowKey, IgnoresModifiers)
{
    Scene scene = setUpScene();
    EXPECT_TRUE(applyArrowKey(keyReleaseEvent(sf::Keyboard::Key::Up, true), scene));
    EXPECT_EQ(scene.playerCell, 1);
}

TEST(ApplyArrowKey, OtherKeysNeverMove)
{
    // Tried from the centre, where all four arrows would move, so a key wrongly taken for an arrow
    // shows up. The keypad digits do not count as arrows.
    const std::array<sf::Keyboard::Key, 8> otherKeys{
        sf::Keyboard::Key::Numpad2, sf::Keyboard::Key::Numpad4, sf::Keyboard::Key::Numpad6, sf::Keyboard::Key::Numpad8,
        sf::Keyboard::Key::A,       sf::Keyboard::Key::Space,   sf::Keyboard::Key::Escape,  sf::Keyboard::Key::Unknown};
    for (const sf::Keyboard::Key key : otherKeys)
    {
        Scene scene = setUpScene();
        EXPECT_FALSE(applyArrowKey(keyReleaseEvent(key), scene)) << "key " << static_cast<int>(key);
        EXPECT_EQ(scene.playerCell, 4);
    }
}
}  // namespace
