#include "compat/ignored_x_errors.h"

namespace
{
// Xlib hands its handler nothing of the caller's, so the count is kept here.
int errorsSeen = 0;

int ignoreXError(Display*, XErrorEvent*)
{
    ++errorsSeen;
    return 0;
}
}  // namespace

IgnoredXErrors::IgnoredXErrors() : previous_(XSetErrorHandler(ignoreXError)), countBefore_(errorsSeen) {}

IgnoredXErrors::~IgnoredXErrors()
{
    XSetErrorHandler(previous_);
}

int IgnoredXErrors::count() const
{
    return errorsSeen - countBefore_;
}
