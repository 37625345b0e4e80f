// Time from exec to the first frame, of the game and of a bare SFML program
// that opens the same window and draws the same quads: started alternately on
// one X server, each seen from outside, as the player sees them.
// Usage: velbora_startup_bench [ROUNDS]; VELBORA_GAME names another build of the game to time.
#include "e2e/x_driver.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
// The window titled Velbora once it is shown, or 0.
::Window shownWindow(::Display* display)
{
    ::Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    for (unsigned int i = 0; i < count && !found; ++i)
    {
        XWindowAttributes attributes;
        char* name = nullptr;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            XFetchName(display, children[i], &name) && name)
        {
            if (std::string(name) == "Velbora")
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// Whether the centre cell shows the player's blue tile: the first frame is on screen.
bool firstFrameShown(::Display* display, ::Window window)
{
    XImage* image = XGetImage(display, window, 300, 300, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return false;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const bool blue = (pixel & image->blue_mask) != 0 && (pixel & (image->red_mask | image->green_mask)) == 0;
    XDestroyImage(image);
    return blue;
}

int ignoreXError(::Display*, XErrorEvent*)
{
    return 0;
}

// Starts `program`, returns the milliseconds until its first frame shows, and closes it.
double startUntilFirstFrame(const VirtualDisplay& server, ::Display* display, const std::vector<std::string>& command)
{
    const std::string& program = command.back();
    const auto launched = std::chrono::steady_clock::now();
    ChildProcess child(server.name(), command);
    ::Window window = 0;
    const bool shown = waitUntil(
        [&]
        {
            if (!window)
                window = shownWindow(display);
            return window && firstFrameShown(display, window);
        },
        20s, 1ms);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - launched).count();
    if (!shown)
        throw std::runtime_error(program + " showed no first frame");

    sendCloseRequest(display, window);
    XSync(display, False);
    if (child.waitForExit(10s) != 0)
        throw std::runtime_error(program + " did not end with status 0 when closed");
    return ms;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Runs `rounds` rounds and prints each, then the medians and their ratio.
void compare(int rounds)
{
    VirtualDisplay server;
    ::Display* display = XOpenDisplay(server.name().c_str());
    if (!display)
        throw std::runtime_error("cannot open display " + server.name());
    XSetErrorHandler(ignoreXError);

    // One start of each warms the file cache; then the two take turns, each going first in every other round.
    const std::vector<std::string> bareCommand{VELBORA_BARE_WINDOW};
    const std::vector<std::string> gameCommandWords = gameCommand();
    startUntilFirstFrame(server, display, bareCommand);
    startUntilFirstFrame(server, display, gameCommandWords);
    std::vector<double> bare, game;
    for (int round = 0; round < rounds; ++round)
    {
        const bool bareFirst = round % 2 == 0;
        const double first = startUntilFirstFrame(server, display, bareFirst ? bareCommand : gameCommandWords);
        const double second = startUntilFirstFrame(server, display, bareFirst ? gameCommandWords : bareCommand);
        bare.push_back(bareFirst ? first : second);
        game.push_back(bareFirst ? second : first);
        std::printf("round %2d: bare SFML %6.1f ms, game %6.1f ms\n", round + 1, bare.back(), game.back());
    }
    XCloseDisplay(display);

    const double ratio = median(game) / median(bare);
    std::printf("median exec to first frame: bare SFML %.1f ms, game %.1f ms, ratio %.2f (at most 1.02)\n",
                median(bare), median(game), ratio);
}
}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    if (rounds < 1)
    {
        std::fprintf(stderr, "usage: %s [ROUNDS]\n", argv[0]);
        return 2;
    }
    try
    {
        compare(rounds);
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "velbora_startup_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
