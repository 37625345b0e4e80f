// Takes the README's pictures of the real game on its own virtual display:
// the first frame, a game in play and the green win, as PPM files in the
// given folder. Each picture is a state of the two tiles that a scripted game
// always passes through, so every run gives the same pictures.

#include "scripted_player.h"
#include "x_driver.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

namespace
{
// In play: the first dodge has put the player on cell 3, and the hazard has
// gone on through the centre to cell 7, where it stays for half a second.
constexpr CellIndex kInPlayPlayerCell = 3;
constexpr CellIndex kInPlayHazardCell = 7;

[[noreturn]] void fail(const std::string& message)
{
    std::cerr << "velbora_screenshots: " << message << '\n';
    std::exit(1);
}

bool samePicture(const Frame& a, const Frame& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size())
        return false;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        if (a.pixels[i].r != b.pixels[i].r || a.pixels[i].g != b.pixels[i].g || a.pixels[i].b != b.pixels[i].b)
            return false;
    return true;
}

// A picture that the next capture repeats, so it is a whole drawn frame.
bool steady(XDriver& x, const Frame& frame)
{
    return samePicture(frame, x.capture());
}

void writePpm(const std::string& path, const Frame& frame)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
    for (const Rgb& pixel : frame.pixels)
        out << static_cast<char>(pixel.r) << static_cast<char>(pixel.g) << static_cast<char>(pixel.b);
    if (!out)
        fail("cannot write " + path);
    std::cout << "wrote " << path << '\n';
}

bool wonWithPlayerOn(const Frame& frame, CellIndex player)
{
    for (CellIndex cell = 0; cell < 9; ++cell)
        if (frame.cellLook(cell) != (cell == player ? Look::Player : Look::Green))
            return false;
    return true;
}

// Plays one game and takes the three pictures on the way; false if the
// scripted player was caught, as can happen on a busy machine.
bool playAndTakePictures(const std::string& folder)
{
    VirtualDisplay display;
    XDriver x{display.name()};
    ChildProcess game{display.name(), gameCommand()};
    if (!x.waitForGameWindow(20s))
        fail("no window titled Velbora");

    const Frame first = x.waitForFrame(
        [&](const Frame& f)
        {
            return f.cellWith(Look::Player) == kPlayerStartCell && f.cellWith(Look::Hazard) == kHazardStartCell &&
                   steady(x, f);
        },
        10s);
    if (first.empty())
        fail("the game never drew its first frame");
    writePpm(folder + "/first-frame.ppm", first);

    ScriptedPlayer player(x);
    bool inPlayTaken = false;
    const bool ended = waitUntil(
        [&]
        {
            const Frame frame = x.capture();
            if (frame.empty())
                return game.waitForExit(0ms).has_value();
            if (!inPlayTaken && frame.cellWith(Look::Player) == kInPlayPlayerCell &&
                frame.cellWith(Look::Hazard) == kInPlayHazardCell && steady(x, frame))
            {
                writePpm(folder + "/in-play.ppm", frame);
                inPlayTaken = true;
            }
            return player.play(frame);
        },
        300s);
    if (!ended)
        fail("no green window after five minutes");
    if (game.waitForExit(0ms))
    {
        std::cerr << "velbora_screenshots: caught on cell " << player.cell() << " before timetable row "
                  << player.nextRow() + 1 << '\n';
        return false;
    }
    if (!inPlayTaken)
        fail("the game never showed the player on cell " + std::to_string(kInPlayPlayerCell) + " and the hazard on " +
             std::to_string(kInPlayHazardCell));

    const Frame green =
        x.waitForFrame([&](const Frame& f) { return wonWithPlayerOn(f, player.cell()) && steady(x, f); }, 5s);
    if (green.empty())
        fail("no steady picture of the win");
    writePpm(folder + "/won.ppm", green);

    x.requestClose();
    if (game.waitForExit(10s) != 0)
        fail("the game did not end with status 0 on a close request");
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: velbora_screenshots OUTPUT_FOLDER\n";
        return 2;
    }
    constexpr int kGames = 3;
    for (int game = 0; game < kGames; ++game)
        if (playAndTakePictures(argv[1]))
            return 0;
    fail("caught in every game");
}
