#pragma once

// The game's own connection to the display, made by the start-up check and
// held for as long as the game runs: where the game is the server's only
// client, closing it lets the server reset before SFML connects, and SFML is
// refused. Kept open, it also keeps Mesa's driver loaded for SFML.

#if defined(_WIN32)

// Windows keeps no connection to a display server: there is nothing to hold.
class DisplayConnection
{
public:
    DisplayConnection() = default;
    ~DisplayConnection() = default;
    DisplayConnection(DisplayConnection&&) noexcept = default;
    DisplayConnection& operator=(DisplayConnection&&) noexcept = default;
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
};

#else

// Xlib's own name for its connection, declared here without Xlib's header,
// whose macros (None, Status, Bool) would clash with SFML's names.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

// An Xlib connection, closed when this ends; or none.
class DisplayConnection
{
public:
    DisplayConnection() = default;
    // Takes over `display`, an open connection or null.
    explicit DisplayConnection(_XDisplay* display) : display_(display) {}
    ~DisplayConnection();
    DisplayConnection(DisplayConnection&& other) noexcept;
    DisplayConnection& operator=(DisplayConnection&& other) noexcept;
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;

    // The connection, still this one's to close; null where there is none.
    _XDisplay* get() const { return display_; }

private:
    _XDisplay* display_ = nullptr;
};

#endif
