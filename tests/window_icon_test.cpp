/*
 * Compares the window icon with the first frame of the game, pixel by pixel at chosen points. The
 * picture is a flat array of bytes, four to a pixel in the order red, green, blue, alpha, row
 * after row from the top.
 */
#include "app/window_icon.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace
{
struct IconPixel
{
    unsigned int x, y;
    int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const IconPixel& pixel)
{
    // Names the pixel in googletest's output when a case fails.
    return out << "pixel " << pixel.x << "," << pixel.y;
}

class WindowIconTest : public testing::TestWithParam<IconPixel>
{
};

// 96 pixels square: each cell is 32 pixels wide, the player's spans 32 to 63
// and the hazard's 64 to 95 on both axes.
TEST_P(WindowIconTest, ShowsTheFirstFrame)
{
    const IconPicture icon = firstFramePicture();
    const IconPixel expected = GetParam();
    // Pixel 63,32 starts at byte (32 * 96 + 63) * 4 = 12540.
    const std::size_t at = (static_cast<std::size_t>(expected.y) * kWindowIconSize + expected.x) * 4;
    // Colours may differ by 2 to allow for rounding in the shading; alpha has to match exactly.
    EXPECT_NEAR(icon[at], expected.r, 2);
    EXPECT_NEAR(icon[at + 1], expected.g, 2);
    EXPECT_NEAR(icon[at + 2], expected.b, 2);
    EXPECT_EQ(icon[at + 3], 255);
}

// Cell centres, the tiles' shaded corners, and the crisp edges between cells.
INSTANTIATE_TEST_SUITE_P(
    Picture, WindowIconTest,
    testing::Values(IconPixel{16, 16, 0, 0, 0}, IconPixel{48, 16, 0, 0, 0}, IconPixel{80, 16, 0, 0, 0},
                    IconPixel{16, 48, 0, 0, 0}, IconPixel{48, 48, 0, 0, 255}, IconPixel{80, 48, 0, 0, 0},
                    IconPixel{16, 80, 0, 0, 0}, IconPixel{48, 80, 0, 0, 0}, IconPixel{80, 80, 255, 0, 0},
                    IconPixel{32, 32, 0, 0, 253}, IconPixel{63, 32, 0, 0, 177}, IconPixel{32, 63, 0, 0, 177},
                    IconPixel{63, 63, 0, 0, 253}, IconPixel{95, 64, 177, 0, 0}, IconPixel{95, 95, 253, 0, 0},
                    IconPixel{31, 48, 0, 0, 0}, IconPixel{48, 64, 0, 0, 0}, IconPixel{63, 64, 0, 0, 0},
                    IconPixel{64, 63, 0, 0, 0}));

TEST(WindowIcon, EveryPixelOpaque)
{
    const IconPicture icon = firstFramePicture();
    // Alpha is the fourth byte of a pixel, hence the start at 3 and the stride of 4.
    for (std::size_t alpha = 3; alpha < icon.size(); alpha += 4)
        ASSERT_EQ(icon[alpha], 255) << "byte " << alpha;
}
}  // namespace
