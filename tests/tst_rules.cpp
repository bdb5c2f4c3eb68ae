// The board's rules with no window: neighbours of the blank, the order text,
// the finished board, and deals that sliding can always win.
#include "rules/Board.h"
#include "rules/Deal.h"
#include "rules/Solvability.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <random>
#include <unordered_set>

namespace {

// 3 x 3 boards as nine digits, cell 0 first; 9 stands for the blank tile.
int Encode(const std::vector<int>& homes)
{
    // Each home gets one added, so cells 0 to 8 become the digits 1 to 9 and a board fits in nine
    // decimal digits, below the range limit of int. The solved board {0, 1, ..., 8} encodes as
    // 123456789.
    int code = 0;
    for (int h : homes)
        code = code * 10 + h + 1;
    return code;
}

// Every 3 x 3 position that slides can reach from the solved board; being
// reversible, these are exactly the positions that slides can solve.
const std::unordered_set<int>& SlideReachable()
{
    // Built once, on first use, by a breadth-first search that spreads from the solved board one
    // slide at a time.
    static const std::unordered_set<int> reachable = [] {
        std::unordered_set<int> seen;
        // Home 8 is the blank, so the search looks for the value 8 to find the cell it slides
        // from.
        std::vector<std::vector<int>> frontier {{0, 1, 2, 3, 4, 5, 6, 7, 8}};
        seen.insert(Encode(frontier[0]));
        while (!frontier.empty()) {
            std::vector<std::vector<int>> next;
            for (const auto& board : frontier) {
                const int blank = int(std::find(board.begin(), board.end(), 8) - board.begin());
                const int r = blank / 3, c = blank % 3;
                // Left, right, up and down of the blank. Cells off the grid are skipped below, so
                // a corner blank has only two moves.
                const int moves[4][2] = {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r + 1, c}};
                for (const auto& m : moves) {
                    if (m[0] < 0 || m[0] > 2 || m[1] < 0 || m[1] > 2)
                        continue;
                    auto moved = board;
                    // Swapping the blank with a neighbouring tile is one slide.
                    std::swap(moved[size_t(blank)], moved[size_t(m[0] * 3 + m[1])]);
                    // insert reports true only for a position not seen before. Each position
                    // therefore joins the frontier once, and the loop ends when a level adds
                    // nothing new.
                    if (seen.insert(Encode(moved)).second)
                        next.push_back(std::move(moved));
                }
            }
            frontier = std::move(next);
        }
        // The set holds every position reached, the solved board included.
        return seen;
    }();
    return reachable;
}

// The textbook rule, counted by inversions rather than cycles.
bool ParityRuleSolvable(const std::vector<int>& homes, int n, int blankCell)
{
    // Pairs that touch the blank's cell are skipped, so only tiles count towards the inversions.
    int inversions = 0;
    for (size_t i = 0; i < homes.size(); ++i)
        for (size_t j = i + 1; j < homes.size(); ++j)
            if (int(i) != blankCell && int(j) != blankCell && homes[i] > homes[j])
                ++inversions;
    // On an odd width, a slide never changes the parity of the inversions, so an even count is
    // needed.
    if (n % 2 == 1)
        return inversions % 2 == 0;
    // On an even width, the blank's row counted from the bottom is added. For n = 4 and the blank
    // in cell 9 (row 2), that adds 1, so the inversions must be odd.
    return (inversions + (n - 1 - blankCell / n)) % 2 == 0;
}

// The solved board: each cell holds its own home.
std::vector<int> InOrder(int n)
{
    std::vector<int> homes(size_t(n * n));
    for (int c = 0; c < n * n; ++c)
        homes[size_t(c)] = c;
    return homes;
}

// A seeded source of draws, as the game's generator gives them.
struct Draws {
    std::mt19937 generator;
    explicit Draws(unsigned seed) : generator(seed) {}
    // The shift drops the lowest bit, and the modulo maps the rest into [0, range). range must be
    // positive.
    int operator()(int range) { return int((generator() >> 1) % unsigned(range)); }
};

} // namespace

