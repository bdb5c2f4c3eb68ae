// The board's methods of the window: the neighbours, exchanges, the order
// text and the end of a game, as the player sees them on the tiles.
#include "tests/support/GameFixture.h"

using I = TForm1Inspector;

namespace {} // namespace

class TestBoard : public GameFixture {
    Q_OBJECT

    TForm1& Game(int n)
    {
        if (I::Cuts(*form) != n)
            NewGame(n);
        return *form;
    }

private slots:
    void initTestCase()
    {
        MakeGame();
        QVERIFY(folder->ok());
    }
    void cleanupTestCase() { form.reset(); }

    void neighboursFollowTheBlank_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QList<int>>("expected"); // left, right, up, down
        QTest::newRow("3: row start") << 3 << 3 << QList<int> {-1, 4, 0, 6};
        QTest::newRow("4: inside") << 4 << 9 << QList<int> {8, 10, 5, 13};
        QTest::newRow("9: last") << 9 << 80 << QList<int> {79, -1, 71, -1};
    }
    void neighboursFollowTheBlank()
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

    void orderTextShowsTheLabelsWhereTheyStand()
    {
        TForm1& f3 = Game(3);
        I::PutInOrder(f3);
        I::ShowTileOrder(f3);
        QCOMPARE(f3.Label3->Caption(), QStringLiteral(" 1  2  3\n 4  5  6\n 7  8  9\n"));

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

    void everyDealOnScreenIsAGame()
    {
        // The rules' deals are checked on their own; here, what the window
        // makes of them: the hidden tile in the blank, and no won board.
        for (int n : {3, 4, 9}) {
            for (int game = 0; game < 30; ++game) {
                TForm1& f = Game(n);
                ChooseWithKeyboard(f.ComboBox1, CutsItem(n)); // a fresh deal
                const QStringList labels = I::Labels(f);
                QCOMPARE(labels[I::BlankIndex(f)], QString::number(n * n));
                QVERIFY(!I::Tile(f, I::BlankIndex(f))->Visible());
                QStringList won;
                for (int c = 1; c <= n * n; ++c)
                    won << QString::number(c);
                QVERIFY(labels != won);
            }
        }
    }
};

PUZZLE_TEST_MAIN(TestBoard)
#include "tst_board.moc"
