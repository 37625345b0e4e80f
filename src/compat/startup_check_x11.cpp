#include "compat/startup_check.h"

#include "compat/ignored_x_errors.h"
#include "compat/message_window.h"
#include "compat/sfml.h"

#include <SFML/Config.hpp>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

namespace
{
constexpr const char* kNeedsOpenGL = "Velbora needs OpenGL 2.0 through GLX and libGL";

// SFML from 2.6 on ends the game where it makes no context (the server refuses
// indirect GLX, Mesa has no driver), so one is tried first, as SFML makes it.
#define VELBORA_TRY_OPENGL_FIRST (SFML_VERSION_MAJOR > 2 || SFML_VERSION_MINOR >= 6)
#if VELBORA_TRY_OPENGL_FIRST
std::string tryOpenGL(Display* display, void* libGL)
{
    // Where OpenGL makes no context, the server says so with an X error, which must not end the game.
    const IgnoredXErrors errors;
    using GlxContext = struct GlxContextRecord*;
    const auto chooseVisual = reinterpret_cast<XVisualInfo* (*)(Display*, int, int*)>(dlsym(libGL, "glXChooseVisual"));
    const auto createContext =
        reinterpret_cast<GlxContext (*)(Display*, XVisualInfo*, GlxContext, Bool)>(dlsym(libGL, "glXCreateContext"));
    const auto destroyContext = reinterpret_cast<void (*)(Display*, GlxContext)>(dlsym(libGL, "glXDestroyContext"));
    if (!chooseVisual || !createContext || !destroyContext)
        return "libGL.so.1 lacks GLX";
    // GLX_RGBA, GLX_DOUBLEBUFFER, and 8 bits each of red, green and blue.
    int attributes[] = {4, 5, 8, 8, 9, 8, 10, 8, 0};
    XVisualInfo* visual = chooseVisual(display, DefaultScreen(display), attributes);
    if (!visual)
        return "OpenGL offers no 24-bit colour visual on this display";
    const int errorsBefore = errors.count();
    GlxContext context = createContext(display, visual, nullptr, True);
    XSync(display, False);
    const bool made = context && errors.count() == errorsBefore;
    if (context)
        destroyContext(display, context);
    XFree(visual);
    XSync(display, False);
    return made ? "" : "OpenGL made no context there";
}
#endif

// A descriptor 0 to 2 left closed by whoever started the game would go to the
// next file opened, the X connection say, and the game's words with it.
void openStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
        if (fcntl(descriptor, F_GETFD) == -1 && errno == EBADF)
            open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);  // takes that lowest free number
}

// Writes to standard error, which may be a pipe whose reader has gone: that
// must not end the game by SIGPIPE before its words reach anyone else.
void writeErrors(const std::string& text)
{
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    std::fprintf(stderr, "%s", text.c_str());
    std::fflush(stderr);
    std::signal(SIGPIPE, previous);
}

// What the libraries print on standard error while the check runs, held in
// memory, so that the game's words can be set apart from it or stand alone.
class HeldErrors
{
public:
    HeldErrors() : saved_(dup(STDERR_FILENO)), held_(memfd_create("velbora-errors", MFD_CLOEXEC))
    {
        if (saved_ >= 0 && held_ >= 0)
            dup2(held_, STDERR_FILENO);
    }
    ~HeldErrors() { release(); }
    HeldErrors(const HeldErrors&) = delete;
    HeldErrors& operator=(const HeldErrors&) = delete;

