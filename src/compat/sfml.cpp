#include "compat/sfml.h"

#if SFML_VERSION_MAJOR >= 3

sf::RenderWindow openWindow(unsigned int width, unsigned int height, unsigned int bitsPerPixel, const char* title,
                            std::uint32_t style, const sf::ContextSettings& settings)
{
    return sf::RenderWindow(sf::VideoMode({width, height}, bitsPerPixel), title, style, sf::State::Windowed, settings);
}

void centreOnScreen([[maybe_unused]] sf::Window& window)
{
    // SFML 3.1 on X11 leaves the place to the window manager, and without one the
    // window sits in the screen's corner; Windows' SFML centres it.
#if !defined(_WIN32)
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
    // axes, its bottom off a wide screen; 2.6 and Windows' SFML centre it.
#if SFML_VERSION_MINOR < 6 && !defined(_WIN32)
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
