/*
 * Runs an X server and a program under test as child processes, and acts as a further X client
 * that finds the program's window, sends it input and reads back its pixels. VirtualDisplay yields
 * a display name, which ChildProcess puts in the program's environment and XDriver connects to.
 * The window calls work on the id that waitForGameWindow stores, so that call has to succeed
 * first. Pixels become Rgb values in a Frame, and lookOf sorts them into the looks that cells are
 * judged by. Waiting is done by polling with waitUntil, which lets child processes and windows
 * come and go without blocking the test for good.
 */
#include "x_driver.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// XTEST takes this as a delay before each event, so one tap lasts 30 ms: 15 before the press and
// 15 before the release.
constexpr unsigned long kKeystrokeGapMs = 15;

// Once the game has closed its window, requests naming it fail; that is expected.
int ignoreXError(::Display*, XErrorEvent*)
{
    // Xlib ignores the value; what counts is returning at all, since its default handler ends the
    // process.
    return 0;
}

// In a forked child: die with the test process, so no case leaves a process behind.
void dieWithParent()
{
    // The setting is not inherited through fork but does outlast exec, so it has to be made in the
    // child, before execvp.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
}

// Ends a child of this process and reaps it, so that no zombie stays behind: politely first, by
// force after five seconds.
void stopProcess(pid_t pid)
{
    // kill treats 0 and negative numbers as process groups or as every process it may signal, so a
    // pid that was never set must not reach it.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // With WNOHANG, waitpid gives 0 while the child runs and its pid once, when it has ended and
    // been reaped.
    const bool ended = waitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5s);
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

