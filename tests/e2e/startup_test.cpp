#include "x_driver.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// Where the game cannot open its window, it says why and what to do, and ends
// with status 1: no crash, no abort, no raw X error and no window.
struct CannotStart
{
    const char* name;
    ServerKind server;
    std::vector<EnvironmentChange> environment;
    const char* says;
};

void PrintTo(const CannotStart& row, std::ostream* out)
{
    *out << row.name;
}

// The game's own words come first, or apart after a blank line from what the
// libraries printed first, such as Mesa's "libGL error" lines; nothing follows them.
void expectWordsLastAndApart(const std::string& errors, const std::string& says)
{
    const std::size_t words = errors.find("Velbora ");
    ASSERT_NE(words, std::string::npos) << "the game said nothing:\n" << errors;
    const std::string before = errors.substr(0, words);
    if (!before.empty())
    {
        EXPECT_NE(before.find_first_not_of('\n'), std::string::npos) << "a blank line before nothing:\n" << errors;
        EXPECT_TRUE(before.size() >= 2 && before.compare(before.size() - 2, 2, "\n\n") == 0)
            << "no blank line before the game's words:\n"
            << errors;
    }
    EXPECT_NE(errors.find(says, words), std::string::npos) << "it said:\n" << errors;
    EXPECT_EQ(errors.find("libGL error", words), std::string::npos) << errors;
}

// Starts the game from a terminal on `display` and requires that it ends with
// status 1 by itself, saying `says` there.
void expectPlainFailure(const VirtualDisplay& display, const std::vector<EnvironmentChange>& environment,
                        const std::string& says)
{
    ChildProcess game(display.name(), gameCommand(), environment, ErrorOutput::KeptOnTerminal);
    const std::optional<int> status = game.waitForExit(20s);
    ASSERT_TRUE(status) << "the game still runs";
    const std::string errors = game.errorOutput();
    EXPECT_EQ(status, 1) << errors;
    expectWordsLastAndApart(errors, says);
    EXPECT_EQ(errors.find("X Error"), std::string::npos) << errors;
}

class GameCannotStart : public testing::TestWithParam<CannotStart>
{
};

TEST_P(GameCannotStart, SaysWhyAndExitsOne)
{
    const CannotStart& row = GetParam();
    VirtualDisplay display(row.server);
    expectPlainFailure(display, row.environment, row.says);
}

const ServerKind desktop{};
const std::string unusedDisplay = ":64999";

