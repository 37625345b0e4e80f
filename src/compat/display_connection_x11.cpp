/*
 * Hands one Xlib connection from object to object, nulling the source each time so that one owner
 * closes it.
 */
#include "compat/display_connection.h"

#include <X11/Xlib.h>

#include <utility>

DisplayConnection::~DisplayConnection()
{
    if (display_)
        XCloseDisplay(display_);
}

DisplayConnection::DisplayConnection(DisplayConnection&& other) noexcept
    : display_(std::exchange(other.display_, nullptr))
{
}

DisplayConnection& DisplayConnection::operator=(DisplayConnection&& other) noexcept
{
    // Moving onto itself would close the connection and keep the dead pointer.
    if (this != &other)
    {
        if (display_)
            XCloseDisplay(display_);
        display_ = std::exchange(other.display_, nullptr);
    }
    return *this;
}
