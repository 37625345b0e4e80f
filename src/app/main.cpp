#include "app/frame_clock.h"
#include "app/game_loop.h"
#include "app/window_icon.h"
#include "compat/key_repeat.h"
#include "compat/sfml.h"
#include "compat/startup_check.h"
#include "game/board.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Clock.hpp>

#include <optional>

int main()
{
    // Say plainly what is missing, where SFML would crash or stop on it; the
    // check's display connection stays open until the game ends
    StartupCheck startup = checkStartup();
    if (!startup.reason.empty())
    {
        reportCannotStart(startup);
        return 1;
    }

    // Open the window: a 600 x 600 client area, no depth or stencil, OpenGL 2.0
    const unsigned int windowSize = static_cast<unsigned int>(kBoardSize);
    sf::RenderWindow window = openWindowToCheck(windowSize, windowSize, 32, "Velbora", sf::Style::Default,
                                                sf::ContextSettings{0, 0, 0, 2, 0});

    // SFML opens the window whatever OpenGL version it gets: say plainly where that falls short
    checkOpenedWindow(startup, window.getSettings());
    if (!startup.reason.empty())
    {
        window.close();
        reportCannotStart(startup);
        return 1;
    }
    centreOnScreen(window);

    // A held key's repeats must never reach the game as releases
    sendRepeatsAsPressesOnly(window);

    // Show the game's first frame as the window's icon, in the title bar and task switcher
    const IconPicture icon = firstFramePicture();
    setWindowIcon(window, kWindowIconSize, icon.data());

    // Start game time now, so opening the window is never counted
    sf::Clock frameClock;

    // Player on the centre, hazard in the bottom-right corner
    Scene scene = setUpScene();

    // Nothing counted and no hazard move pending yet
    GameTime gameTime;
    std::optional<CellIndex> pendingHazardCell;
    EventRecord event{};

    // Play until the window is closed, by request or by a collision
    while (runGameLoopIteration(window, frameClock, scene, gameTime, pendingHazardCell, event))
    {
    }

    // The scene and the window are destroyed on return, then the check's connection closes
    return 0;
}