class TestRules : public QObject {
    Q_OBJECT

private slots:
    // -1 means that side has no neighbour. The row-start and row-end rows check that cell c - 1 or
    // c + 1, which lies in the next row, is not taken as left or right.
    void neighboursLookAtRowsAndColumns_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QList<int>>("expected"); // left, right, up, down
        QTest::newRow("3: top left") << 3 << 0 << QList<int> {-1, 1, -1, 3};
        QTest::newRow("3: top right") << 3 << 2 << QList<int> {1, -1, -1, 5};
        QTest::newRow("3: bottom left") << 3 << 6 << QList<int> {-1, 7, 3, -1};
        QTest::newRow("3: bottom right") << 3 << 8 << QList<int> {7, -1, 5, -1};
        QTest::newRow("3: top edge") << 3 << 1 << QList<int> {0, 2, -1, 4};
        QTest::newRow("3: inside") << 3 << 4 << QList<int> {3, 5, 1, 7};
        QTest::newRow("3: row start, cell before exists") << 3 << 3 << QList<int> {-1, 4, 0, 6};
        QTest::newRow("3: row end, cell after exists") << 3 << 5 << QList<int> {4, -1, 2, 8};
        QTest::newRow("4: inside") << 4 << 9 << QList<int> {8, 10, 5, 13};
        QTest::newRow("4: row end") << 4 << 7 << QList<int> {6, -1, 3, 11};
        QTest::newRow("9: row start") << 9 << 45 << QList<int> {-1, 46, 36, 54};
        QTest::newRow("9: bottom edge") << 9 << 76 << QList<int> {75, 77, 67, -1};
        QTest::newRow("9: last") << 9 << 80 << QList<int> {79, -1, 71, -1};
    }
    void neighboursLookAtRowsAndColumns()
    {
        QFETCH(int, n);
        QFETCH(int, blank);
        QFETCH(QList<int>, expected);
        // Converted to a QList so that it compares, in order, with the expected left, right, up
        // and down.
        const auto found = rules::NeighboursOf(blank, n);
        QCOMPARE(QList<int>(found.begin(), found.end()), expected);
    }

    void orderTextIsAGridOfTwoCharacterFields()
    {
        // Each label is its home plus one, right-aligned in two characters. Fields are separated
        // by one space, and every row ends with a line feed.
        QCOMPARE(rules::OrderText(InOrder(3), 3), std::string(" 1  2  3\n 4  5  6\n 7  8  9\n"));

        const QStringList lines =
            QString::fromStdString(rules::OrderText(InOrder(9), 9)).split('\n');
        QCOMPARE(lines.size(), 10); // every line ends with a line feed
        QCOMPARE(lines.first(), QStringLiteral(" 1  2  3  4  5  6  7  8  9"));
        // Index 8 is the ninth row, whose labels run from 73 to 81.
        QCOMPARE(lines[8], QStringLiteral("73 74 75 76 77 78 79 80 81"));
        QVERIFY(lines.last().isEmpty());

        std::vector<int> homes = InOrder(4);
        homes[0] = 9;  // label 10 to cell 0
        homes[2] = 14; // label 15
        homes[3] = 0;  // label 1
        QCOMPARE(QString::fromStdString(rules::OrderText(homes, 4)).section('\n', 0, 0),
                 QStringLiteral("10  2 15  1"));
    }

    void onlyEveryTileHomeIsInOrder()
    {
        for (int n : {3, 4, 5, 9}) {
            std::vector<int> homes = InOrder(n);
            QVERIFY(rules::InOrder(homes));
            std::swap(homes[0], homes[1]);
            QVERIFY(!rules::InOrder(homes));
            std::swap(homes[0], homes[1]);
            std::swap(homes[size_t(n * n - 2)], homes[size_t(n * n - 1)]); // the blank out of place
            QVERIFY(!rules::InOrder(homes));
        }
    }

    void everyDealOfThreeCanBeWonBySliding()
    {
        // 9! is 362880, and slides reach exactly half of those positions.
        QCOMPARE(SlideReachable().size(), size_t(181440)); // half of 9!
        for (unsigned seed = 0; seed < 2000; ++seed) {
            const rules::Deal deal = rules::DealBoard(3, Draws(seed));
            // The deal's blank cell must hold home 8, the blank tile.
            QCOMPARE(deal.homeOfCell[size_t(deal.blank)], 8);
            QVERIFY2(SlideReachable().count(Encode(deal.homeOfCell)),
                     "a deal that sliding cannot win");
            QVERIFY2(!rules::InOrder(deal.homeOfCell), "a deal that is already won");
        }
    }

    void everyLargerDealKeepsTheParityRule()
    {
        // These sizes are too large to search, so each deal is checked against the inversion rule
        // instead.
        for (int n : {4, 5, 9}) {
            for (unsigned seed = 0; seed < 300; ++seed) {
                const rules::Deal deal = rules::DealBoard(n, Draws(seed));
                std::vector<int> sorted = deal.homeOfCell;
                std::sort(sorted.begin(), sorted.end());
                // Sorting the homes to 0 .. n*n - 1 proves the deal is a permutation, with no tile
                // lost or doubled.
                QCOMPARE(sorted, InOrder(n)); // every tile once
                QCOMPARE(deal.homeOfCell[size_t(deal.blank)], n * n - 1);
                QVERIFY(ParityRuleSolvable(deal.homeOfCell, n, deal.blank));
                QVERIFY(!rules::InOrder(deal.homeOfCell));
            }
        }
    }

    void theSameDrawsDealTheSameBoard()
    {
        const rules::Deal a = rules::DealBoard(5, Draws(99));
        const rules::Deal b = rules::DealBoard(5, Draws(99));
        QCOMPARE(a.homeOfCell, b.homeOfCell);
        QCOMPARE(a.blank, b.blank);
        // A different seed must give a different 5 x 5 board.
        QVERIFY(rules::DealBoard(5, Draws(100)).homeOfCell != a.homeOfCell);
    }

    void aDealThatComesOutWonIsDealtAgain()
    {
        // Draws that walk the blank away and straight back leave the board
        // won; the deal must go on to a real game.
        int draw = 0;
        int calls = 0;
        // Each call is counted. The first 72 calls (8 * 9) alternate between 7 and 8, and after
        // that a multiplicative hash of the call count, wrapping in unsigned arithmetic, gives the
        // draws.
        auto draws = [&](int range) {
            ++calls;
            if (calls <= 8 * 9)
                return (draw++ % 2 == 0) ? 7 : 8;
            return int(unsigned(calls) * 2654435761u % unsigned(range));
        };
        const rules::Deal deal = rules::DealBoard(3, draws);
        // More than 72 calls shows that DealBoard kept drawing after the scripted draws left the
        // board won.
        QVERIFY(calls > 8 * 9);
        QVERIFY(!rules::InOrder(deal.homeOfCell));
    }

    void solvabilityAgreesWithTheSearch()
    {
        // Random 3 x 3 positions with the blank anywhere: half can be won.
        QRandomGenerator random(7);
        // Shuffled in place each round, so each round starts from the last permutation.
        std::vector<int> homes {0, 1, 2, 3, 4, 5, 6, 7, 8};
        int winnable = 0;
        for (int i = 0; i < 2000; ++i) {
            // QRandomGenerator serves as the bit generator for std::shuffle. Seed 7 makes the 2000
            // positions the same on every run.
            std::shuffle(homes.begin(), homes.end(), random);
            const int blank = int(std::find(homes.begin(), homes.end(), 8) - homes.begin());
            const bool expected = SlideReachable().count(Encode(homes)) > 0;
            // SolvableBySlides is compared with the search's answer for a blank in any cell.
            QCOMPARE(SolvableBySlides(homes, 3, blank), expected);
            winnable += expected;
        }
        // About 1000 of 2000 positions are expected to be winnable. The bounds allow for random
        // spread.
        QVERIFY(winnable > 800 && winnable < 1200);
    }
};

// No application object is created, because these rules need no window.
QTEST_APPLESS_MAIN(TestRules)
#include "tst_rules.moc"
