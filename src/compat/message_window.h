#pragma once

#include <X11/Xlib.h>

#include <string>

// Shows `message` in a small window titled Velbora, with core X alone, so that
// it works on whatever display the game could not use, and waits until the
// player closes it: Return, Space, Escape, its button, or the window manager's
// close. It fits the screen, down to 320 x 240; without any font it still
// shows its title and a Close button, marked with a cross.
void showMessageWindow(Display* display, const std::string& message);
