/*
 * Runs the game loop one iteration at a time against a scripted window and clock, so a test
 * decides which event arrives and how much time passes. An iteration takes at most one queued
 * event; the test then looks at the scene, the game time and the frames shown. A schedule row
 * becomes pending in the iteration that reaches its tick and is carried out in a later one, so
 * tests run up to a tick and then step singly.
 */
#include "app/game_loop.h"
#include "compat/sfml.h"
#include "scripted_events.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

namespace
{
// What one displayed frame held: the clear colour and the arrays in draw order.
struct Frame
{
    sf::Color clearColour;
    std::vector<sf::VertexArray> drawn;
};

// Stands in for sf::RenderWindow: scripted events in, displayed frames out.
// Like the real window, it takes no events and shows nothing once closed.
struct ScriptedWindow
{
    std::deque<sf::Event> events;
    std::vector<Frame> shownFrames;
    Frame frameInProgress;
    bool open = true;

    bool isOpen() const { return open; }
    void close() { open = false; }

    bool pollEvent(EventRecord& event)
    {
        // Events still queued at the close stay in the queue, and `event` keeps its old contents
        // when this returns false.
        if (!open || events.empty())
            return false;
        event = events.front();
        events.pop_front();
        return true;
    }

    void clear(sf::Color colour)
    {
        // Starting from an empty frame keeps the previous iteration's arrays out of this one.
        if (open)
            frameInProgress = Frame{colour, {}};
    }

    void draw(const sf::VertexArray& vertices, const sf::RenderStates&)
    {
        // The array is copied, so a recorded frame keeps its picture when the scene moves on.
        if (open)
            frameInProgress.drawn.push_back(vertices);
    }

    void display()
    {
        if (open)
            shownFrames.push_back(frameInProgress);
    }
};

// Stands in for sf::Clock: every iteration lasts `iterationLength`.
struct ScriptedClock
{
    // 100 ms is exactly one tick, so by default an iteration counts one. Tests that need several
    // iterations within a tick set 10 ms, ten to a tick.
    sf::Time iterationLength = sf::milliseconds(100);
    sf::Time restart() { return iterationLength; }
};

class GameLoop : public testing::Test
{
protected:
    ScriptedWindow window;
    ScriptedClock frameClock;
    Scene scene = setUpScene();
    GameTime gameTime;
    std::optional<CellIndex> pendingHazardCell;
    EventRecord event{};

    // Returns true even for the iteration that closes the window; the call after it returns false.
    // Tests for a catch therefore look at `window.open`.
    bool iterate() { return runGameLoopIteration(window, frameClock, scene, gameTime, pendingHazardCell, event); }

    void iterateUntilTick(std::int32_t tick)
    {
        // ASSERT_TRUE ends the wait if the loop has stopped; being in a helper, it returns from
        // here and not from the test.
        while (gameTime.tickCount < tick)
            ASSERT_TRUE(iterate());
    }

    void releaseKey(sf::Keyboard::Key key) { window.events.push_back(keyReleaseEvent(key)); }

    // An arrow that leads off the hazard's path: neither onto it nor where it is due.
    sf::Keyboard::Key safeStep() const
    {
        for (const sf::Keyboard::Key key :
             {sf::Keyboard::Key::Left, sf::Keyboard::Key::Right, sf::Keyboard::Key::Up, sf::Keyboard::Key::Down})
        {
            const std::optional<CellIndex> target = arrowKeyTarget(key, scene.playerCell);
            // With the player on 4, the hazard on 1 and cell 4 pending, Left leads to 3, which is
            // neither, so Left is chosen. A key that leads off the board has no target and is
            // passed over.
            if (target && target != scene.hazardCell && target != pendingHazardCell)
                return key;
        }
        // Unknown moves nothing, so with no way out the player stays.
        return sf::Keyboard::Key::Unknown;
    }

