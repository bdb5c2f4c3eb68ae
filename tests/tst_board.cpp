// The board's rules: neighbours of the blank, exchanges, the order text, the
// end of a game, and that every deal can be won by sliding.
#include "tests/support/GameFixture.h"

#include "board/Solvability.h"

#include <QRandomGenerator>

#include <unordered_set>

using I = TForm1Inspector;

namespace {

int CutsIndex(int n) { return n == 3 ? 0 : n == 4 ? 1 : n == 5 ? 2 : 3; }

// 3 x 3 boards as nine digits, cell 0 first; 9 stands for the blank tile.
int Encode(const std::vector<int>& homes)
{
    int code = 0;
    for (int h : homes)
        code = code * 10 + h + 1;
    return code;
}

// Every 3 x 3 position that slides can reach from the solved board; being
// reversible, these are exactly the positions that slides can solve.
const std::unordered_set<int>& SlideReachable()
{
    static const std::unordered_set<int> reachable = [] {
        std::unordered_set<int> seen;
        std::vector<std::vector<int>> frontier {{0, 1, 2, 3, 4, 5, 6, 7, 8}};
        seen.insert(Encode(frontier[0]));
        while (!frontier.empty()) {
            std::vector<std::vector<int>> next;
            for (const auto& board : frontier) {
                const int blank = int(std::find(board.begin(), board.end(), 8) - board.begin());
                const int r = blank / 3, c = blank % 3;
                const int moves[4][2] = {{r, c - 1}, {r, c + 1}, {r - 1, c}, {r + 1, c}};
                for (const auto& m : moves) {
                    if (m[0] < 0 || m[0] > 2 || m[1] < 0 || m[1] > 2)
                        continue;
                    auto moved = board;
                    std::swap(moved[size_t(blank)], moved[size_t(m[0] * 3 + m[1])]);
                    if (seen.insert(Encode(moved)).second)
                        next.push_back(std::move(moved));
                }
            }
            frontier = std::move(next);
        }
        return seen;
    }();
    return reachable;
}

std::vector<int> Homes(TForm1& f)
{
    std::vector<int> homes;
    for (const QString& label : I::Labels(f))
        homes.push_back(label.toInt() - 1);
    return homes;
}

// The textbook rule, counted by inversions rather than cycles.
bool ParityRuleSolvable(const std::vector<int>& homes, int n, int blankCell)
{
    int inversions = 0;
    for (size_t i = 0; i < homes.size(); ++i)
        for (size_t j = i + 1; j < homes.size(); ++j)
            if (int(i) != blankCell && int(j) != blankCell && homes[i] > homes[j])
                ++inversions;
    if (n % 2 == 1)
        return inversions % 2 == 0;
    return (inversions + (n - 1 - blankCell / n)) % 2 == 0;
}

} // namespace

class TestBoard : public GameFixture {
    Q_OBJECT