    // Puts standard error back and writes out what was held; true if anything was.
    bool release()
    {
        if (saved_ < 0 || held_ < 0)
            return false;
        dup2(saved_, STDERR_FILENO);
        std::string text;
        char buffer[4096];
        lseek(held_, 0, SEEK_SET);
        for (ssize_t count = 0; (count = read(held_, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<std::size_t>(count));
        close(saved_);
        close(held_);
        saved_ = held_ = -1;
        writeErrors(text);
        return !text.empty();
    }

private:
    int saved_;
    int held_;
};

// A server that resets once its last client has left refuses connections for
// a moment, or drops those it had queued; one that nobody serves keeps
// refusing, and is reported.
Display* openDisplay()
{
    constexpr auto kResetAllowance = std::chrono::seconds(2);
    const auto deadline = std::chrono::steady_clock::now() + kResetAllowance;
    for (;;)
    {
        errno = 0;
        if (Display* display = XOpenDisplay(nullptr))
            return display;
        const bool resetting = errno == ECONNREFUSED || errno == ENOENT || errno == ECONNRESET || errno == EPIPE;
        if (!resetting || std::chrono::steady_clock::now() > deadline)
            return nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::string displayName()
{
    const char* name = std::getenv("DISPLAY");
    return name ? name : "";
}

std::string noDisplay()
{
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland && *wayland)
        return "Velbora cannot open its window: this Wayland session offers no X display (DISPLAY is not set).\n"
               "The game needs XWayland: install or enable it, then start the game again.";
    return "Velbora cannot open its window: no display is set (DISPLAY is not set).\n"
           "Start the game from a graphical desktop session, or set DISPLAY to the X display to play on.";
}

std::string cannotDraw(Display* display, const std::string& problem)
{
    return "Velbora cannot draw on the X display " + std::string(DisplayString(display)) + ": " + problem + ".\n" +
           kNeedsOpenGL + ", with a DRI driver (on Debian: libgl1 and libgl1-mesa-dri).";
}

std::string checkDisplay(Display* display)
{
    const std::string name = DisplayString(display);

    // SFML makes its window as deep as the visual it picks, and the X server refuses one deeper than its screen.
    const int depth = DefaultDepth(display, DefaultScreen(display));
    if (depth < 24)
        return "Velbora cannot open its window: the X display " + name + " runs at " + std::to_string(depth) +
               "-bit colour.\nThe game needs 24-bit colour: set the display's colour depth to 24 bits.";

    void* libGL = dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL);
    if (!libGL)
        return std::string("Velbora cannot draw: libGL.so.1 cannot be loaded (") + dlerror() + ").\n" + kNeedsOpenGL +
               ": install libGL and Mesa's drivers (on Debian: libgl1 and libgl1-mesa-dri).";
    using QueryExtension = Bool (*)(Display*, int*, int*);
    const auto queryExtension = reinterpret_cast<QueryExtension>(dlsym(libGL, "glXQueryExtension"));
    if (!queryExtension)
        return std::string("Velbora cannot draw: libGL.so.1 lacks GLX.\n") + kNeedsOpenGL + ".";

    int errorBase = 0;
    int eventBase = 0;
    if (!queryExtension(display, &errorBase, &eventBase))
        return "Velbora cannot draw: the X display " + name + " has no GLX extension.\n" + kNeedsOpenGL +
               ": use an X server with GLX (over ssh, one that forwards it).";

#if VELBORA_TRY_OPENGL_FIRST
    if (const std::string problem = tryOpenGL(display, libGL); !problem.empty())
        return cannotDraw(display, problem);
#endif
    // Where SFML goes on without a context, its own window tells whether OpenGL makes one here (the server may
    // refuse indirect GLX, or Mesa have no driver): a second context would cost the start as much again.
    // libGL stays loaded: SFML uses it next, and Mesa may not be unloaded safely.
    return "";
}
}  // namespace

StartupCheck checkStartup()
{
    openStandardDescriptors();
    if (displayName().empty())
        return {noDisplay()};
    HeldErrors libraryErrors;
    DisplayConnection display(openDisplay());
    if (!display.get())
    {
        const bool printed = libraryErrors.release();
        return {"Velbora cannot open its window: the X display " + displayName() +
                    " cannot be opened.\nCheck that DISPLAY names a running X server that lets you connect.",
                {},
                printed};
    }
    std::string reason = checkDisplay(display.get());
    const bool printed = libraryErrors.release();
    return {std::move(reason), std::move(display), printed};
}

sf::RenderWindow openWindowToCheck(unsigned int width, unsigned int height, unsigned int bitsPerPixel,
                                   const char* title, std::uint32_t style, const sf::ContextSettings& settings)
{
    // Once the window is open, an X error is a fault again, reported and ended as Xlib does.
    const IgnoredXErrors whileSfmlMakesItsContext;
    return openWindow(width, height, bitsPerPixel, title, style, settings);
}

void checkOpenedWindow(StartupCheck& check, const sf::ContextSettings& made)
{
    if (made.majorVersion >= 2)
        return;
    // SFML has said on standard error that it made no context, or one short of the one asked for.
    const std::string version = std::to_string(made.majorVersion) + "." + std::to_string(made.minorVersion);
    const std::string problem =
        made.majorVersion == 0 ? "OpenGL made no context there" : "OpenGL here is version " + version;
    check.reason = cannotDraw(check.display.get(), problem);
    check.othersPrinted = true;
}

void reportCannotStart(const StartupCheck& check)
{
    // A blank line sets the game's words apart from what the libraries printed before them, such as Mesa's errors.
    writeErrors((check.othersPrinted ? "\n" : "") + check.reason + "\n");
    // Started from a desktop's menu, the game has no terminal: its words would reach no one.
    if (check.display.get() && !isatty(STDERR_FILENO))
        showMessageWindow(check.display.get(), check.reason);
}
