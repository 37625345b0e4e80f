#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The window's icon is the game's first frame, this many pixels square: a
// multiple of three, so that every cell is as wide as the others.
constexpr unsigned int kWindowIconSize = 96;

// RGBA bytes, row by row from the top-left.
using IconPicture = std::array<std::uint8_t, std::size_t{kWindowIconSize} * kWindowIconSize * 4>;

// What the window shows before any move, at the icon's size.
IconPicture firstFramePicture();