// Reads WM_NAME. A window without a name, or one already gone, gives an empty string. Xlib owns
// the buffer, so the text is copied before XFree.
std::string windowTitle(::Display* display, ::Window window)
{
    char* name = nullptr;
    if (!XFetchName(display, window, &name) || !name)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

// IsViewable means that the window and all its ancestors are mapped. A window that has gone fails
// the query and counts as not viewable.
bool isViewable(::Display* display, ::Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Takes one colour out of a pixel by shifting away the zero bits below its mask: pixel 0x123456
// with mask 0xff00 gives 0x3400, shifted by 8 to 0x34, or 52. The mask must not be 0, for which
// __builtin_ctzl is undefined. The result is not scaled, so a 5-bit mask gives 0 to 31.
int channel(unsigned long pixel, unsigned long mask)
{
    return static_cast<int>((pixel & mask) >> __builtin_ctzl(mask));
}

// The ranges do not overlap, so the order of the tests does not matter. Colours between them fall
// through to Other: (20, 30, 180) is Player, while (120, 120, 0) and (50, 50, 50) are Other.
Look lookOf(Rgb c)
{
    if (c.r < 8 && c.g < 8 && c.b < 8)
        return Look::Black;
    if (c.b > 100 && c.r < 40 && c.g < 40)
        return Look::Player;
    if (c.r > 100 && c.g < 40 && c.b < 40)
        return Look::Hazard;
    if (c.g > 100 && c.r < 40 && c.b < 40)
        return Look::Green;
    return Look::Other;
}
}  // namespace

VirtualDisplay::VirtualDisplay(ServerKind kind)
{
    // A display named for the whole run serves every game; otherwise each game gets an Xvfb of its own.
    if (const char* given = std::getenv("VELBORA_DISPLAY"); given && *given)
    {
        // That display is a desktop's: a case that needs another kind of server would test nothing there.
        const ServerKind desktop;
        if (kind.depth != desktop.depth || kind.glx != desktop.glx || kind.width != desktop.width ||
            kind.height != desktop.height || kind.alone != desktop.alone || kind.fonts != desktop.fonts)
            throw std::runtime_error("this case needs an X server of its own kind, and VELBORA_DISPLAY names a "
                                     "shared one");
        // pid_ stays -1 here, so the destructor leaves the shared server running.
        name_ = given;
        return;
    }

    // Xvfb must inherit the writing end of this pipe through exec, so it is made without
    // O_CLOEXEC. The audit pipe can have the flag, because the copy that dup2 puts on standard
    // error does not carry it.
    int ready[2];
    int audit[2] = {-1, -1};
    if (pipe(ready) != 0 || (kind.alone && pipe2(audit, O_CLOEXEC) != 0))
        throw std::runtime_error("pipe failed");

    pid_ = fork();
    if (pid_ == 0)
    {
        dieWithParent();
        close(ready[0]);
        // argv holds bare pointers into fd and screen, so both strings must live until execvp.
        // With the default kind, screen is "1280x1024x24".
        const std::string fd = std::to_string(ready[1]);
        const std::string screen =
            std::to_string(kind.width) + "x" + std::to_string(kind.height) + "x" + std::to_string(kind.depth);
        std::vector<const char*> argv{"Xvfb", "-displayfd",   fd.c_str(),  "-screen",
                                      "0",    screen.c_str(), "-nolisten", "tcp"};
        // Alone, it keeps its default of resetting, and logs each connection.
        if (kind.alone)
        {
            argv.insert(argv.end(), {"-audit", "2"});
            dup2(audit[1], STDERR_FILENO);
        }
        else
            argv.push_back("-noreset");
        if (!kind.glx)
            argv.insert(argv.end(), {"-extension", "GLX"});
        argv.push_back(nullptr);
        execvp(argv[0], const_cast<char* const*>(argv.data()));
        // Reached only if Xvfb could not be run. _exit skips the exit handlers and buffered output
        // that the child copied from the test process.
        _exit(127);
    }
    // While the parent held a writing end, the read below would see no end of file if Xvfb died,
    // and the loop would sit out its timeout.
    close(ready[1]);

    // Xvfb writes the display number it chose once it accepts connections.
    std::string number;
    // Each poll waits up to 20 seconds for the next byte. The loop ends at the newline, at end of
    // file or on a timeout; "99" and a newline make the display name ":99".
    pollfd readable{ready[0], POLLIN, 0};
    while (poll(&readable, 1, 20'000) > 0)
    {
        char c;
        if (read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    close(ready[0]);
    if (audit[1] >= 0)
    {
        close(audit[1]);
        // Non-blocking, so that connectionsAccepted can read what is there and return at once.
        fcntl(audit[0], F_SETFL, O_NONBLOCK);
        auditPipe_ = audit[0];
    }
    if (number.empty())
    {
        // A constructor that throws gets no destructor call, so the child has to be stopped here.
        stopProcess(pid_);
        throw std::runtime_error("Xvfb did not start");
    }
    name_ = ":" + number;
    if (!kind.fonts)
        removeFonts();
    // A window manager's connection would count as a client and keep the server from ever
    // resetting.
    if (kind.alone)
        return;

    // Desktops run a window manager that announces itself and what it supports
    // (EWMH), and SFML 3 gives a window its _NET_WM_ICON only then. This one
    // announces what SFML asks for, and manages nothing.
    windowManager_ = XOpenDisplay(name_.c_str());
    if (!windowManager_)
    {
        stopProcess(pid_);
        throw std::runtime_error("cannot open display " + name_);
    }
    // The order matters below: atoms[0] is the check property, atoms[1] the list of supported
    // features, and the 13 from atoms[2] on are what that list holds.
    std::array<const char*, 15> names{"_NET_SUPPORTING_WM_CHECK",
                                      "_NET_SUPPORTED",
                                      "_NET_WM_NAME",
                                      "_NET_WM_ICON_NAME",
                                      "_NET_WM_ICON",
                                      "_NET_WM_STATE",
                                      "_NET_WM_STATE_FULLSCREEN",
                                      "_NET_WM_USER_TIME",
                                      "_NET_WM_WINDOW_TYPE",
                                      "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_BYPASS_COMPOSITOR",
                                      "_NET_WM_PING",
                                      "_NET_WM_PID",
                                      "_NET_ACTIVE_WINDOW",
                                      "_NET_FRAME_EXTENTS"};
    std::array<Atom, names.size()> atoms{};
    XInternAtoms(windowManager_, const_cast<char**>(names.data()), static_cast<int>(names.size()), False, atoms.data());
    const ::Window root = DefaultRootWindow(windowManager_);
    // EWMH clients follow the root's property to this window and expect the same property there,
    // naming the window itself; that tells a live window manager from a stale entry. The window is
    // never mapped, and it lasts only as long as this connection.
    const ::Window check = XCreateSimpleWindow(windowManager_, root, 0, 0, 1, 1, 0, 0, 0);
    // For format 32, Xlib reads an array of longs, which is how it stores Window and Atom, so
    // their addresses can be passed as they are.
    const auto* checkData = reinterpret_cast<const unsigned char*>(&check);
    XChangeProperty(windowManager_, root, atoms[0], XA_WINDOW, 32, PropModeReplace, checkData, 1);
    XChangeProperty(windowManager_, check, atoms[0], XA_WINDOW, 32, PropModeReplace, checkData, 1);
    XChangeProperty(windowManager_, root, atoms[1], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atoms[2]), static_cast<int>(atoms.size() - 2));
    // Waits until the server has the whole announcement, so that a program started next finds it.
    XSync(windowManager_, False);
}

// If the folder, the connection or the index file cannot be made, the font path stays as it was
// and no error is raised.
void VirtualDisplay::removeFonts()
{
    // A font path of one empty folder; the server reads it once, when it is set.
    std::string folder = (std::filesystem::temp_directory_path() / "velbora-no-fonts.XXXXXX").string();
    ::Display* display = mkdtemp(folder.data()) ? XOpenDisplay(name_.c_str()) : nullptr;
    const std::string index = folder + "/fonts.dir";
    if (FILE* file = display ? std::fopen(index.c_str(), "w") : nullptr)
    {
        // The first line of fonts.dir is the number of fonts listed after it, here none.
        std::fputs("0\n", file);
        std::fclose(file);
        char* path[] = {folder.data()};
        XSetFontPath(display, path, 1);
        // The server must have read the folder before it is deleted below; XSync returns only
        // after it has handled the new path.
        XSync(display, False);
    }
    if (display)
        XCloseDisplay(display);
    std::remove(index.c_str());
    rmdir(folder.c_str());
}

VirtualDisplay::~VirtualDisplay()
{
    // The connection closes while the server still runs: Xlib ends the whole process when it finds
    // a connection broken.
    if (windowManager_)
        XCloseDisplay(windowManager_);
    stopProcess(pid_);
    if (auditPipe_ >= 0)
        close(auditPipe_);
}

// Drains the pipe into audit_ and counts over all the text so far, so the result is a running
// total, and a line split between two reads is still found. Without an audit pipe it is 0.
int VirtualDisplay::connectionsAccepted()
{
    std::array<char, 4096> buffer{};
    ssize_t count = 0;
    while (auditPipe_ >= 0 && (count = read(auditPipe_, buffer.data(), buffer.size())) > 0)
        audit_.append(buffer.data(), static_cast<std::size_t>(count));
    int connections = 0;
    for (std::size_t at = audit_.find(" connected from"); at != std::string::npos;
         at = audit_.find(" connected from", at + 1))
        ++connections;
    return connections;
}

// Null text gives no words and blank lines are dropped: "wine", an empty line and "/a b" give the
// two words "wine" and "/a b".
std::vector<std::string> commandWords(const char* text)
{
    std::vector<std::string> command;
    std::istringstream lines(text ? text : "");
    for (std::string word; std::getline(lines, word);)
        if (!word.empty())
            command.push_back(word);
    return command;
}

// The launcher's words come first, so the game's path is the last argument. An empty VELBORA_GAME
// counts as unset. The result has at least one word, as ChildProcess needs for argv[0].
std::vector<std::string> gameCommand()
{
    std::vector<std::string> command = commandWords(std::getenv("VELBORA_LAUNCHER"));
    const char* game = std::getenv("VELBORA_GAME");
    command.emplace_back(game && *game ? game : VELBORA_EXECUTABLE);
    return command;
}

ChildProcess::ChildProcess(const std::string& displayName, std::vector<std::string> command,
                           const std::vector<EnvironmentChange>& changes, ErrorOutput errorOutput)
{
    // errors[0] is the test's end and errors[1] the program's. Both stay -1 unless the output is
    // kept, and the steps below test for that.
    int errors[2] = {-1, -1};
    if (errorOutput == ErrorOutput::Kept && pipe2(errors, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (errorOutput == ErrorOutput::KeptOnTerminal)
    {
        // The test holds the terminal's far end open too, so that what the program wrote stays readable after it ends.
        errors[0] = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // A pseudo-terminal's far end can be opened only after grantpt and unlockpt. O_NOCTTY
        // keeps either end from becoming the test's controlling terminal.
        if (errors[0] < 0 || grantpt(errors[0]) != 0 || unlockpt(errors[0]) != 0 ||
            (errors[1] = open(ptsname(errors[0]), O_RDWR | O_NOCTTY | O_CLOEXEC)) < 0)
            throw std::runtime_error("no terminal for the program");
        terminal_ = errors[1];
    }

    // Built before the fork: the child only sets its display and replaces itself.
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    // By reference, because argv must point into command itself; pointers into copies would
    // dangle.
    for (std::string& word : command)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0)
    {
        dieWithParent();
        setenv("DISPLAY", displayName.c_str(), 1);
        // Mesa would keep its compiled shaders in the home folder; a test leaves nothing there.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
        // Applied after the settings above, so that a case can replace or unset even DISPLAY. An
        // empty value sets the variable to nothing, which differs from unsetting it.
        for (const EnvironmentChange& change : changes)
        {
            if (change.value)
                setenv(change.name.c_str(), change.value->c_str(), 1);
            else
                unsetenv(change.name.c_str());
        }
        // The copy on standard error survives exec, while the descriptors opened with O_CLOEXEC
        // close there.
        if (errors[1] >= 0)
            dup2(errors[1], STDERR_FILENO);
        if (errorOutput == ErrorOutput::Closed)
            close(STDERR_FILENO);
        if (int unread[2]; errorOutput == ErrorOutput::BrokenPipe && pipe(unread) == 0)
        {
            // With the only reading end closed, what the program writes to standard error fails as
            // a broken pipe.
            close(unread[0]);
            dup2(unread[1], STDERR_FILENO);
            close(unread[1]);
        }
        execvp(argv[0], argv.data());
        // A program that cannot be run shows up in waitForExit as status 127.
        _exit(127);
    }
    if (errors[1] >= 0)
    {
        if (errors[1] != terminal_)
            close(errors[1]);
        // Read as it comes, so that a chatty program never blocks on a full pipe.
        fcntl(errors[0], F_SETFL, O_NONBLOCK);
        errorPipe_ = errors[0];
    }
}

// Once waitForExit has reaped the child, its pid may belong to another process, so it is signalled
// only while no status is known.
ChildProcess::~ChildProcess()
{
    if (!exitStatus_)
        stopProcess(pid_);
    if (errorPipe_ >= 0)
        close(errorPipe_);
    if (terminal_ >= 0)
        close(terminal_);
}

// Adds what has arrived since the last call and returns the whole text so far. It does not wait:
// the non-blocking read fails when nothing is pending, which ends the loop. Output that is not
// kept gives an empty string.
std::string ChildProcess::errorOutput()
{
    std::array<char, 4096> buffer{};
    ssize_t count = 0;
    while (errorPipe_ >= 0 && (count = read(errorPipe_, buffer.data(), buffer.size())) > 0)
        for (ssize_t i = 0; i < count; ++i)
            if (buffer[static_cast<std::size_t>(i)] != '\r')  // a terminal ends its lines with one
                errors_ += buffer[static_cast<std::size_t>(i)];
    return errors_;
}

// The condition runs at least once, so a limit of 0 ms is a plain check. The status is remembered,
// and later calls return it at once.
std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds limit)
{
    waitUntil(
        [&]
        {
            int status = 0;
            // Reading on every poll keeps the program from stalling on a full pipe while the test
            // only waits for it to end.
            errorOutput();
            if (exitStatus_ || waitpid(pid_, &status, WNOHANG) != pid_)
                return exitStatus_.has_value();
            // A crash counts as a distinct, non-zero status.
            exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        },
        limit);
    return exitStatus_;
}

// The lowest matching cell wins. In an empty frame each cell looks Other, so a search for any
// other look gives kNoCell.
CellIndex Frame::cellWith(Look look) const
{
    for (CellIndex cell = 0; cell < 9; ++cell)
        if (cellLook(cell) == look)
            return cell;
    return kNoCell;
}

Look Frame::cellLook(CellIndex cell) const
{
    if (empty())
        return Look::Other;
    // Cells scale with the window, since a resize stretches the picture.
    const int x = (2 * (cell % 3) + 1) * width / 6;
    const int y = (2 * (cell / 3) + 1) * height / 6;
    return lookOf(at(x, y));
}

XDriver::XDriver(const std::string& displayName)
{
    display_ = XOpenDisplay(displayName.c_str());
    if (!display_)
        throw std::runtime_error("cannot open display " + displayName);
    // The handler holds for the whole process, so it also covers other connections and stays in
    // place after this object is gone.
    XSetErrorHandler(ignoreXError);
}

XDriver::~XDriver()
{
    // This also destroys the window that focusOtherWindow made.
    XCloseDisplay(display_);
}

// Looks only at direct children of the root and keeps the first match. The id is never cleared, so
// once a window was found, later calls return true without searching again.
bool XDriver::waitForGameWindow(std::chrono::milliseconds limit)
{
    const bool found = waitUntil(
        [&]
        {
            ::Window root, parent, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count))
                return false;
            for (unsigned int i = 0; i < count && !gameWindow_; ++i)
                if (isViewable(display_, children[i]) && windowTitle(display_, children[i]) == "Velbora")
                    gameWindow_ = children[i];
            if (children)
                XFree(children);
            return gameWindow_ != 0;
        },
        limit);
    // The window manager that VirtualDisplay announces hands out no focus, so without this step
    // keystrokes might not reach the game.
    if (found)
        focusGameWindow();
    return found;
}

// The window must be viewable, or the server refuses the focus and ignoreXError drops the error.
// The sync puts the focus in place before any key is sent.
void XDriver::focusGameWindow()
{
    XSetInputFocus(display_, gameWindow_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
}

std::string XDriver::gameWindowTitle()
{
    return windowTitle(display_, gameWindow_);
}

std::string XDriver::gameWindowClass()
{
    XClassHint hint{};
    if (!XGetClassHint(display_, gameWindow_, &hint))
        return {};
    std::string windowClass = hint.res_class ? hint.res_class : "";
    // Xlib allocates the two halves of the hint separately, so each is freed.
    XFree(hint.res_name);
    XFree(hint.res_class);
    return windowClass;
}

Frame XDriver::gameWindowIcon()
{
    Frame largest;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    const Atom icon = XInternAtom(display_, "_NET_WM_ICON", False);
    // The length is counted in 32-bit units, so up to 64 MiB of icon data is read in one request.
    if (XGetWindowProperty(display_, gameWindow_, icon, 0, 1L << 24, False, XA_CARDINAL, &type, &format, &count,
                           &remaining, &data) != Success ||
        !data)
        return largest;
    // Images one after the other: width, height, then ARGB pixels row by row,
    // each 32-bit value held in a long as Xlib hands them out.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    // Each image takes two values for its size plus one per pixel, so after a 16 by 16 image at 0
    // the next starts at 258. A zero size, or one that claims more values than are left, ends the
    // walk with the largest image found so far.
    for (unsigned long at = 0; format == 32 && at + 2 <= count;)
    {
        const unsigned long width = values[at], height = values[at + 1];
        if (width == 0 || height == 0 || width * height > count - at - 2)
            break;
        if (static_cast<int>(width * height) > largest.width * largest.height)
        {
            largest.width = static_cast<int>(width);
            largest.height = static_cast<int>(height);
            largest.pixels.clear();
            // The alpha byte is dropped; only red, green and blue are kept.
            for (unsigned long i = 0; i < width * height; ++i)
                largest.pixels.push_back(Rgb{channel(values[at + 2 + i], 0xff0000), channel(values[at + 2 + i], 0xff00),
                                             channel(values[at + 2 + i], 0xff)});
        }
        at += 2 + width * height;
    }
    XFree(data);
    return largest;
}

std::array<int, 2> XDriver::gameWindowSize()
{
    // Zeroed first, so that a failed query does not return uninitialised numbers.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, gameWindow_, &attributes);
    return {attributes.width, attributes.height};
}

std::array<int, 2> XDriver::gameWindowPosition()
{
    int x = 0, y = 0;
    ::Window child = 0;
    // Translating the window's own corner gives screen coordinates even if a window manager has
    // put the window inside a frame; the attributes' x and y are relative to the parent.
    XTranslateCoordinates(display_, gameWindow_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y};
}

bool XDriver::gameWindowExists()
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(display_, gameWindow_, &attributes) != 0;
}

Frame XDriver::capture()
{
    Frame frame;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, gameWindow_, &attributes))
        return frame;
    // The server refuses this for a window that is not viewable or reaches past the screen's edge;
    // the frame then stays empty. Windows lying on top of it appear in the picture.
    XImage* image = XGetImage(display_, gameWindow_, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (!image)
        return frame;
    frame.width = attributes.width;
    frame.height = attributes.height;
    frame.pixels.reserve(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));
    // Pixels are stored row by row, the order in which Frame::at finds them.
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
        {
            // Read 32-bit pixels straight from the image; XGetPixel is far slower.
            const char* row = image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line;
            // The direct read relies on the image having this machine's byte order.
            const unsigned long pixel =
                image->bits_per_pixel == 32 ? reinterpret_cast<const std::uint32_t*>(row)[x] : XGetPixel(image, x, y);
            frame.pixels.push_back(Rgb{channel(pixel, image->red_mask), channel(pixel, image->green_mask),
                                       channel(pixel, image->blue_mask)});
        }
    XDestroyImage(image);
    return frame;
}

