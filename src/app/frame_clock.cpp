#include "app/frame_clock.h"

void frameClockStep(sf::Time measured, GameTime& gameTime)
{
    // On a fast machine an iteration can take less than a millisecond; carry it
    // forward rather than drop it, or game time would never advance.
    gameTime.carriedTime += measured;
    if (gameTime.carriedTime < sf::milliseconds(1))
        return;

    // Whole milliseconds count; the rest of a millisecond is dropped.
    const sf::Int64 wholeMs = gameTime.carriedTime.asMicroseconds() / 1000;
    gameTime.carriedTime = sf::Time::Zero;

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
