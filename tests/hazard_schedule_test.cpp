/*
 * Checks the timetable of hazard moves in three layers: the rows themselves, the lookup from tick
 * to cell, and the step that puts a pending cell into the scene. The rows are compared with a
 * separate string of cell digits and a formula for their ticks. The lookup is then checked against
 * the table, so a wrong row and a wrong search fail in different tests.
 */
#include "compat/sfml.h"
#include "game/hazard_schedule.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>

namespace
{
// The target cell of each row in order, written out independently of the
// table in the game so that a mistyped row shows up here.
const std::string kExpectedCells = "5214763012543678521036745876301254301258763458"  // every 5 ticks, 5 to 230
                                   "52147630125436785210367458763012543012587634580532617083562718012345678210543876"
                                   "03614725863074185246420484034543147412587630142464543484047414642434540484103678"
                                   "521473454374104824642840";  // every 2 ticks, 232 to 598

std::int32_t expectedTickOfRow(std::size_t row)
{
    // Rows count from 0 here: row 45 gives 5 * 46 = 230, row 46 gives 232, and the last, row 229,
    // gives 232 + 2 * 183 = 598.
    return row < 46 ? static_cast<std::int32_t>(5 * (row + 1)) : static_cast<std::int32_t>(232 + 2 * (row - 46));
}

TEST(HazardSchedule, HasTheGamesRowsInOrder)
{
    // Must hold before the loop, which indexes the string by table row.
    ASSERT_EQ(kExpectedCells.size(), kHazardScheduleRows);
    for (std::size_t row = 0; row < kHazardScheduleRows; ++row)
    {
        SCOPED_TRACE(testing::Message() << "row " << row + 1);
        EXPECT_EQ(HazardSchedule[row].tick, expectedTickOfRow(row));
        EXPECT_EQ(HazardSchedule[row].cell, kExpectedCells[row] - '0');
    }
}

TEST(HazardSchedule, LookupFindsEveryRowAndNothingElse)
{
    // One slot per tick, empty where no row exists; 1000 slots reach well past the last row at
    // 598.
    std::array<std::optional<CellIndex>, 1000> expected{};
    for (const HazardMove& row : HazardSchedule)
        expected[static_cast<std::size_t>(row.tick)] = row.cell;

    for (std::int32_t tick = -5; tick < 1000; ++tick)
    {
        // A negative tick has no slot, so it is answered before the cast to an unsigned index.
        const std::optional<CellIndex> want = tick < 0 ? std::nullopt : expected[static_cast<std::size_t>(tick)];
        EXPECT_EQ(hazardCellAtTick(tick), want) << "tick " << tick;
    }
}

TEST(HazardSchedule, LookupAroundTheStrideChangeAndTheEnd)
{
    EXPECT_EQ(hazardCellAtTick(4), std::nullopt);
    EXPECT_EQ(hazardCellAtTick(5), 5);
    EXPECT_EQ(hazardCellAtTick(225), 5);
    EXPECT_EQ(hazardCellAtTick(230), 8);
    EXPECT_EQ(hazardCellAtTick(231), std::nullopt);
    EXPECT_EQ(hazardCellAtTick(232), 5);
    EXPECT_EQ(hazardCellAtTick(233), std::nullopt);
    EXPECT_EQ(hazardCellAtTick(598), 0);
    EXPECT_EQ(hazardCellAtTick(599), std::nullopt);
    EXPECT_EQ(hazardCellAtTick(INT32_MAX), std::nullopt);
}

TEST(PendingHazardStep, MovesTheHazardAndKeepsThePendingCell)
{
    Scene scene = setUpScene();
    const std::optional<CellIndex> pendingHazardCell = 5;

    pendingHazardStep(pendingHazardCell, scene);

    EXPECT_EQ(scene.hazardCell, 5);
    // Cell 5 is column 2 of row 1, so it starts at x 400 and y 200; corners run clockwise from the
    // top left.
    const std::array<sf::Vector2f, 4> cell5{{{400, 200}, {600, 200}, {600, 400}, {400, 400}}};
    for (std::size_t corner = 0; corner < 4; ++corner)
    {
        const sf::Vertex& vertex = scene.sceneVertices[kHazardFirstVertex + kQuadVertexOfCorner[corner]];
        EXPECT_EQ(vertex.position, cell5[corner]) << "corner " << corner;
        EXPECT_EQ(vertex.color.r, corner % 2 == 0 ? 255 : 175) << "corner " << corner;
    }
    EXPECT_EQ(pendingHazardCell, 5);

    // With nothing pending the hazard keeps its cell.
    pendingHazardStep(std::nullopt, scene);
    EXPECT_EQ(scene.hazardCell, 5);
}
}  // namespace