// Leaves the key down until releaseKey. The request may wait in Xlib's buffer until flush or
// another call that needs a reply. CurrentTime is 0 and stands here for no delay.
void XDriver::pressKey(unsigned long keysym)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), True, CurrentTime);
}

void XDriver::releaseKey(unsigned long keysym)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, keysym), False, CurrentTime);
}

void XDriver::tapKey(unsigned long keysym)
{
    // The server spaces the events out as fingers would: the window layer takes a
    // release followed at once by a press of the same key for auto-repeat.
    const unsigned int keycode = XKeysymToKeycode(display_, keysym);
    // The delays run in the server, so this call returns at once; a flush after it waits until
    // they have passed.
    XTestFakeKeyEvent(display_, keycode, True, kKeystrokeGapMs);
    XTestFakeKeyEvent(display_, keycode, False, kKeystrokeGapMs);
}

void XDriver::movePointer(int x, int y)
{
    // Screen -1 means the one the pointer is on, and x and y count from the screen's corner, not
    // the window's.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
}

void XDriver::setAutoRepeat(std::chrono::milliseconds delay, std::chrono::milliseconds interval)
{
    XkbSetAutoRepeatRate(display_, XkbUseCoreKbd, static_cast<unsigned>(delay.count()),
                         static_cast<unsigned>(interval.count()));
    flush();
}

