// A long evening at the game: many new games and hundreds of moves in both
// modes, through the player's keys and mouse. Nothing may pile up: the window
// keeps exactly its controls and the current game's tiles, and in the
// sanitizer build LeakSanitizer reports what was lost when the program ends.
#include "tests/support/GameFixture.h"

#include <QMessageBox>
#include <QRandomGenerator>
#include <QTimer>
#include <QWindow>

#include <map>

using I = TForm1Inspector;

namespace {} // namespace

class TestLongGame : public GameFixture {
    Q_OBJECT
    int fixedComponents = 0;            // the layout's, without the tiles
    std::map<int, qsizetype> qtObjects; // by cuts, once every kind of game was seen

    // A fresh, unfinished deal of the chosen size, and nothing left of the last one.
    void CheckNewGame(int n, const QString& where)
    {
        TForm1& f = F();
        QVERIFY2(I::Cuts(f) == n, qPrintable(where));
        QVERIFY2(!I::Finished(f), qPrintable(where));
        QStringList labels = I::Labels(f);
        std::sort(labels.begin(), labels.end(),
                  [](auto& a, auto& b) { return a.toInt() < b.toInt(); });
        QStringList home;
        for (int i = 1; i <= n * n; ++i)
            home << QString::number(i);
        QVERIFY2(labels == home, qPrintable(where));
        QVERIFY2(f.ComponentCount() == fixedComponents + n * n,
                 qPrintable(where
                            + QStringLiteral(": %1 components for a %2 x %2 board")
                                  .arg(f.ComponentCount())
                                  .arg(n)));
        const qsizetype objects = f.Widget()->findChildren<QObject*>().size();
        if (qtObjects.count(n))
            QVERIFY2(
                objects == qtObjects[n],
                qPrintable(
                    where
                    + QStringLiteral(": %1 Qt objects, %2 before").arg(objects).arg(qtObjects[n])));
        QVERIFY2(ui.errors.empty(), qPrintable(where));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ShowGame());
        NewGame(3);
        fixedComponents = F().ComponentCount() - I::Cuts(F()) * I::Cuts(F());
        QVERIFY(fixedComponents > 0);
        // Once through every size and picture, so that whatever Qt makes on
        // first use is there before anything is counted.
        for (int n : CutsChoices) {
            NewGame(n);
            qtObjects[n] = F().Widget()->findChildren<QObject*>().size();
        }
        for (int level = PictureCount - 1; level >= 0; --level)
            ChooseWithKeyboard(F().ComboBox2, level);
        for (int n : CutsChoices) {
            NewGame(n);
            qtObjects[n] = F().Widget()->findChildren<QObject*>().size();
        }
    }
    void cleanupTestCase() { form.reset(); }

    void twoHundredNewGames()
    {
        for (int game = 0; game < 200; ++game) {
            const int n = CutsChoices[size_t(game) % CutsChoices.size()];
            if (game % 7 == 6) // now and then another picture, which deals anew too
                ChooseWithKeyboard(F().ComboBox2, game / 7 % PictureCount);
            NewGame(n);
            CheckNewGame(n, QStringLiteral("game %1").arg(game));
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(I::PictureFile(F()), folder->picture(F().ComboBox2->ItemIndex()));
        }
    }

    // Won by swaps of the player's own, the real box confirmed: nothing of
    // the game may outlive the window (LeakSanitizer, in the sanitizer
    // build, reports what does as the program ends).
    void aGameWonBySwaps()
    {
        TForm1& f = F();
        SetFreeMove(true);
        NewGame(0);
        SetModalUI(nullptr);
        int boxes = 0;
        auto* confirm = new QTimer(this);
        confirm->setInterval(10);
        connect(confirm, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ++boxes;
                QTest::keyClick(box, Qt::Key_Return);
            }
        });
        confirm->start();
        const int cells = I::Tiles(f).Count();
        for (int cell = 0; cell < cells && !I::Finished(f); ++cell) {
            const int from = int(I::Labels(f).indexOf(QString::number(cell + 1)));
            if (from != cell)
                Drag(CellCentre(f, from), CellCentre(f, cell));
        }
        delete confirm;
        SetModalUI(&ui);
        QVERIFY(I::Finished(f));
        QCOMPARE(boxes, 1);
        QCOMPARE(I::Labels(f).join(' '), QStringLiteral("1 2 3 4 5 6 7 8 9"));
    }

    void hundredsOfMoves_data()
    {
        QTest::addColumn<bool>("freeMove");
        QTest::addColumn<int>("n");
        QTest::addColumn<quint32>("seed");
        QTest::newRow("slide, 3 x 3") << false << 3 << 11u;
        QTest::newRow("slide, 9 x 9") << false << 9 << 12u;
        QTest::newRow("free move, 3 x 3") << true << 3 << 13u;
        QTest::newRow("free move, 5 x 5") << true << 5 << 14u;
    }
    void hundredsOfMoves()
    {
        QFETCH(bool, freeMove);
        QFETCH(int, n);
        QFETCH(quint32, seed);
        TForm1& f = F();
        SetFreeMove(freeMove);
        NewGame(n);
        QRandomGenerator random(seed);
        int games = 1;
        for (int move = 0; move < 300; ++move) {
            const QString where = QStringLiteral("move %1").arg(move);
            const int cells = I::Tiles(f).Count();
            if (!freeMove) {
                std::vector<int> next;
                for (int c : I::Neighbours(f))
                    if (c >= 0)
                        next.push_back(c);
                QVERIFY2(!next.empty(), qPrintable(where));
                const int cell = next[size_t(random.bounded(int(next.size())))];
                Click(CellCentre(f, cell));
                QVERIFY2(I::BlankIndex(f) == cell,
                         qPrintable(where + ": the blank did not follow the click"));
            } else {
                const int from = random.bounded(cells);
                const int to = (from + 1 + random.bounded(cells - 1)) % cells;
                const QStringList before = I::Labels(f);
                Drag(CellCentre(f, from), CellCentre(f, to));
                QStringList expected = before;
                expected.swapItemsAt(from, to);
                QVERIFY2(I::Labels(f) == expected,
                         qPrintable(where + ": the drop did not land where it was let go"));
            }
            if (I::Finished(f)) {
                NewGame(n);
                ++games;
            }
            QVERIFY2(f.ComponentCount() == fixedComponents + cells, qPrintable(where));
        }
        QVERIFY(ui.errors.empty());
        NewGame(n);
        CheckNewGame(n, QStringLiteral("after %1 games").arg(games));
    }
};

PUZZLE_TEST_MAIN(TestLongGame)
#include "tst_longgame.moc"
