#include "compat/startup_check.h"

#include "compat/sfml.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace
{
std::string cannotDraw(const std::string& problem)
{
    return "Velbora cannot draw: " + problem +
           ".\nVelbora needs OpenGL 2.0: install or update the graphics card's driver (in a virtual machine, turn on "
           "its 3D acceleration).";
}

// A window of Windows' own class, never shown: its device context tells what OpenGL offers.
class HiddenWindow
{
public:
    HiddenWindow()
        : window_(CreateWindowW(L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 1, 1, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr)),
          deviceContext_(window_ ? GetDC(window_) : nullptr)
    {
    }
    ~HiddenWindow()
    {
        if (deviceContext_)
            ReleaseDC(window_, deviceContext_);
        if (window_)
            DestroyWindow(window_);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    bool exists() const { return window_ != nullptr; }
    HDC deviceContext() const { return deviceContext_; }

private:
    HWND window_;
    HDC deviceContext_;
};

// Whether the driver offers any pixel format to draw with OpenGL in a window:
// without one, SFML makes no context and crashes.
bool offersOpenGL(HDC deviceContext)
{
    PIXELFORMATDESCRIPTOR wanted{};
    wanted.nSize = sizeof(wanted);
    wanted.nVersion = 1;
    wanted.iLayerType = PFD_MAIN_PLANE;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 32;
    return deviceContext && ChoosePixelFormat(deviceContext, &wanted) != 0;
}
}  // namespace

StartupCheck checkStartup()
{
    const HiddenWindow window;
    if (!window.exists())
        return {"Velbora cannot open its window: the system refused to make one.\n"
                "Start the game from the Windows desktop, signed in with a screen (not from a service)."};

    // Under 24 bits the screen shows the game in wrong colours, its blue tile nearly black.
    DEVMODEW screen{};
    screen.dmSize = sizeof(screen);
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &screen) && screen.dmBitsPerPel < 24)
        return {"Velbora cannot show its colours: the screen runs at " + std::to_string(screen.dmBitsPerPel) +
                "-bit colour.\nSet the display to 32-bit colour, and turn off "
                "\"Reduced color mode\" in the game's Properties, under Compatibility."};

    if (!offersOpenGL(window.deviceContext()))
        return {cannotDraw("the system offers no OpenGL pixel format")};
    return {};
}

sf::RenderWindow openWindowToCheck(unsigned int width, unsigned int height, unsigned int bitsPerPixel,
                                   const char* title, std::uint32_t style, const sf::ContextSettings& settings)
{
    return openWindow(width, height, bitsPerPixel, title, style, settings);
}

void checkOpenedWindow(StartupCheck& check, const sf::ContextSettings& made)
{
    // Without a graphics driver, Windows' own OpenGL is 1.1.
    if (made.majorVersion >= 2)
        return;
    // SFML has warned on standard error that the context falls short of the one asked for.
    const std::string version = std::to_string(made.majorVersion) + "." + std::to_string(made.minorVersion);
    check.reason = cannotDraw("OpenGL here is only version " + version);
    check.othersPrinted = true;
}

void reportCannotStart(const StartupCheck& check)
{
    // A program started from the Start menu has no console; one started from a console still has standard error.
    std::fprintf(stderr, "%s\n", check.reason.c_str());
    std::fflush(stderr);
    MessageBoxA(nullptr, check.reason.c_str(), "Velbora", MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}
