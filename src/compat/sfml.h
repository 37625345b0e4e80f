#pragma once

// Where SFML 2 and SFML 3 differ, and where Windows differs from Linux: the
// only place that knows which SFML the game is built with and for which
// system. Opening the window and giving it its icon, polling an event and telling what it is, and
// how a quad's four corners are stored. The rest of the game is written once,
// against what is declared here.

#include <SFML/Config.hpp>
#include <SFML/Graphics/PrimitiveType.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/ContextSettings.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#if defined(_WIN32)
// With NumLock off, Windows reports the keypad's 8, 4, 6 and 2 as arrow keys.
// Only their scancodes tell them apart, and the keypad never moves the tile.
inline sf::Keyboard::Key unlessKeypad(sf::Keyboard::Key code, sf::Keyboard::Scancode scancode)
{
    switch (scancode)
    {
    case sf::Keyboard::Scan::Numpad2:
    case sf::Keyboard::Scan::Numpad4:
    case sf::Keyboard::Scan::Numpad6:
    case sf::Keyboard::Scan::Numpad8:
        return sf::Keyboard::Key::Unknown;
    default:
        return code;
    }
}
#endif

#if SFML_VERSION_MAJOR >= 3

// SFML 3 hands an event back from the poll, or nothing.
using EventRecord = std::optional<sf::Event>;

// SFML 3 has no quads: each quad is two triangles over its four corners,
// split along the top-left to bottom-right diagonal as SFML 2's quads are drawn.
constexpr sf::PrimitiveType kQuadPrimitive = sf::PrimitiveType::Triangles;
constexpr std::array<std::size_t, 6> kQuadCornerOfVertex{0, 1, 2, 0, 2, 3};

inline bool pollOneEvent(sf::WindowBase& window, EventRecord& event)
{
    event = window.pollEvent();
    return event.has_value();
}

inline bool isKeyRelease(const EventRecord& event)
{
    return event->is<sf::Event::KeyReleased>();
}

inline bool isCloseRequest(const EventRecord& event)
{
    return event->is<sf::Event::Closed>();
}

inline sf::Keyboard::Key releasedKey(const EventRecord& event)
{
    const auto* released = event->getIf<sf::Event::KeyReleased>();
#if defined(_WIN32)
    return unlessKeypad(released->code, released->scancode);
#else
    return released->code;
#endif
}

#else

// SFML 2 fills the caller's event record.
using EventRecord = sf::Event;

constexpr sf::PrimitiveType kQuadPrimitive = sf::Quads;
constexpr std::array<std::size_t, 4> kQuadCornerOfVertex{0, 1, 2, 3};

inline bool isKeyRelease(const EventRecord& event)
{
    return event.type == sf::Event::KeyReleased;
}

inline bool isCloseRequest(const EventRecord& event)
{
    return event.type == sf::Event::Closed;
}

inline sf::Keyboard::Key releasedKey(const EventRecord& event)
{
#if defined(_WIN32)
    return unlessKeypad(event.key.code, event.key.scancode);
#else
    return event.key.code;
#endif
}

#endif

// Takes the oldest pending event into `event`; false, at once, when none is
// pending. This form serves windows that fill the record themselves: SFML 2's,
// and the tests' stand-ins.
template <typename Window> auto pollOneEvent(Window& window, EventRecord& event) -> decltype(window.pollEvent(event))
{
    return window.pollEvent(event);
}

// Quad corners are numbered top-left, top-right, bottom-right, bottom-left.
constexpr std::size_t kVerticesPerQuad = kQuadCornerOfVertex.size();
// The first vertex that holds each corner, for reading a quad back.
constexpr std::array<std::size_t, 4> kQuadVertexOfCorner{0, 1, 2, kVerticesPerQuad - 1};

// Opens a window whose client area is width x height pixels.
sf::RenderWindow openWindow(unsigned int width, unsigned int height, unsigned int bitsPerPixel, const char* title,
                            std::uint32_t style, const sf::ContextSettings& settings);

// Puts the window in the middle of the screen, where SFML leaves it elsewhere;
// on Windows with its frame, the title bar on the screen however small.
void centreOnScreen(sf::Window& window);

// Gives the window a square icon of size x size RGBA pixels; the window keeps a copy.
void setWindowIcon(sf::Window& window, unsigned int size, const std::uint8_t* pixels);
