#pragma once

// What the game needs from the system: a display, 24-bit colour and OpenGL
// 2.0. SFML crashes or aborts where a display or its colours are missing, so
// the game looks first; whether OpenGL made a context, and of which version,
// it reads from SFML's own window once open. Either way it can say plainly
// what is wrong.

#include "compat/display_connection.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Window/ContextSettings.hpp>

#include <cstdint>
#include <string>

// What the check found, with its connection to the display, which it keeps
// open for as long as the check lives.
struct StartupCheck
{
    // Why the game cannot open its window here, in one or two plain lines that
    // name what is missing and what to do; empty when nothing stands in the way.
    std::string reason;
    // The check's own connection to the display, or none.
    DisplayConnection display{};
    // Whether the libraries printed anything on standard error during the check.
    bool othersPrinted = false;
};

// Before SFML opens the game's window.
StartupCheck checkStartup();

// Opens SFML's window as openWindow does; meanwhile an X error does not end
// the game, so that SFML can report that it made no context, and
// checkOpenedWindow tell the player.
sf::RenderWindow openWindowToCheck(unsigned int width, unsigned int height, unsigned int bitsPerPixel,
                                   const char* title, std::uint32_t style, const sf::ContextSettings& settings);

// Once SFML's window is open, with the context SFML `made` for it: the check
// goes on, and gives its reason where that context cannot draw the game.
void checkOpenedWindow(StartupCheck& check, const sf::ContextSettings& made);

// Tells the player why the game cannot start: on standard error and, where the
// system shows no terminal to a program started from its menu, in a message box.
void reportCannotStart(const StartupCheck& check);
