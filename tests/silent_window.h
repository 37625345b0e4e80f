#pragma once

// Stand-ins for the window and the clock when nothing is to be drawn: they
// replay a fixed script of events and frame durations, and allocate nothing.
// ScriptedGame plays the real loop with them.

#include "app/game_loop.h"
#include "compat/sfml.h"
#include "scripted_events.h"

#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/RenderStates.hpp>
#include <SFML/Graphics/VertexArray.hpp>
#include <SFML/System/Time.hpp>

#include <array>
#include <cstddef>
#include <optional>

// Replays `script` over and over, one entry per poll; an empty entry stands
// for "no event pending".
template <std::size_t N> struct SilentWindow
{
    std::array<std::optional<sf::Event>, N> script;
    std::size_t next = 0;
    bool open = true;

    bool isOpen() const { return open; }
    void close() { open = false; }

    bool pollEvent(EventRecord& event)
    {
        const std::optional<sf::Event>& scripted = script[next];
        next = (next + 1) % N;
        if (!open || !scripted)
            return false;
        event = *scripted;
        return true;
    }

    void clear(sf::Color) {}
    void draw(const sf::VertexArray&, const sf::RenderStates&) {}
    void display() {}
};

struct FixedStepClock
{
    sf::Time step;
    sf::Time restart() const { return step; }
};

// A short round of play: mostly quiet, some pointer movement, and arrows both
// on and off the board.
inline std::array<std::optional<sf::Event>, 16> playScript()
{
    using Key = sf::Keyboard::Key;
    const std::nullopt_t none = std::nullopt;
    // clang-format off
    return {none, keyReleaseEvent(Key::Left),  none,               pointerMoveEvent(),
            none, keyReleaseEvent(Key::Up),    none,               keyReleaseEvent(Key::A),
            none, keyReleaseEvent(Key::Right), pointerMoveEvent(), none,
            none, keyReleaseEvent(Key::Down),  none,               keyReleaseEvent(Key::Down)};
    // clang-format on
}

// The real game loop over playScript(), 10 ms an iteration: a thousand
// iterations make a hundred ticks. A catch does not end it: the player steps
// off the hazard and play goes on, through the win and beyond.
struct ScriptedGame
{
    SilentWindow<16> window{playScript()};
    FixedStepClock frameClock{sf::milliseconds(10)};
    Scene scene = setUpScene();
    GameTime gameTime;
    std::optional<CellIndex> pendingHazardCell;
    EventRecord event{};

    void iterate()
    {
        if (!runGameLoopIteration(window, frameClock, scene, gameTime, pendingHazardCell, event))
        {
            placePlayerTile(scene, (scene.hazardCell + 1) % 9);
            window.open = true;
        }
    }
};