INSTANTIATE_TEST_SUITE_P(
    Cases, GameCannotStart,
    testing::Values(
        CannotStart{"DisplayUnset", desktop, {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", {}}}, "no display is set"},
        CannotStart{"DisplayEmpty", desktop, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", {}}}, "no display is set"},
        CannotStart{
            "WaylandWithoutXWayland", desktop, {{"DISPLAY", {}}, {"WAYLAND_DISPLAY", "wayland-0"}}, "needs XWayland"},
        CannotStart{"DisplayNobodyServes", desktop, {{"DISPLAY", unusedDisplay}}, "cannot be opened"},
        CannotStart{"ServerWithoutGlx", {24, false}, {}, "has no GLX extension"},
        CannotStart{"SixteenBitServer", {16, true}, {}, "runs at 16-bit colour"},
        // As over ssh: indirect GLX, which X servers refuse unless told otherwise.
        CannotStart{"IndirectGlxRefused", desktop, {{"LIBGL_ALWAYS_INDIRECT", "1"}}, "OpenGL made no context"},
        CannotStart{"OpenGLOlderThan2", desktop, {{"MESA_GL_VERSION_OVERRIDE", "1.1"}}, "OpenGL here is version 1.1"}),
    [](const testing::TestParamInfo<CannotStart>& info) { return info.param.name; });

// Started from a desktop's menu, with no terminal for its words, the game
// also shows them in a window titled Velbora, and ends with status 1 once the
// player closes it.
struct MessageWindow
{
    const char* name;
    ServerKind server;
    const char* says;
    void (*close)(XDriver&);
    // Where the game's standard error goes: read back only where it is kept.
    ErrorOutput errorOutput = ErrorOutput::Kept;
    std::vector<EnvironmentChange> environment = {};
};

void PrintTo(const MessageWindow& row, std::ostream* out)
{
    *out << row.name;
}

class GameCannotStartWithoutTerminal : public testing::TestWithParam<MessageWindow>
{
};

TEST_P(GameCannotStartWithoutTerminal, ShowsWhyInAWindowAndExitsOneWhenClosed)
{
    const MessageWindow& row = GetParam();
    VirtualDisplay display(row.server);
    XDriver x(display.name());
    ChildProcess game(display.name(), gameCommand(), row.environment, row.errorOutput);

    // The words come before the window; SFML's own, also titled Velbora, has closed by then where it opened.
    if (row.errorOutput == ErrorOutput::Kept)
    {
        ASSERT_TRUE(waitUntil([&] { return game.errorOutput().find(row.says) != std::string::npos; }, 20s))
            << "the game did not say why:\n"
            << game.errorOutput();
    }
    ASSERT_TRUE(x.waitForGameWindow(20s)) << "no window titled Velbora was shown\n" << game.errorOutput();
    EXPECT_EQ(x.gameWindowTitle(), "Velbora");
    // The whole window shows, with room for a window manager's frame.
    const std::array<int, 2> place = x.gameWindowPosition();
    const std::array<int, 2> size = x.gameWindowSize();
    EXPECT_TRUE(place[0] >= 0 && place[1] >= 0 && place[0] + size[0] <= row.server.width &&
                place[1] + size[1] <= row.server.height)
        << size[0] << "x" << size[1] << " at " << place[0] << "," << place[1] << " on a " << row.server.width << "x"
        << row.server.height << " screen";
    EXPECT_FALSE(game.waitForExit(0ms)) << "the game ended while its message was shown";
    row.close(x);
    const std::optional<int> status = game.waitForExit(10s);
    ASSERT_TRUE(status) << "the message window did not close";
    EXPECT_EQ(status, 1);
    if (row.errorOutput == ErrorOutput::Kept)
        expectWordsLastAndApart(game.errorOutput(), row.says);
}

void pressReturn(XDriver& x)
{
    x.tapKey(XK_Return);
    x.flush();
}
void pressEscape(XDriver& x)
{
    x.tapKey(XK_Escape);
    x.flush();
}
void pressSpace(XDriver& x)
{
    x.tapKey(XK_space);
    x.flush();
}
void requestClose(XDriver& x)
{
    x.requestClose();
}

const ServerKind withoutGlx{24, false};
const ServerKind sixteenBit{16, true};
const ServerKind withoutGlxOrFonts{24, false, 1280, 1024, false, false};
const ServerKind tinyScreen{24, false, 320, 240};
const ServerKind smallScreen{24, false, 640, 480};

INSTANTIATE_TEST_SUITE_P(
    Cases, GameCannotStartWithoutTerminal,
    testing::Values(MessageWindow{"NoGlxClosedByReturn", withoutGlx, "has no GLX extension", pressReturn},
                    MessageWindow{"NoGlxClosedByRequest", withoutGlx, "has no GLX extension", requestClose},
                    MessageWindow{"SixteenBitClosedByReturn", sixteenBit, "runs at 16-bit colour", pressReturn},
                    MessageWindow{"SixteenBitClosedByRequest", sixteenBit, "runs at 16-bit colour", requestClose},
                    MessageWindow{"SixteenBitClosedByEscape", sixteenBit, "runs at 16-bit colour", pressEscape},
                    MessageWindow{"OpenGLOlderThan2ClosedByReturn",
                                  desktop,
                                  "OpenGL here is version 1.1",
                                  pressReturn,
                                  ErrorOutput::Kept,
                                  {{"MESA_GL_VERSION_OVERRIDE", "1.1"}}},
                    MessageWindow{"IndirectGlxRefusedClosedByReturn",
                                  desktop,
                                  "OpenGL made no context",
                                  pressReturn,
                                  ErrorOutput::Kept,
                                  {{"LIBGL_ALWAYS_INDIRECT", "1"}}},
                    MessageWindow{"NoFontClosedBySpace", withoutGlxOrFonts, "has no GLX extension", pressSpace},
                    MessageWindow{"TinyScreenClosedBySpace", tinyScreen, "has no GLX extension", pressSpace},
                    MessageWindow{"SmallScreenClosedByReturn", smallScreen, "has no GLX extension", pressReturn},
                    MessageWindow{"StandardErrorClosed", withoutGlx, "", pressReturn, ErrorOutput::Closed},
                    MessageWindow{"StandardErrorUnread", withoutGlx, "", pressReturn, ErrorOutput::BrokenPipe}),
    [](const testing::TestParamInfo<MessageWindow>& info) { return info.param.name; });

// As the only client of a server that resets when its last client leaves (a
// kiosk's, or xinit's), every start opens the window: the game's own check
// never leaves the server without a client before the window is open.
TEST(GameAloneOnItsServer, FiftyStartsInARowAllOpenTheWindow)
{
    ServerKind alone;
    alone.alone = true;
    VirtualDisplay display(alone);
    for (int start = 1; start <= 50; ++start)
    {
        SCOPED_TRACE("start " + std::to_string(start));
        const int before = display.connectionsAccepted();
        ChildProcess game(display.name(), gameCommand(), {}, ErrorOutput::Kept);
        // No client of the test's may connect until the game has made both of its own
        // connections, the check's and the window's: it would keep the server from resetting.
        waitUntil([&] { return display.connectionsAccepted() >= before + 2 || game.waitForExit(0ms); }, 20s);
        ASSERT_FALSE(game.waitForExit(0ms)) << "the game ended before its window opened:\n" << game.errorOutput();
        XDriver x(display.name());
        ASSERT_TRUE(x.waitForGameWindow(20s)) << game.errorOutput();
        x.requestClose();
        ASSERT_EQ(game.waitForExit(10s), 0) << game.errorOutput();
    }
}

// With no window manager to place it, the window still sits in the middle of a screen of any size.
TEST(GameWindowPlace, CentredWithoutWindowManager)
{
    ServerKind screen;
    screen.width = 1024;
    screen.height = 768;
    screen.alone = true;
    VirtualDisplay display(screen);
    XDriver x(display.name());
    ChildProcess game(display.name(), gameCommand());
    ASSERT_TRUE(x.waitForGameWindow(20s));
    const std::array<int, 2> centred{(1024 - 600) / 2, (768 - 600) / 2};
    EXPECT_TRUE(waitUntil([&] { return x.gameWindowPosition() == centred; }, 5s))
        << "at " << x.gameWindowPosition()[0] << "," << x.gameWindowPosition()[1];
}

// What only another system can show, such as a minimal one without libGL or
// without Mesa's drivers that the portable game is copied into: the launcher
// enters it, and VELBORA_MISSING holds the words the game must say there.
TEST(GameCannotStartOnThisSystem, SaysWhatIsMissing)
{
    const char* missing = std::getenv("VELBORA_MISSING");
    if (!missing)
        GTEST_SKIP() << "VELBORA_MISSING is not set: the game's system lacks nothing";
    VirtualDisplay display;
    expectPlainFailure(display, {}, missing);
}
}  // namespace
