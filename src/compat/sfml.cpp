#include "compat/sfml.h"

#if defined(_WIN32)
#include <windows.h>

#include <algorithm>

namespace
{
// Windows' SFML centres the client area, so that on a screen smaller than the
// window with its frame the title bar lies above the screen, out of reach:
// the whole frame is centred in the screen's work area, its top-left corner
// kept on it.
void fitFrameOnScreen(sf::Window& window)
{
    HWND handle = window.getSystemHandle();
    RECT frame{};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!GetWindowRect(handle, &frame) ||
        !GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    const LONG left = std::max(work.left, (work.left + work.right - (frame.right - frame.left)) / 2);
    const LONG top = std::max(work.top, (work.top + work.bottom - (frame.bottom - frame.top)) / 2);
    SetWindowPos(handle, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace
#endif

#if SFML_VERSION_MAJOR >= 3

sf::RenderWindow openWindow(unsigned int width, unsigned int height, unsigned int bitsPerPixel, const char* title,
                            std::uint32_t style, const sf::ContextSettings& settings)
{
    return sf::RenderWindow(sf::VideoMode({width, height}, bitsPerPixel), title, style, sf::State::Windowed, settings);
}

void centreOnScreen([[maybe_unused]] sf::Window& window)
{
    // SFML 3.1 on X11 leaves the place to the window manager, and without one the
    // window sits in the screen's corner.
#if defined(_WIN32)
    fitFrameOnScreen(window);
#else
    const sf::Vector2i screen(sf::VideoMode::getDesktopMode().size);
    window.setPosition((screen - sf::Vector2i(window.getSize())) / 2);
#endif
}

void setWindowIcon(sf::Window& window, unsigned int size, const std::uint8_t* pixels)
{
    window.setIcon({size, size}, pixels);
}

#else

sf::RenderWindow openWindow(unsigned int width, unsigned int height, unsigned int bitsPerPixel, const char* title,
                            std::uint32_t style, const sf::ContextSettings& settings)
{
    return sf::RenderWindow(sf::VideoMode(width, height, bitsPerPixel), title, style, settings);
}

void centreOnScreen([[maybe_unused]] sf::Window& window)
{
    // SFML 2.5 on X11 puts the window's corner at half the screen's width on both
    // axes, its bottom off a wide screen; 2.6 centres it.
#if defined(_WIN32)
    fitFrameOnScreen(window);
#elif SFML_VERSION_MINOR < 6
    const sf::VideoMode screen = sf::VideoMode::getDesktopMode();
    const sf::Vector2u size = window.getSize();
    window.setPosition({(static_cast<int>(screen.width) - static_cast<int>(size.x)) / 2,
                        (static_cast<int>(screen.height) - static_cast<int>(size.y)) / 2});
#endif
}

void setWindowIcon(sf::Window& window, unsigned int size, const std::uint8_t* pixels)
{
    window.setIcon(size, size, pixels);
}

#endif
