// How fast is one iteration of the game loop?
//  - GameSteps: the game's own steps with nothing drawn, over a scripted game.
//  - GameInWindow / BareInWindow: a whole iteration in a real window against a
//    bare loop that polls, clears, draws the same two quad arrays and displays.
// Needs a display; bench.sh provides a virtual one.

#include "app/game_loop.h"
#include "compat/sfml.h"
#include "silent_window.h"

#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/System/Clock.hpp>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// Each scripted game runs to the win and on for a few seconds of won play.
constexpr std::int32_t kWonTicksPerGame = 650;

void BM_GameSteps(benchmark::State& state)
{
    ScriptedGame game;
    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop idiom
    {
        game.iterate();
        // Start the next game, so the measurement stays mostly in play.
        if (game.gameTime.tickCount > kWonTicksPerGame)
            game = ScriptedGame{};
        benchmark::DoNotOptimize(game.scene);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameSteps);

// The game's own window parameters: 600 x 600, no depth or stencil, OpenGL 2.0.
constexpr unsigned int kWindowSize = 600;
const sf::ContextSettings kContext{0, 0, 0, 2, 0};

void BM_GameInWindow(benchmark::State& state)
{
    sf::RenderWindow window = openWindow(kWindowSize, kWindowSize, 32, "Velbora bench", sf::Style::Default, kContext);
    sf::Clock frameClock;
    Scene scene = setUpScene();
    GameTime gameTime;
    std::optional<CellIndex> pendingHazardCell;
    EventRecord event{};

    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop idiom
    {
        // Step aside before the hazard lands, so the window stays open.
        if (pendingHazardCell == scene.playerCell)
            placePlayerTile(scene, (scene.playerCell + 1) % 9);
        runGameLoopIteration(window, frameClock, scene, gameTime, pendingHazardCell, event);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BareInWindow(benchmark::State& state)
{
    sf::RenderWindow window = openWindow(kWindowSize, kWindowSize, 32, "Velbora bench", sf::Style::Default, kContext);
    const Scene scene = setUpScene();
    sf::VertexArray backdrop = scene.backdropVertices;
    sf::VertexArray tiles = scene.sceneVertices;
    EventRecord event{};

    for (auto _ : state)  // NOLINT(clang-analyzer-deadcode.DeadStores): the library's loop idiom
    {
        pollOneEvent(window, event);
        window.clear(sf::Color::Black);
        window.draw(backdrop, sf::RenderStates::Default);
        window.draw(tiles, sf::RenderStates::Default);
        window.display();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareInWindow)->MinTime(2.0)->UseRealTime();
BENCHMARK(BM_GameInWindow)->MinTime(2.0)->UseRealTime();

// Prints as usual, and keeps each repetition's iterations per second for the ratio.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Colours only on a terminal, so saved output stays plain text.
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            const auto rate = run.counters.find("items_per_second");
            if (run.run_type == Run::RT_Iteration && rate != run.counters.end())
                ratesByName_[run.run_name.function_name].push_back(rate->second.value);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // Game over bare, from the means of their repetitions, with the spread of
    // the pairwise ratios.
    void printRatio() const
    {
        const auto game = ratesByName_.find("BM_GameInWindow");
        const auto bare = ratesByName_.find("BM_BareInWindow");
        if (game == ratesByName_.end() || bare == ratesByName_.end())
            return;
        const std::size_t pairs = std::min(game->second.size(), bare->second.size());
        std::vector<double> ratios;
        ratios.reserve(pairs);
        for (std::size_t i = 0; i < pairs; ++i)
            ratios.push_back(game->second[i] / bare->second[i]);
        const auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
        std::printf("\ngame / bare iterations per second: %.3f (mean of %zu repetitions each; "
                    "pairwise ratios %.3f to %.3f)\n",
                    mean(game->second) / mean(bare->second), pairs, *lowest, *highest);
    }

private:
    static double mean(const std::vector<double>& values)
    {
        double sum = 0;
        for (const double value : values)
            sum += value;
        return sum / static_cast<double>(values.size());
    }

    std::map<std::string, std::vector<double>> ratesByName_;
};
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatio();
    benchmark::Shutdown();
    return 0;
}
