/*
 * Holds the hazard's timetable and turns it into tile moves in two steps. scheduleStep looks up
 * the current tick and stores the result in the caller's pending cell; pendingHazardStep later
 * puts the tile there. The lookup reads an array built from the timetable at compile time, with
 * one entry per tick, so ticks without a row give no move and the tile stays where it stands.
 */
#include "game/hazard_schedule.h"

// Every 5 ticks up to tick 230, then every 2 ticks up to tick 598; ten rows a line.
// clang-format off
constexpr std::array<HazardMove, kHazardScheduleRows> HazardSchedule{{
    {5, 5}, {10, 2}, {15, 1}, {20, 4}, {25, 7}, {30, 6}, {35, 3}, {40, 0}, {45, 1}, {50, 2},
    {55, 5}, {60, 4}, {65, 3}, {70, 6}, {75, 7}, {80, 8}, {85, 5}, {90, 2}, {95, 1}, {100, 0},
    {105, 3}, {110, 6}, {115, 7}, {120, 4}, {125, 5}, {130, 8}, {135, 7}, {140, 6}, {145, 3}, {150, 0},
    {155, 1}, {160, 2}, {165, 5}, {170, 4}, {175, 3}, {180, 0}, {185, 1}, {190, 2}, {195, 5}, {200, 8},
    {205, 7}, {210, 6}, {215, 3}, {220, 4}, {225, 5}, {230, 8}, {232, 5}, {234, 2}, {236, 1}, {238, 4},
    {240, 7}, {242, 6}, {244, 3}, {246, 0}, {248, 1}, {250, 2}, {252, 5}, {254, 4}, {256, 3}, {258, 6},
    {260, 7}, {262, 8}, {264, 5}, {266, 2}, {268, 1}, {270, 0}, {272, 3}, {274, 6}, {276, 7}, {278, 4},
    {280, 5}, {282, 8}, {284, 7}, {286, 6}, {288, 3}, {290, 0}, {292, 1}, {294, 2}, {296, 5}, {298, 4},
    {300, 3}, {302, 0}, {304, 1}, {306, 2}, {308, 5}, {310, 8}, {312, 7}, {314, 6}, {316, 3}, {318, 4},
    {320, 5}, {322, 8}, {324, 0}, {326, 5}, {328, 3}, {330, 2}, {332, 6}, {334, 1}, {336, 7}, {338, 0},
    {340, 8}, {342, 3}, {344, 5}, {346, 6}, {348, 2}, {350, 7}, {352, 1}, {354, 8}, {356, 0}, {358, 1},
    {360, 2}, {362, 3}, {364, 4}, {366, 5}, {368, 6}, {370, 7}, {372, 8}, {374, 2}, {376, 1}, {378, 0},
    {380, 5}, {382, 4}, {384, 3}, {386, 8}, {388, 7}, {390, 6}, {392, 0}, {394, 3}, {396, 6}, {398, 1},
    {400, 4}, {402, 7}, {404, 2}, {406, 5}, {408, 8}, {410, 6}, {412, 3}, {414, 0}, {416, 7}, {418, 4},
    {420, 1}, {422, 8}, {424, 5}, {426, 2}, {428, 4}, {430, 6}, {432, 4}, {434, 2}, {436, 0}, {438, 4},
    {440, 8}, {442, 4}, {444, 0}, {446, 3}, {448, 4}, {450, 5}, {452, 4}, {454, 3}, {456, 1}, {458, 4},
    {460, 7}, {462, 4}, {464, 1}, {466, 2}, {468, 5}, {470, 8}, {472, 7}, {474, 6}, {476, 3}, {478, 0},
    {480, 1}, {482, 4}, {484, 2}, {486, 4}, {488, 6}, {490, 4}, {492, 5}, {494, 4}, {496, 3}, {498, 4},
    {500, 8}, {502, 4}, {504, 0}, {506, 4}, {508, 7}, {510, 4}, {512, 1}, {514, 4}, {516, 6}, {518, 4},
    {520, 2}, {522, 4}, {524, 3}, {526, 4}, {528, 5}, {530, 4}, {532, 0}, {534, 4}, {536, 8}, {538, 4},
    {540, 1}, {542, 0}, {544, 3}, {546, 6}, {548, 7}, {550, 8}, {552, 5}, {554, 2}, {556, 1}, {558, 4},
    {560, 7}, {562, 3}, {564, 4}, {566, 5}, {568, 4}, {570, 3}, {572, 7}, {574, 4}, {576, 1}, {578, 0},
    {580, 4}, {582, 8}, {584, 2}, {586, 4}, {588, 6}, {590, 4}, {592, 2}, {594, 8}, {596, 4}, {598, 0},
}};
// clang-format on

namespace
{
// The table indexed by tick, so a lookup is one array read instead of a search.
constexpr std::array<CellIndex, kLastScheduledTick + 1> makeCellByTick()
{
    // The array starts zeroed, but 0 is a real cell, the top-left one, so each entry must first be
    // marked empty.
    std::array<CellIndex, kLastScheduledTick + 1> cellByTick{};
    for (CellIndex& cell : cellByTick)
        cell = kNoCell;
    // Rows need no particular order, though of two rows with the same tick the later would win. A
    // table with fewer than kHazardScheduleRows rows would be padded with {0, 0}, which puts the
    // hazard on cell 0 at tick 0.
    for (const HazardMove& row : HazardSchedule)
        cellByTick[static_cast<std::size_t>(row.tick)] = row.cell;
    return cellByTick;
}

// Being constexpr, this stops the build if a row's tick lies outside 0 to kLastScheduledTick.
constexpr std::array<CellIndex, kLastScheduledTick + 1> kCellByTick = makeCellByTick();
}  // namespace

std::optional<CellIndex> hazardCellAtTick(std::int32_t tick)
{
    // Must come before the array read: a negative tick would turn into a huge index, and 599 is
    // already one past the end.
    if (tick < 0 || tick > kLastScheduledTick)
        return std::nullopt;
    // Tick 230 reads cell 8 and tick 232 cell 5; tick 231 has no row and reads kNoCell.
    const CellIndex cell = kCellByTick[static_cast<std::size_t>(tick)];
    if (cell == kNoCell)
        return std::nullopt;
    return cell;
}

void pendingHazardStep(const std::optional<CellIndex>& pendingHazardCell, Scene& scene)
{
    // The pending cell stays set: later iterations in the same tick rewrite the same place.
    if (pendingHazardCell)
        placeHazardTile(scene, *pendingHazardCell);
}

void scheduleStep(std::int32_t tickCount, std::optional<CellIndex>& pendingHazardCell)
{
    // Overwrites the old value even when the tick has no row, which is what ends a pending move.
    pendingHazardCell = hazardCellAtTick(tickCount);
}