    TForm1& Game(int n)
    {
        if (I::Cuts(*form) != n)
            NewGame(CutsIndex(n));
        return *form;
    }

private slots:
    void initTestCase()
    {
        MakeGame();
        QVERIFY(folder->ok());
    }
    void cleanupTestCase() { form.reset(); }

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
        TForm1& f = Game(n);
        I::SetBlankIndex(f, blank);
        I::FindNeighbours(f);
        const auto found = I::Neighbours(f);
        QCOMPARE(QList<int>(found.begin(), found.end()), expected);
    }

    void exchangeMovesTilesAndKeepsPlacesWithCells()
    {
        TForm1& f = Game(4);
        const GameSnapshot before = GameSnapshot::Of(f);
        I::SwapTiles(f, 5, 5);
        QCOMPARE(GameSnapshot::Of(f), before);

        const int hidden = I::BlankIndex(f);
        const int other = hidden == 0 ? 1 : 0;
        I::SwapTiles(f, hidden, other);
        const GameSnapshot after = GameSnapshot::Of(f);
        QCOMPARE(after.labels[other], before.labels[hidden]);
        QCOMPARE(after.labels[hidden], before.labels[other]);
        QCOMPARE(after.tiles[size_t(other)], before.tiles[size_t(hidden)]);
        QCOMPARE(after.places, before.places);  // places stay with the cells
        QVERIFY(!after.visible[size_t(other)]); // the hidden tile moved hidden
        QVERIFY(after.visible[size_t(hidden)]);
        I::SwapTiles(f, hidden, other);
        QCOMPARE(GameSnapshot::Of(f), before);
    }

    void orderTextIsAGridOfTwoCharacterFields()
    {
        TForm1& f3 = Game(3);
        I::PutInOrder(f3);
        I::ShowTileOrder(f3);
        QCOMPARE(f3.Label3->Caption(), QStringLiteral(" 1  2  3\n 4  5  6\n 7  8  9\n"));

        TForm1& f9 = Game(9);
        I::PutInOrder(f9);
        I::ShowTileOrder(f9);
        const QStringList lines = f9.Label3->Caption().split('\n');
        QCOMPARE(lines.size(), 10); // every line ends with a line feed
        QCOMPARE(lines.first(), QStringLiteral(" 1  2  3  4  5  6  7  8  9"));
        QCOMPARE(lines[8], QStringLiteral("73 74 75 76 77 78 79 80 81"));
        QVERIFY(lines.last().isEmpty());

        TForm1& f4 = Game(4);
        I::PutInOrder(f4);
        I::SwapTiles(f4, 0, 9);  // label 10 to cell 0
        I::SwapTiles(f4, 2, 14); // label 15 to cell 2
        I::SwapTiles(f4, 3, 9);  // label 1 (now in cell 9) to cell 3
        I::ShowTileOrder(f4);
        QCOMPARE(f4.Label3->Caption().section('\n', 0, 0), QStringLiteral("10  2 15  1"));
    }

    void completionComesOnlyFromTheTest()
    {
        TForm1& f = Game(3);
        I::PutInOrder(f);
        I::SwapTiles(f, 0, 1);
        ui.messages.clear();
        I::CheckFinished(f); // one label out of place: the game goes on
        QVERIFY(!I::Finished(f));
        QVERIFY(f.Timer1->Enabled());
        QVERIFY(ui.messages.empty());

        I::SwapTiles(f, 0, 1); // in order, but no test has run yet
        QVERIFY(!I::Finished(f));
        QVERIFY(!I::Tile(f, 8)->Visible());
        I::CheckFinished(f);
        QVERIFY(I::Finished(f));
        QVERIFY(!f.Timer1->Enabled());
        QVERIFY(I::Tile(f, 8)->Visible());
        const auto cells = I::Neighbours(f);
        QCOMPARE(QList<int>(cells.begin(), cells.end()), QList<int>(4, -1));
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].text, QString::fromUtf8("恭喜您! 完成了!"));
        QCOMPARE(ui.messages[0].caption, Application->Title);
    }

    void everyDealOfThreeCanBeWonBySliding()
    {
        QCOMPARE(SlideReachable().size(), size_t(181440)); // half of 9!
        TForm1& f = Game(3);
        for (int game = 0; game < 300; ++game) {
            ChooseWithKeyboard(f.ComboBox1, 0); // a fresh deal
            const std::vector<int> homes = Homes(f);
            QCOMPARE(homes[size_t(I::BlankIndex(f))], 8);
            QVERIFY2(SlideReachable().count(Encode(homes)), "a deal that sliding cannot win");
            QVERIFY2(Encode(homes) != 123456789, "a deal that is already won");
        }
    }

    void everyLargerDealKeepsTheParityRule()
    {
        for (int n : {4, 5, 9}) {
            for (int game = 0; game < 100; ++game) {
                TForm1& f = Game(n);
                ChooseWithKeyboard(f.ComboBox1, CutsIndex(n)); // a fresh deal
                const std::vector<int> homes = Homes(f);
                QCOMPARE(homes[size_t(I::BlankIndex(f))], n * n - 1);
                QVERIFY(ParityRuleSolvable(homes, n, I::BlankIndex(f)));
            }
        }
    }

    void solvabilityAgreesWithTheSearch()
    {
        // Random 3 x 3 positions with the blank anywhere: half can be won.
        QRandomGenerator random(7);
        std::vector<int> homes {0, 1, 2, 3, 4, 5, 6, 7, 8};
        int winnable = 0;
        for (int i = 0; i < 2000; ++i) {
            std::shuffle(homes.begin(), homes.end(), random);
            const int blank = int(std::find(homes.begin(), homes.end(), 8) - homes.begin());
            const bool expected = SlideReachable().count(Encode(homes)) > 0;
            QCOMPARE(SolvableBySlides(homes, 3, blank), expected);
            winnable += expected;
        }
        QVERIFY(winnable > 800 && winnable < 1200);
    }
};

PUZZLE_TEST_MAIN(TestBoard)
#include "tst_board.moc"
