#pragma once

// Plays the real game in a private X server: starts Xvfb and velbora, sends
// keys through XTEST, sends close requests as a window manager would, and
// reads the picture back from the server.

#include "game/board.h"

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Xlib's own header stays out: its macros (None, Bool, Status) clash with GoogleTest.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier): Xlib's own name for a display

using namespace std::chrono_literals;

// Polls `condition` every `interval` until it holds or `limit` has passed; true if it held.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit, std::chrono::milliseconds interval = 5ms)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(interval);
    }
    return true;
}

// True if `condition` keeps holding for the whole of `span`.
template <typename Condition> bool holdsFor(Condition condition, std::chrono::milliseconds span)
{
    return !waitUntil([&] { return !condition(); }, span);
}

// What kind of X server a game gets: a desktop's, or one that lacks what the game needs.
struct ServerKind
{
    int depth = 24;
    bool glx = true;
    int width = 1280;
    int height = 1024;
    // As a kiosk's or xinit's server: no window manager, and it resets each time its last client leaves.
    bool alone = false;
    // Whether it serves any core font, "fixed" among them.
    bool fonts = true;
};

// Xvfb on a display number that it picks itself, on which a window manager
// announces itself as a desktop's does; stopped on destruction. Or, when
// VELBORA_DISPLAY names one, that display, shared by the run's games: a Wine
// session keeps its desktop on one display for as long as it runs. A server
// of another kind than a desktop's cannot be shared: asked for one, it throws.
class VirtualDisplay
{
public:
    explicit VirtualDisplay(ServerKind kind = {});
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    const std::string& name() const { return name_; }
    // How many connections a server that is alone has accepted so far, from its audit trail.
    int connectionsAccepted();

private:
    void removeFonts();

    pid_t pid_ = -1;
    std::string name_;
    _XDisplay* windowManager_ = nullptr;
    int auditPipe_ = -1;
    std::string audit_;
};

// How the game is started: the words of VELBORA_LAUNCHER, if set (such as
// "wine", or "qemu-aarch64-static", "-L", SYSROOT), then VELBORA_GAME, or else
// the velbora built beside the tests. Every test starts the game through this.
std::vector<std::string> gameCommand();

// The words of a command given in one string, one word a line, so that a word
// may hold spaces, as a path can.
std::vector<std::string> commandWords(const char* text);

// A WM_DELETE_WINDOW message to `window`, as a window manager sends for the close button.
void sendCloseRequest(_XDisplay* display, unsigned long window);

// A variable set for a program, or unset where it has no value.
struct EnvironmentChange
{
    std::string name;
    std::optional<std::string> value;
};

// Where a program's standard error goes: to the test's, or kept to be read,
// through a pipe or through a terminal of its own; or nowhere, closed, or a
// pipe whose reader has gone.
enum class ErrorOutput : std::uint8_t
{
    Shown,
    Kept,
    KeptOnTerminal,
    Closed,
    BrokenPipe
};

// A program running on a display, the game or another, with its environment
// changed as given; killed on destruction if still running.
class ChildProcess
{
public:
    ChildProcess(const std::string& displayName, std::vector<std::string> command,
                 const std::vector<EnvironmentChange>& changes = {}, ErrorOutput errorOutput = ErrorOutput::Shown);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status once the program has ended, or none if it is still running after `limit`.
    std::optional<int> waitForExit(std::chrono::milliseconds limit);
    // What the program has written to its standard error so far, where that is kept.
    std::string errorOutput();

private:
    pid_t pid_ = -1;
    int errorPipe_ = -1;
    int terminal_ = -1;
    std::string errors_;
    std::optional<int> exitStatus_;
};

struct Rgb
{
    int r, g, b;
};

// What covers a cell, judged from the colour at its centre.
enum class Look : std::uint8_t
{
    Black,
    Player,
    Hazard,
    Green,
    Other
};

// One picture of the game window's client area.
struct Frame
{
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;

    bool empty() const { return pixels.empty(); }
    Rgb at(int x, int y) const
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
    }
    Look cellLook(CellIndex cell) const;
    // The cell the tile of this look is on, or kNoCell.
    CellIndex cellWith(Look look) const;
};

// A client of the display that finds, watches and drives the game's window.
class XDriver
{
public:
    explicit XDriver(const std::string& displayName);
    ~XDriver();
    XDriver(const XDriver&) = delete;
    XDriver& operator=(const XDriver&) = delete;

    // Waits for the top-level window titled "Velbora" to be shown, and focuses it.
    bool waitForGameWindow(std::chrono::milliseconds limit);
    // Gives the game's window the keyboard focus again, as a click on it would.
    void focusGameWindow();
    std::string gameWindowTitle();
    // The class half of WM_CLASS, which desktops match with a desktop entry's StartupWMClass.
    std::string gameWindowClass();
    // The largest image of the window's icon (_NET_WM_ICON), or an empty frame.
    Frame gameWindowIcon();
    std::array<int, 2> gameWindowSize();
    // The top-left corner of the window's client area on the screen.
    std::array<int, 2> gameWindowPosition();
    bool gameWindowExists();

    Frame capture();
    // Waits for a frame that satisfies `condition`; returns it, or an empty frame.
    template <typename Condition> Frame waitForFrame(Condition condition, std::chrono::milliseconds limit)
    {
        Frame found;
        waitUntil(
            [&]
            {
                Frame frame = capture();
                if (frame.empty() || !condition(frame))
                    return false;
                found = std::move(frame);
                return true;
            },
            limit);
        return found;
    }

    void pressKey(unsigned long keysym);
    void releaseKey(unsigned long keysym);
    void tapKey(unsigned long keysym);
    void movePointer(int x, int y);
    void flush();
    // The server's auto-repeat for held keys: first repeat after `delay`, then one every `interval`.
    void setAutoRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval);

    // A WM_DELETE_WINDOW message, as a window manager sends for the close button.
    void requestClose();
    void resizeGameWindow(int width, int height);
    // Maps a window of the test's own and gives it the keyboard focus.
    void focusOtherWindow();

private:
    _XDisplay* display_ = nullptr;
    unsigned long gameWindow_ = 0;  // X window ids
    unsigned long otherWindow_ = 0;
};
