#include "compat/key_repeat.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

void sendRepeatsAsPressesOnly(sf::Window& window)
{
    // The setting belongs to one connection: SFML's own, which its window's
    // OpenGL context, current once the window is open, is made on.
    if (!window.setActive(true))
        return;
    using CurrentDisplay = Display* (*)();
    const auto currentDisplay = reinterpret_cast<CurrentDisplay>(dlsym(RTLD_DEFAULT, "glXGetCurrentDisplay"));
    Display* display = currentDisplay ? currentDisplay() : nullptr;
    if (!display)
        return;
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display, True, &supported);
}
