#pragma once

// While one of these lives, an X error does not end the game: it is counted
// and otherwise ignored, where Xlib's own handler would print it and exit.
// Xlib keeps one handler for the whole program; the one this replaced comes
// back when it ends, so these nest, the last made ending first.

#include <X11/Xlib.h>

class IgnoredXErrors
{
public:
    IgnoredXErrors();
    ~IgnoredXErrors();
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

    // How many X errors have come since this began; Xlib reads an error only
    // once a reply it waits for, or an XSync, brings it.
    int count() const;

private:
    XErrorHandler previous_;
    int countBefore_;
};
