#include "scripted_player.h"
#include "x_driver.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// A fresh X server and a fresh game for every case; SetUp waits for the first frame.
class RealGame : public testing::Test
{
protected:
    VirtualDisplay display;
    XDriver x{display.name()};
    const std::chrono::steady_clock::time_point launched = std::chrono::steady_clock::now();
    ChildProcess game{display.name(), gameCommand()};
    Frame firstFrame;

    void SetUp() override
    {
        ASSERT_TRUE(x.waitForGameWindow(20s)) << "no window titled Velbora";
        firstFrame = x.waitForFrame([](const Frame& f) { return f.cellLook(4) == Look::Player; }, 10s);
        ASSERT_FALSE(firstFrame.empty()) << "the game never drew its board";
    }

    // Waits until the player tile shows on `cell`.
    bool playerShownOn(CellIndex cell, std::chrono::milliseconds limit = 5s)
    {
        return !x.waitForFrame([&](const Frame& f) { return f.cellWith(Look::Player) == cell; }, limit).empty();
    }

    bool hazardShownOn(CellIndex cell, std::chrono::milliseconds limit = 10s)
    {
        return !x.waitForFrame([&](const Frame& f) { return f.cellWith(Look::Hazard) == cell; }, limit).empty();
    }

    bool playerStaysOn(CellIndex cell, std::chrono::milliseconds span)
    {
        return holdsFor([&] { return x.capture().cellWith(Look::Player) == cell; }, span);
    }
};

TEST_F(RealGame, WindowAndFirstFrame)
{
    EXPECT_EQ(x.gameWindowTitle(), "Velbora");
    EXPECT_EQ(x.gameWindowSize(), (std::array<int, 2>{600, 600}));
    ASSERT_EQ(firstFrame.width, 600);
    ASSERT_EQ(firstFrame.height, 600);

    // Tile corners carry their own shade; the renderer blends between them.
    struct Corner
    {
        int x, y;
        Rgb colour;
    };
    const std::vector<Corner> corners{{200, 200, {0, 0, 255}}, {399, 200, {0, 0, 175}}, {399, 399, {0, 0, 255}},
                                      {200, 399, {0, 0, 175}}, {400, 400, {255, 0, 0}}, {599, 400, {175, 0, 0}},
                                      {599, 599, {255, 0, 0}}, {400, 599, {175, 0, 0}}};
    for (const Corner& corner : corners)
    {
        const Rgb seen = firstFrame.at(corner.x, corner.y);
        EXPECT_NEAR(seen.r, corner.colour.r, 3) << "at " << corner.x << "," << corner.y;
        EXPECT_NEAR(seen.g, corner.colour.g, 3) << "at " << corner.x << "," << corner.y;
        EXPECT_NEAR(seen.b, corner.colour.b, 3) << "at " << corner.x << "," << corner.y;
    }

    int litOutsideTiles = 0;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 600; ++x)
        {
            const bool inPlayer = x >= 200 && x < 400 && y >= 200 && y < 400;
            const bool inHazard = x >= 400 && y >= 400;
            const Rgb c = firstFrame.at(x, y);
            if (!inPlayer && !inHazard && (c.r || c.g || c.b))
                ++litOutsideTiles;
        }
    EXPECT_EQ(litOutsideTiles, 0);
}

// Title bars, task bars and task switchers show the window's own icon: the first frame.
TEST_F(RealGame, WindowIconIsTheFirstFrame)
{
    Frame icon;
    ASSERT_TRUE(waitUntil(
        [&]
        {
            icon = x.gameWindowIcon();
            return !icon.empty();
        },
        10s))
        << "the window has no icon";
    for (CellIndex cell = 0; cell < 9; ++cell)
    {
        const Look expected = cell == kPlayerStartCell   ? Look::Player
                              : cell == kHazardStartCell ? Look::Hazard
                                                         : Look::Black;
        EXPECT_EQ(icon.cellLook(cell), expected) << "cell " << cell << " of a " << icon.width << "-pixel icon";
    }
}

// Desktops tie a running window to its launcher, and so to its icon and name,
// through the desktop entry's StartupWMClass. VELBORA_DESKTOP_ENTRY names an
// installed entry to check; the source tree's is checked otherwise.
TEST_F(RealGame, WindowClassIsTheDesktopEntrys)
{
    const char* given = std::getenv("VELBORA_DESKTOP_ENTRY");
    std::ifstream entry(given && *given ? given : VELBORA_SOURCE_DESKTOP_ENTRY);
    ASSERT_TRUE(entry) << "no desktop entry";
    const std::string key = "StartupWMClass=";
    std::string startupClass;
    for (std::string line; std::getline(entry, line);)
        if (line.rfind(key, 0) == 0)
            startupClass = line.substr(key.size());
    ASSERT_FALSE(startupClass.empty()) << "the desktop entry has no StartupWMClass";
    EXPECT_EQ(x.gameWindowClass(), startupClass);
}

