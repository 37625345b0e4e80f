#include "app/frame_clock.h"

void frameClockStep(sf::Time measured, GameTime& gameTime)
{
    // On a fast machine an iteration can take less than a millisecond; carry it
    // forward rather than drop it, or game time would never advance.
    gameTime.carriedMicroseconds += measured.asMicroseconds();
    if (gameTime.carriedMicroseconds < kMicrosecondsPerMs)
        return;

    // Whole milliseconds count; the rest of a millisecond is dropped.
    const std::int64_t wholeMs = gameTime.carriedMicroseconds / kMicrosecondsPerMs;
    gameTime.carriedMicroseconds = 0;

    // At most one tick per iteration; milliseconds beyond the tick are dropped.
    if (gameTime.elapsedMs + wholeMs >= kMsPerTick)
    {
        ++gameTime.tickCount;
        gameTime.elapsedMs = 0;
    }
    else
    {
        gameTime.elapsedMs += static_cast<std::int32_t>(wholeMs);
    }
}
