#pragma once

#include "game/board.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

// One timetable row: when tickCount reaches `tick`, the hazard is due on `cell`.
struct HazardMove
{
    std::int32_t tick;
    CellIndex cell;
};

constexpr std::size_t kHazardScheduleRows = 230;
constexpr std::int32_t kLastScheduledTick = 598;

// The game's only level data: the same moves, at the same ticks, every game.
extern const std::array<HazardMove, kHazardScheduleRows> HazardSchedule;

// Timetable lookup: the cell of the row whose tick equals `tick`, if there is one.
std::optional<CellIndex> hazardCellAtTick(std::int32_t tick);

// Pending hazard step: moves the hazard to the pending cell, if there is one.
void pendingHazardStep(const std::optional<CellIndex>& pendingHazardCell, Scene& scene);

// Schedule step: what the next iteration's pending hazard step will apply.
void scheduleStep(std::int32_t tickCount, std::optional<CellIndex>& pendingHazardCell);
