// Counts every heap allocation made while the game's own steps run: the loop
// must change its state in place and allocate nothing per iteration.

#include "silent_window.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <new>

namespace
{
// Volatile, because a compiler may assume that operator new reads and writes
// no state of the program's own, and move these stores across it.
volatile bool counting = false;
volatile long allocations = 0;

void countAllocation()
{
    if (counting)
        ++allocations;
}
}  // namespace

// glibc's own allocator, under the names it exports for code that wraps malloc.
// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
extern "C" void* __libc_malloc(std::size_t size);
extern "C" void* __libc_calloc(std::size_t count, std::size_t size);
extern "C" void* __libc_realloc(void* pointer, std::size_t size);
extern "C" void __libc_free(void* pointer);

extern "C" void* malloc(std::size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* pointer, std::size_t size)
{
    countAllocation();
    return __libc_realloc(pointer, size);
}

// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

void* operator new(std::size_t size)
{
    countAllocation();
    if (void* memory = __libc_malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    __libc_free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    __libc_free(memory);
}

namespace
{
TEST(Allocations, NoneInTenThousandIterationsOfTheGamesSteps)
{
    ScriptedGame game;  // a thousand ticks: play, then the win

    allocations = 0;
    counting = true;
    for (int i = 0; i < 10'000; ++i)
        game.iterate();
    counting = false;

    EXPECT_EQ(allocations, 0);
    EXPECT_GT(game.gameTime.tickCount, 598) << "the script should reach the win";
}

TEST(Allocations, CounterSeesAnAllocation)
{
    // The pointer escapes through a volatile, so the compiler cannot leave the
    // allocation out as it may for a new and delete that nothing else sees.
    static int* volatile escaped = nullptr;
    allocations = 0;
    counting = true;
    escaped = new int(1);
    counting = false;
    delete escaped;
    EXPECT_EQ(allocations, 1);
}
}  // namespace