    // The scene is drawn second, over the backdrop. At least one frame must have been shown, since
    // back() needs a non-empty vector.
    const sf::VertexArray& lastShownScene() const { return window.shownFrames.back().drawn.at(1); }
    const sf::VertexArray& lastShownBackdrop() const { return window.shownFrames.back().drawn.at(0); }
};

// The cell a drawn tile covers, read back from its top-left vertex.
CellIndex cellOf(const sf::VertexArray& vertices, std::size_t firstVertex)
{
    const sf::Vector2f topLeft = vertices[firstVertex].position;
    // A tile at (400, 400) with cells of 200 gives row 2 and column 2: 2 * 3 + 2 = 8.
    return static_cast<CellIndex>(topLeft.y / kCellSize) * kBoardColumns +
           static_cast<CellIndex>(topLeft.x / kCellSize);
}

TEST_F(GameLoop, FirstFrameIsTheSetUpBoardOnBlack)
{
    ASSERT_TRUE(iterate());

    ASSERT_EQ(window.shownFrames.size(), 1u);
    const Frame& frame = window.shownFrames.front();
    EXPECT_EQ(frame.clearColour, sf::Color(0, 0, 0, 255));
    ASSERT_EQ(frame.drawn.size(), 2u);
    EXPECT_EQ(frame.drawn[0].getVertexCount(), kVerticesPerQuad);  // the empty backdrop first
    // Vertex 2 still at the origin shows that the backdrop is not yet spread over the board.
    EXPECT_EQ(frame.drawn[0][2].position, sf::Vector2f(0, 0));
    EXPECT_EQ(cellOf(frame.drawn[1], kPlayerFirstVertex), 4);
    EXPECT_EQ(cellOf(frame.drawn[1], kHazardFirstVertex), 8);
}

TEST_F(GameLoop, TakesOneQueuedEventPerIterationInOrder)
{
    window.events = {pointerMoveEvent(), keyPressEvent(sf::Keyboard::Key::Up), keyPressEvent(sf::Keyboard::Key::Up),
                     keyReleaseEvent(sf::Keyboard::Key::Up), keyReleaseEvent(sf::Keyboard::Key::Left)};
    // Five iterations of 1 ms stay far below the first tick, so no hazard move mixes in.
    frameClock.iterationLength = sf::milliseconds(1);

    for (int i = 0; i < 3; ++i)
        iterate();
    EXPECT_EQ(scene.playerCell, 4) << "pointer moves and key presses (auto-repeats too) move nothing";

    iterate();
    EXPECT_EQ(scene.playerCell, 1);
    EXPECT_EQ(cellOf(lastShownScene(), kPlayerFirstVertex), 1) << "the frame of the move already shows it";

    iterate();
    EXPECT_EQ(scene.playerCell, 0);
}

TEST_F(GameLoop, PlayerMoveDelaysThePendingHazardMoveByOneIteration)
{
    // With ten iterations to a tick, tick 5 lasts long enough for a second try after the player's
    // move.
    frameClock.iterationLength = sf::milliseconds(10);
    iterateUntilTick(5);
    ASSERT_EQ(pendingHazardCell, 5);

    releaseKey(sf::Keyboard::Key::Left);
    iterate();
    EXPECT_EQ(scene.playerCell, 3);
    EXPECT_EQ(scene.hazardCell, 8) << "no hazard move in the iteration of a player move";

    iterate();
    EXPECT_EQ(scene.hazardCell, 5);
}

TEST_F(GameLoop, HazardMoveLostWhenEveryIterationOfItsTickMovesThePlayer)
{
    // One iteration per tick, so a single move takes the row's only chance.
    iterateUntilTick(5);
    releaseKey(sf::Keyboard::Key::Left);
    iterate();
    EXPECT_EQ(scene.hazardCell, 8);

    // The iteration of the move already reached tick 6, which has no row, so cell 5 is dropped and
    // nothing is due until tick 10.
    iterateUntilTick(10);
    EXPECT_EQ(scene.hazardCell, 8) << "a missed row is not made up";

    iterate();
    EXPECT_EQ(scene.hazardCell, 2) << "the next row moves it from where it was";
}

TEST_F(GameLoop, NonMovingKeyReleaseLetsThePendingHazardMove)
{
    iterateUntilTick(5);
    releaseKey(sf::Keyboard::Key::A);
    iterate();
    EXPECT_EQ(scene.hazardCell, 5);
}

TEST_F(GameLoop, HazardLandingOnThePlayerClosesBeforeDrawing)
{
    // The player stays on the centre; the fourth row (tick 20) targets it.
    iterateUntilTick(20);
    const std::size_t framesBefore = window.shownFrames.size();

    EXPECT_TRUE(iterate());
    EXPECT_FALSE(window.open);
    EXPECT_EQ(scene.hazardCell, 4);
    EXPECT_EQ(window.shownFrames.size(), framesBefore) << "the frame of the catch is never shown";
    EXPECT_EQ(cellOf(lastShownScene(), kHazardFirstVertex), 1);
    EXPECT_FALSE(iterate()) << "the loop ends at its next test";
}

TEST_F(GameLoop, MovingOntoTheHazardIsCaughtEvenWithItsMoveAwayPending)
{
    releaseKey(sf::Keyboard::Key::Down);
    iterateUntilTick(5);
    ASSERT_EQ(scene.playerCell, 7);
    ASSERT_EQ(pendingHazardCell, 5);

    // The step from 7 to 8 takes this iteration, so the hazard stays on 8 instead of leaving for
    // 5, and the two meet.
    releaseKey(sf::Keyboard::Key::Right);
    iterate();

    EXPECT_FALSE(window.open);
    EXPECT_EQ(scene.playerCell, 8);
    EXPECT_EQ(scene.hazardCell, 8);
    EXPECT_EQ(cellOf(lastShownScene(), kPlayerFirstVertex), 7);
}

TEST_F(GameLoop, CloseRequestEndsWithoutDrawingWhilePlayingAndAfterTheWin)
{
    // Tick 0 is in play and 700 is past the win at 599. The window is new for each pass, but the
    // scene carries over.
    for (const std::int32_t tickCount : {0, 700})
    {
        window = ScriptedWindow{};
        gameTime.tickCount = tickCount;
        iterate();
        const std::size_t framesBefore = window.shownFrames.size();

        window.events.push_back(closeRequestEvent());
        EXPECT_TRUE(iterate());
        EXPECT_FALSE(window.open) << "tick " << tickCount;
        EXPECT_EQ(window.shownFrames.size(), framesBefore);
        EXPECT_FALSE(iterate());
    }
}

// A player who watches the timetable: steps aside whenever the hazard is due on its cell.
TEST_F(GameLoop, DodgingPlayerWinsAndCanThenWalkOverTheVanishedHazard)
{
    // Ten iterations to a tick leave time to step aside first; the hazard then lands on the cell
    // just left.
    frameClock.iterationLength = sf::milliseconds(10);
    while (gameTime.tickCount < 599)
    {
        if (pendingHazardCell == scene.playerCell && window.events.empty())
            releaseKey(safeStep());
        ASSERT_TRUE(iterate());
        ASSERT_TRUE(window.open) << "caught at tick " << gameTime.tickCount;
    }

    // The very iteration that reached tick 599 shows the victory picture.
    const sf::VertexArray& backdrop = lastShownBackdrop();
    const std::array<sf::Vector2f, 4> corners{{{0, 0}, {600, 0}, {600, 600}, {0, 600}}};
    const std::array<sf::Color, 4> greens{sf::Color(0, 255, 0, 255), sf::Color(0, 175, 0, 255),
                                          sf::Color(0, 255, 0, 255), sf::Color(0, 175, 0, 255)};
    for (std::size_t i = 0; i < kVerticesPerQuad; ++i)
    {
        EXPECT_EQ(backdrop[i].position, corners[kQuadCornerOfVertex[i]]);
        EXPECT_EQ(backdrop[i].color, greens[kQuadCornerOfVertex[i]]);
        EXPECT_EQ(lastShownScene()[kHazardFirstVertex + i].color, sf::Color(0, 0, 0, 0));
    }
    EXPECT_EQ(scene.hazardCell, kNoCell);
    ASSERT_EQ(cellOf(lastShownScene(), kHazardFirstVertex), 0)
        << "the invisible hazard quad stays on the last row's cell";

    // Walk onto cell 0, where the transparent hazard quad lies: no catch, tile still blue.
    for (int i = 0; i < 2; ++i)
    {
        // Two of each reach cell 0 from anywhere on the board: from 8 the path is 7, 4, 3, 0.
        // Steps that would leave the board do nothing.
        releaseKey(sf::Keyboard::Key::Left);
        releaseKey(sf::Keyboard::Key::Up);
    }
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(iterate());
    ASSERT_EQ(scene.playerCell, 0);
    EXPECT_TRUE(window.open);
    EXPECT_EQ(lastShownScene()[kPlayerFirstVertex].color, sf::Color(0, 0, 255, 255));
    EXPECT_EQ(lastShownScene()[kHazardFirstVertex].color.a, 0);
}

TEST_F(GameLoop, CatchInTheIterationThatReachesTick599IsALoss)
{
    // Standing on cell 0 when the last row (tick 598 -> cell 0) is carried out.
    placePlayerTile(scene, 0);
    placeHazardTile(scene, 4);
    gameTime.tickCount = 598;
    // Together with the tick count, this is the state in which reaching tick 598 leaves the loop:
    // the row is known but not yet carried out.
    pendingHazardCell = 0;

    iterate();

    EXPECT_FALSE(window.open);
    EXPECT_EQ(gameTime.tickCount, 599);
    EXPECT_TRUE(window.shownFrames.empty()) << "the green picture is never seen";
}
}  // namespace
