/*
 * Offers the same four event builders for both library versions, so the code that scripts input
 * needs no version checks of its own. In SFML 3 each kind of event is its own type and converts to
 * sf::Event; in SFML 2 a type tag says which member of the event is valid.
 */
#pragma once

// Events as the window delivers them, for scripted play: built as SFML 2 or
// SFML 3 builds them, which the game itself never does.

#include <SFML/Config.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>

#if SFML_VERSION_MAJOR >= 3

inline sf::Event keyReleaseEvent(sf::Keyboard::Key key, bool withModifiers = false)
{
    sf::Event::KeyReleased released;
    released.code = key;
    // One flag sets all four modifiers, enough to show that they make no difference to a move.
    released.alt = released.control = released.shift = released.system = withModifiers;
    return released;
}

inline sf::Event keyPressEvent(sf::Keyboard::Key key)
{
    sf::Event::KeyPressed pressed;
    pressed.code = key;
    return pressed;
}

inline sf::Event closeRequestEvent()
{
    return sf::Event::Closed{};
}

inline sf::Event pointerMoveEvent()
{
    return sf::Event::MouseMoved{};
}

#else

inline sf::Event eventOfType(sf::Event::EventType type)
{
    sf::Event event{};
    event.type = type;
    return event;
}

inline sf::Event keyReleaseEvent(sf::Keyboard::Key key, bool withModifiers = false)
{
    sf::Event event = eventOfType(sf::Event::KeyReleased);
    // The key member is valid because the type was set to a key event first.
    event.key.code = key;
    event.key.alt = event.key.control = event.key.shift = event.key.system = withModifiers;
    return event;
}

inline sf::Event keyPressEvent(sf::Keyboard::Key key)
{
    sf::Event event = eventOfType(sf::Event::KeyPressed);
    event.key.code = key;
    return event;
}

inline sf::Event closeRequestEvent()
{
    return eventOfType(sf::Event::Closed);
}

inline sf::Event pointerMoveEvent()
{
    return eventOfType(sf::Event::MouseMoved);
}

#endif