struct Tap
{
    unsigned long keysym;  // pressed and released
    CellIndex cellAfter;   // where the player tile is once the game has taken it
};

struct KeyScript
{
    const char* name;
    std::vector<Tap> taps;
};

void PrintTo(const KeyScript& script, std::ostream* out)
{
    *out << script.name;
}

class KeyReleases : public RealGame, public testing::WithParamInterface<KeyScript>
{
};

// Each tap waits for the picture it should give, so a slow machine takes the
// script at its own pace; a tap that should not move the tile shows up in the
// cell that the next move reaches. Each script ends on a cell that any wrong
// move along the way would have missed.
TEST_P(KeyReleases, MoveTheTileOneCellEach)
{
    for (const Tap& tap : GetParam().taps)
    {
        x.tapKey(tap.keysym);
        x.flush();
        ASSERT_TRUE(playerShownOn(tap.cellAfter)) << "after key " << tap.keysym;
    }
    EXPECT_TRUE(playerStaysOn(GetParam().taps.back().cellAfter, 200ms));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyReleases,
    testing::Values(KeyScript{"EveryArrow", {{XK_Up, 1}, {XK_Left, 0}, {XK_Down, 3}, {XK_Down, 6}, {XK_Right, 7}}},
                    KeyScript{"OffTheBoard", {{XK_Left, 3}, {XK_Left, 3}, {XK_Up, 0}, {XK_Up, 0}, {XK_Down, 3}}},
                    KeyScript{"LettersAndKeypad", {{XK_a, 4}, {XK_q, 4}, {XK_KP_8, 4}, {XK_KP_4, 4}, {XK_Left, 3}}}),
    [](const testing::TestParamInfo<KeyScript>& info) { return std::string(info.param.name); });

TEST_F(RealGame, ArrowWithModifierHeldStillMoves)
{
    x.pressKey(XK_Shift_L);
    x.pressKey(XK_Control_L);
    x.tapKey(XK_Up);
    x.releaseKey(XK_Control_L);
    x.releaseKey(XK_Shift_L);
    x.flush();
    EXPECT_TRUE(playerShownOn(1));
}

TEST_F(RealGame, HeldArrowMovesOnlyOnRelease)
{
    x.pressKey(XK_Left);
    x.flush();
    EXPECT_TRUE(playerStaysOn(4, 300ms));

    x.releaseKey(XK_Left);
    x.flush();
    EXPECT_TRUE(playerShownOn(3));
    EXPECT_TRUE(playerStaysOn(3, 200ms));
}

// X sends each repeat of a held key as a release and a press, a hundred of
// them here: not one of them may pass for the player letting go. The game takes
// one event an iteration, so under an emulator the release waits its turn
// behind them: the key is held in the corner that the hazard leaves first and
// next visits last, pointing to a cell it is clear of by then.
TEST_F(RealGame, HeldArrowRepeatingFastMovesOnlyOnRelease)
{
    ASSERT_TRUE(hazardShownOn(5));
    for (const Tap& tap : {Tap{XK_Down, 7}, Tap{XK_Right, 8}})
    {
        x.tapKey(tap.keysym);
        x.flush();
        ASSERT_TRUE(playerShownOn(tap.cellAfter));
    }

    x.setAutoRepeat(20ms, 10ms);
    x.pressKey(XK_Up);
    x.flush();
    EXPECT_TRUE(playerStaysOn(8, 1000ms));

    x.releaseKey(XK_Up);
    x.flush();
    EXPECT_TRUE(playerShownOn(5, 30s));
    EXPECT_TRUE(playerStaysOn(5, 200ms));
}

TEST_F(RealGame, BurstOfQueuedInputMovesOnce)
{
    for (int i = 0; i < 5; ++i)
        x.movePointer(400 + 20 * i, 300 + 10 * i);
    x.tapKey(XK_b);
    x.tapKey(XK_space);
    x.tapKey(XK_Left);
    x.flush();
    EXPECT_TRUE(playerShownOn(3));
    EXPECT_TRUE(playerStaysOn(3, 300ms));
}

