// The floor for the game's start-up: SFML alone opens the same window and
// draws the same quads, with no check before it.
#include "compat/sfml.h"
#include "game/board.h"

#include <SFML/Graphics/RenderWindow.hpp>

int main()
{
    const unsigned int windowSize = static_cast<unsigned int>(kBoardSize);
    sf::RenderWindow window =
        openWindow(windowSize, windowSize, 32, "Velbora", sf::Style::Default, sf::ContextSettings{0, 0, 0, 2, 0});
    centreOnScreen(window);
    const Scene scene = setUpScene();
    EventRecord event{};
    while (window.isOpen())
    {
        while (pollOneEvent(window, event))
            if (isCloseRequest(event))
                window.close();
        window.clear(sf::Color::Black);
        window.draw(scene.backdropVertices);
        window.draw(scene.sceneVertices);
        window.display();
    }
    return 0;
}
