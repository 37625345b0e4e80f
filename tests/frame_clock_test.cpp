#include "app/frame_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
struct PaceRow
{
    std::int64_t iterationUs;
    std::int32_t iterationsPerTick;
    std::int64_t usUntilTick599;
};

void PrintTo(const PaceRow& row, std::ostream* out)
{
    *out << row.iterationUs << " us per iteration";
}

class FrameClockPace : public testing::TestWithParam<PaceRow>
{
};

// Iterations of equal length: how many make a tick, and the real time until the win.
TEST_P(FrameClockPace, MatchesThePaceTable)
{
    const PaceRow row = GetParam();
    GameTime gameTime;
    std::int32_t iterations = 0;
    while (gameTime.tickCount < 1)
    {
        frameClockStep(sf::microseconds(row.iterationUs), gameTime);
        ++iterations;
    }
    EXPECT_EQ(iterations, row.iterationsPerTick);
    EXPECT_EQ(gameTime.elapsedMs, 0);

    while (gameTime.tickCount < 599)
    {
        frameClockStep(sf::microseconds(row.iterationUs), gameTime);
        ++iterations;
    }
    EXPECT_EQ(iterations * row.iterationUs, row.usUntilTick599);
}

INSTANTIATE_TEST_SUITE_P(IterationLengths, FrameClockPace,
                         testing::Values(PaceRow{1'500, 100, 89'850'000}, PaceRow{10'400, 10, 62'296'000},
                                         PaceRow{16'700, 7, 70'023'100}, PaceRow{33'300, 4, 79'786'800},
                                         PaceRow{150'000, 1, 89'850'000},
                                         // Too short to count alone: carried until a whole millisecond builds up.
                                         PaceRow{900, 200, 107'820'000}));

struct StepCase
{
    std::int32_t elapsedMsBefore;
    std::int64_t iterationUs;
    std::int32_t elapsedMsAfter;
    std::int32_t ticksCounted;
};

void PrintTo(const StepCase& step, std::ostream* out)
{
    *out << step.elapsedMsBefore << " ms + " << step.iterationUs << " us";
}

class FrameClockStep : public testing::TestWithParam<StepCase>
{
};

TEST_P(FrameClockStep, CountsWholeMillisecondsAndAtMostOneTick)
{
    const StepCase step = GetParam();
    GameTime gameTime;
    gameTime.elapsedMs = step.elapsedMsBefore;
    gameTime.tickCount = 7;

    frameClockStep(sf::microseconds(step.iterationUs), gameTime);

    EXPECT_EQ(gameTime.elapsedMs, step.elapsedMsAfter);
    EXPECT_EQ(gameTime.tickCount, 7 + step.ticksCounted);
}

INSTANTIATE_TEST_SUITE_P(Boundaries, FrameClockStep,
                         testing::Values(StepCase{90, 9'000, 99, 0},    // 99 is not yet a tick
                                         StepCase{90, 10'000, 0, 1},    // 100 is
                                         StepCase{90, 11'000, 0, 1},    // 101: the extra millisecond is dropped
                                         StepCase{95, 7'900, 0, 1},     // 102.9: both remainders dropped
                                         StepCase{0, 5'000'000, 0, 1},  // one long stall is still one tick
                                         StepCase{40, 2'999, 42, 0},    // the fraction is dropped, not carried
                                         StepCase{0, 2'147'483'647'000, 0, 1}));  // no overflow on a huge stall

TEST(FrameClockStep, CarriesSubMillisecondIterationsUntilAWholeMillisecond)
{
    GameTime gameTime;
    for (int i = 0; i < 3; ++i)
        frameClockStep(sf::microseconds(300), gameTime);
    EXPECT_EQ(gameTime.elapsedMs, 0);
    EXPECT_EQ(gameTime.carriedMicroseconds, 900);

    // 1.2 ms carried: one millisecond counts and the remaining 0.2 ms is dropped.
    frameClockStep(sf::microseconds(300), gameTime);
    EXPECT_EQ(gameTime.elapsedMs, 1);
    EXPECT_EQ(gameTime.carriedMicroseconds, 0);
}
}  // namespace