TEST_F(RealGame, HazardKeepsItsTimetableWhileAnotherWindowHasTheFocus)
{
    x.focusOtherWindow();
    x.tapKey(XK_Left);
    x.flush();
    EXPECT_TRUE(hazardShownOn(5));
    EXPECT_TRUE(hazardShownOn(2));
    EXPECT_EQ(x.capture().cellWith(Look::Player), 4) << "keys for another window reach the game";
}

TEST_F(RealGame, StandingStillIsCaughtByTheFourthMove)
{
    EXPECT_TRUE(hazardShownOn(1)) << "the third move, just before the catch";
    const std::optional<int> status = game.waitForExit(20s);
    ASSERT_TRUE(status) << "still running: never caught";
    EXPECT_EQ(status, 0);
    // Game time never runs ahead of real time: tick 20 comes two seconds after launch at the soonest.
    EXPECT_GE(std::chrono::steady_clock::now() - launched, 2s);
    EXPECT_FALSE(x.gameWindowExists());
}

TEST_F(RealGame, CloseRequestWhilePlayingExitsZero)
{
    x.requestClose();
    EXPECT_EQ(game.waitForExit(10s), 0);
}

TEST_F(RealGame, ResizeStretchesThePictureAndPlayGoesOn)
{
    x.resizeGameWindow(900, 450);
    const Frame stretched = x.waitForFrame(
        [](const Frame& f) { return f.width == 900 && f.height == 450 && f.cellLook(4) == Look::Player; }, 5s);
    ASSERT_FALSE(stretched.empty());
    // The blue tile now spans 300-600 across and 150-300 down.
    EXPECT_EQ(stretched.cellWith(Look::Player), 4);
    EXPECT_NE(stretched.at(305, 155).b, 0);
    EXPECT_EQ(stretched.at(295, 155).b, 0);
    EXPECT_EQ(stretched.at(305, 145).b, 0);

    x.tapKey(XK_Up);
    x.flush();
    EXPECT_TRUE(playerShownOn(1));
    EXPECT_TRUE(hazardShownOn(5));
}

// A program that works on the game while it runs, such as an uninstaller that
// must refuse to remove it, named with its arguments in VELBORA_WHILE_PLAYING:
// it must succeed, and the game must play on meanwhile and after. Skipped
// when none is named.
TEST_F(RealGame, PlaysOnWhileAnotherProgramRuns)
{
    const std::vector<std::string> command = commandWords(std::getenv("VELBORA_WHILE_PLAYING"));
    if (command.empty())
        GTEST_SKIP() << "VELBORA_WHILE_PLAYING names no program";

    ChildProcess other(display.name(), command);
    std::optional<int> otherStatus;
    ScriptedPlayer player(x);
    waitUntil(
        [&]
        {
            otherStatus = other.waitForExit(0ms);
            const Frame frame = x.capture();
            return otherStatus || frame.empty() || player.play(frame);
        },
        300s);
    ASSERT_EQ(otherStatus, 0) << command.front() << " failed, or still runs";
    ASSERT_FALSE(game.waitForExit(0ms)) << "the game ended meanwhile";

    // Back in the game, as a player would click on its window, the tile still moves.
    x.focusGameWindow();
    EXPECT_TRUE(player.stepAside()) << "the tile no longer moves";
    x.requestClose();
    EXPECT_EQ(game.waitForExit(10s), 0);
}

// The scripted player dodges every hazard move until the board turns green.
TEST_F(RealGame, WholeGameWonThenWalkOverTheVanishedHazard)
{
    ScriptedPlayer player(x);
    const bool won = waitUntil(
        [&]
        {
            const Frame frame = x.capture();
            if (frame.empty())
                return game.waitForExit(0ms).has_value();
            return player.play(frame);
        },
        300s);
    ASSERT_TRUE(won) << "no green window; player on " << player.cell() << ", hazard on " << player.hazardCell()
                     << " before row " << player.nextRow() + 1;
    ASSERT_FALSE(game.waitForExit(0ms)) << "caught on the way";

    // The hazard quad was left, invisible, on cell 0: walking onto it is safe.
    const Frame green = x.capture();
    for (CellIndex cell = 0; cell < 9; ++cell)
        EXPECT_EQ(green.cellLook(cell), cell == player.cell() ? Look::Player : Look::Green) << "cell " << cell;
    for (int i = 0; i < 2; ++i)
    {
        x.tapKey(XK_Left);
        x.tapKey(XK_Up);
    }
    x.flush();
    EXPECT_TRUE(playerShownOn(0));
    EXPECT_TRUE(playerStaysOn(0, 500ms));
    EXPECT_FALSE(game.waitForExit(0ms));

    x.requestClose();
    EXPECT_EQ(game.waitForExit(10s), 0);
}
}  // namespace