void XDriver::flush()
{
    // Unlike XFlush, this also waits until the server has handled the requests. False keeps events
    // that are already queued.
    XSync(display_, False);
}

// Does not flush, so the caller has to, as requestClose does.
void sendCloseRequest(_XDisplay* display, unsigned long window)
{
    XEvent message{};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    message.xclient.format = 32;
    message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    message.xclient.data.l[1] = CurrentTime;
    // With no event mask, the server delivers the message to the client that created the window.
    XSendEvent(display, window, False, NoEventMask, &message);
}

void XDriver::requestClose()
{
    sendCloseRequest(display_, gameWindow_);
    flush();
}

void XDriver::resizeGameWindow(int width, int height)
{
    XResizeWindow(display_, gameWindow_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    // On return the server has handled the request, but the game may not have redrawn yet, so a
    // capture may still show the old picture.
    flush();
}

void XDriver::focusOtherWindow()
{
    otherWindow_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 100, 100, 0, 0, 0);
    // Selecting key events makes this window take the keystrokes that the game must not get.
    XSelectInput(display_, otherWindow_, KeyPressMask | KeyReleaseMask);
    XMapRaised(display_, otherWindow_);
    flush();
    // Only a viewable window can take the focus, and a window manager may map it late, so the
    // focus request has to wait.
    waitUntil([&] { return isViewable(display_, otherWindow_); }, 5s);
    XSetInputFocus(display_, otherWindow_, RevertToPointerRoot, CurrentTime);
    flush();
}
