#pragma once

#include <SFML/System/Time.hpp>

#include <cstdint>

constexpr std::int32_t kMsPerTick = 100;
constexpr std::int64_t kMicrosecondsPerMs = 1000;

// Game time, counted in 100 ms ticks from the lengths of the loop's iterations.
struct GameTime
{
    std::int32_t elapsedMs = 0;            // whole milliseconds toward the next tick, 0 to 99
    std::int32_t tickCount = 0;            // ticks since the loop began
    std::int64_t carriedMicroseconds = 0;  // a measurement too short to count yet, under 1 ms
};

// Frame clock step: counts one iteration's measured duration.
void frameClockStep(sf::Time measured, GameTime& gameTime);
