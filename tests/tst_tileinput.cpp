// The player's mouse on the board, through real window events: slides,
// drags and drops, the end of a game, and a long random session.
#include "tests/support/GameFixture.h"

#include "rules/Geometry.h"

#include <QMouseEvent>
#include <QRandomGenerator>
#include <QWidget>
#include <QWindow>

using I = TForm1Inspector;

namespace {

// Pixel side of one square for the board's current number of cuts; the drag test halves it to find
// where a dragged tile's centre lies.
int Side(TForm1& f) { return rules::TileSide(I::Cuts(f)); }

// Ordered board with the blank tile moved to `blank`.
void BlankAt(TForm1& f, int blank)
{
    // Starts from the solved order, where the last cell holds the blank tile, then exchanges it
    // with the tile at `blank`: for blank 4 on 3 x 3, cells 8 and 4 trade tiles, so cell 4 holds
    // "9" and cell 8 holds "5".
    I::PutInOrder(f);
    const int last = I::Tiles(f).Count() - 1;
    I::SwapTiles(f, last, blank);
    // The blank index is set before the neighbours are found and the order text is shown, so both
    // are worked out for the new blank cell rather than the last one.
    I::SetBlankIndex(f, blank);
    I::FindNeighbours(f);
    I::ShowTileOrder(f);
}

} // namespace

// Each test begins from a new 3 x 3 game in slide mode with the recorded messages and errors
// emptied, and cleanup fails any test during which an error box was recorded.
class TestTileInput : public GameFixture {
    Q_OBJECT

private slots:
    // The game window is shown once for the whole case; every test drives it through real window
    // events, and the form is released after the last test.
    void initTestCase() { QVERIFY(ShowGame()); }
    void cleanupTestCase() { form.reset(); }
    void init()
    {
        SetFreeMove(false);
        NewGame(3);
        // Emptied here so that counts such as "one completion message" refer to the current test
        // alone.
        ui.messages.clear();
        ui.errors.clear();
    }
    void cleanup() { QVERIFY(ui.errors.empty()); }

    void slideClicks_data()
    {
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<bool>("slides");
        // Each row names a blank cell, the cells whose click slides a tile into it and cells whose
        // click must change nothing; the last two rows check that cells next to each other by
        // index but on different rows are not neighbours.
        const struct {
            int blank;
            QList<int> slide, stay;
        } rows[] = {
            {0, {1, 3}, {0, 2, 4, 8}},          // corner
            {1, {0, 2, 4}, {1, 3, 5, 7}},       // edge
            {4, {1, 3, 5, 7}, {0, 2, 4, 6, 8}}, // inside
            {3, {0, 4, 6}, {2, 3}},             // row start: cell 2 ends the row above
            {5, {2, 4, 8}, {6, 5}},             // row end: cell 6 starts the row below
        };
        // Every listed cell becomes its own case, so the corner row yields two sliding and four
        // staying cases.
        for (const auto& r : rows) {
            for (int c : r.slide)
                QTest::addRow("blank %d, click %d", r.blank, c) << r.blank << c << true;
            for (int c : r.stay)
                QTest::addRow("blank %d, click %d", r.blank, c) << r.blank << c << false;
        }
    }
    void slideClicks()
    {
        QFETCH(int, blank);
        QFETCH(int, clicked);
        QFETCH(bool, slides);
        BlankAt(F(), blank);
        // The expected state is the current one with the clicked cell and the blank cell exchanged
        // in labels, tile objects and visibility, and with the blank index moved to the clicked
        // cell.
        GameSnapshot expected = GameSnapshot::Of(F());
        if (slides) {
            std::swap(expected.labels[blank], expected.labels[clicked]);
            std::swap(expected.tiles[size_t(blank)], expected.tiles[size_t(clicked)]);
            expected.visible.swap(expected.visible[size_t(blank)],
                                  expected.visible[size_t(clicked)]);
            expected.blank = clicked;
        }
        // Labels are compared as text, which matches number order for the single digits of a 3 x 3
        // board. Only blank 5, click 8 restores 1 to 9: cell 5 holds "9" and cell 8 holds "6"
        // before the slide.
        const bool won = slides && std::is_sorted(expected.labels.begin(), expected.labels.end());
        // A finished game shows every tile, the blank's included.
        if (won)
            expected.visible.assign(expected.visible.size(), true);
        Click(CellCentre(F(), clicked));
        const GameSnapshot after = GameSnapshot::Of(F());
        QCOMPARE(after.labels, expected.labels);
        QCOMPARE(after.tiles, expected.tiles);
        QCOMPARE(after.visible, expected.visible);
        QCOMPARE(after.places, expected.places);
        QCOMPARE(after.blank, expected.blank);
        // A slide must rewrite the order text, and that text, split on whitespace, lists the
        // labels in cell order.
        if (slides) {
            QVERIFY(after.order != expected.order);
            QCOMPARE(after.order.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts),
                     after.labels);
        }
        QCOMPARE(I::Finished(F()), won);
    }

    void slideIgnoresOtherWaysOfClicking()
    {
        // With the blank at 4, cell 5 is a neighbour, so any of the gestures below would slide it
        // if it were taken as a left click.
        BlankAt(F(), 4);
        const GameSnapshot before = GameSnapshot::Of(F());
        Click(CellCentre(F(), 5), Qt::RightButton);
        Click(CellCentre(F(), 5), Qt::MiddleButton);
        // Pressed on one neighbour, let go over another.
        QTest::mousePress(window, Qt::LeftButton, {}, CellCentre(F(), 5));
        QTest::mouseMove(window, CellCentre(F(), 7));
        QTest::mouseRelease(window, Qt::LeftButton, {}, CellCentre(F(), 7));
        QCOMPARE(GameSnapshot::Of(F()), before);

        // The double click's second press falls on cell 5, where the blank now sits, so only the
        // first press slides; on the ordered board cell 5 held "6".
        QTest::mouseDClick(window, Qt::LeftButton, {}, CellCentre(F(), 5));
        QCOMPARE(I::BlankIndex(F()), 5); // once: the tile went to cell 4, the blank to 5
        QCOMPARE(I::Tiles(F()).Get(4), QStringLiteral("6"));
    }

    void dragExchangesTheTwoTilesAtOnce()
    {
        SetFreeMove(true);
        TForm1& f = F();
        const GameSnapshot before = GameSnapshot::Of(f);
        TControl* dragged = I::Tile(f, 0);
        // The press is deliberately off the tile's centre: after the first move the tile is placed
        // by its centre, not by the point where it was grabbed.
        QTest::mousePress(window, Qt::LeftButton, {}, CellCentre(f, 0) + QPoint(-40, 30));
        // In free-move mode the press itself starts the drag.
        QVERIFY(I::Dragging(f));
        const QPoint mid(300, 400);
        QTest::mouseMove(window, mid);
        // The pointer holds the dragged tile by its centre, above the others.
        QCOMPARE(QPoint(dragged->Left() + Side(f) / 2, dragged->Top() + Side(f) / 2), mid);
        // The release point is off cell 5's centre but still inside that cell, so the drop goes to
        // the cell under the pointer.
        QTest::mouseMove(window, CellCentre(f, 5) + QPoint(20, -20));
        QTest::mouseRelease(window, Qt::LeftButton, {}, CellCentre(f, 5) + QPoint(20, -20));
        QVERIFY(!I::Dragging(f) && !I::DropPending(f));
        const GameSnapshot after = GameSnapshot::Of(f);
        QCOMPARE(after.labels[0], before.labels[5]);
        QCOMPARE(after.labels[5], before.labels[0]);
        // The same tile object that was pressed in cell 0 now sits in cell 5.
        QCOMPARE(after.tiles[5], static_cast<const TObject*>(dragged));
        QCOMPARE(after.places, before.places); // everything at rest at its cell
        QCOMPARE(after.blank, before.blank);   // free moves leave the blank's cell alone
        QVERIFY(after.order != before.order);
    }

    void dropOnItsOwnCellRebuildsTheOrderText()
    {
        SetFreeMove(true);
        TForm1& f = F();
        const GameSnapshot before = GameSnapshot::Of(f);
        // The snapshot taken beforehand holds the real order text, so comparing equal afterwards
        // shows that a drop which moves nothing still writes that text again.
        f.Label3->SetCaption(QStringLiteral("stale"));
        Drag(CellCentre(f, 2), CellCentre(f, 2) + QPoint(30, 30));
        QCOMPARE(GameSnapshot::Of(f), before);
    }

    void dropOverAnythingButATileChangesNothing_data()
    {
        // Points are in window coordinates; the last three lie outside the window.
        QTest::addColumn<QPoint>("at");
        QTest::newRow("background") << QPoint(700, 560);
        QTest::newRow("strip under the board") << QPoint(100, 565);
        QTest::newRow("Label1") << QPoint(20, 22);
        QTest::newRow("Label2") << QPoint(410, 22);
        QTest::newRow("Label3") << QPoint(600, 180);
        QTest::newRow("preview") << QPoint(600, 380);
        QTest::newRow("CheckBox1") << QPoint(560, 14);
        QTest::newRow("CheckBox3") << QPoint(670, 14);
        QTest::newRow("CheckBox4") << QPoint(670, 40);
        QTest::newRow("ComboBox1") << QPoint(120, 24);
        QTest::newRow("ComboBox2") << QPoint(300, 24);
        QTest::newRow("right of the window") << QPoint(900, 300);
        QTest::newRow("left of the window") << QPoint(-30, 300);
        QTest::newRow("below the window") << QPoint(200, 700);
    }
    void dropOverAnythingButATileChangesNothing()
    {
        QFETCH(QPoint, at);
        SetFreeMove(true);
        TForm1& f = F();
        const GameSnapshot before = GameSnapshot::Of(f);
        const bool box3 = f.CheckBox3->Checked(), box4 = f.CheckBox4->Checked();
        // Only points past the right or bottom edge are checked here; for those, Qt Test warns
        // once for the move and once for the release.
        if (at.x() >= f.Width() || at.y() >= f.Height()) {
            for (int i = 0; i < 2; ++i) // Qt Test warns of the move and the release there
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside target window"));
        }
        // Drags from the centre cell, which holds a visible tile in free-move mode.
        Drag(CellCentre(f, 4), at);
        QVERIFY(!I::DropPending(f));
        // Crossing a tile afterwards decides nothing either.
        QTest::mouseMove(window, CellCentre(f, 3));
        QTest::mouseMove(window, CellCentre(f, 1));
        QCOMPARE(GameSnapshot::Of(f), before);
        QCOMPARE(f.CheckBox3->Checked(), box3); // the release was the tile's
        QCOMPARE(f.CheckBox4->Checked(), box4);
    }

    void aPressTheWindowSystemEndsEndsTheDrag_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("window hidden") << "hide";
        QTest::newRow("window minimised") << "minimise";
        QTest::newRow("another window active") << "deactivate";
        QTest::newRow("release never seen") << "lost release";
    }
    void aPressTheWindowSystemEndsEndsTheDrag()
    {
        QFETCH(QString, how);
        SetFreeMove(true);
        TForm1& f = F();
        QWidget* w = f.Widget();
        // The offscreen platform forgets the active window across a hide, and
        // activateWindow() does not bring it back there; the call Qt 6.5
        // deprecates does.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        QApplication::setActiveWindow(w);
        QT_WARNING_POP
        QCOMPARE(QApplication::activeWindow(), w);
        // The active window is checked first so that each way of ending the press has something to
        // take away.
        const GameSnapshot before = GameSnapshot::Of(f);
        // A press on cell 0 followed by a move away puts a drag under way before the window system
        // ends it.
        QTest::mousePress(window, Qt::LeftButton, {}, CellCentre(f, 0));
        QTest::mouseMove(window, QPoint(300, 400));
        QVERIFY(I::Dragging(f));
        // A second top-level widget, shown only in the deactivate case to take activation away
        // from the game, and hidden again afterwards.
        QWidget other;
        if (how == "hide") {
            w->hide();
        } else if (how == "minimise") {
            w->showMinimized();
        } else if (how == "deactivate") {
            other.show();
            other.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&other));
        } else {
            // The pointer comes back with the button up: let go elsewhere.
            QMouseEvent move(QEvent::MouseMove, QPointF(CellCentre(f, 4)),
                             window->mapToGlobal(QPointF(CellCentre(f, 4))), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            // Sent straight to the window with no button held, the way the window system reports a
            // pointer whose button went up elsewhere.
            QApplication::sendEvent(window, &move);
        }
        // The tile is home at once, with nothing pending.
        QVERIFY(!I::Dragging(f));
        QVERIFY(!I::DropPending(f));
        QCOMPARE(GameSnapshot::Of(f), before);

        // The game window is restored and exposed so that the late release and the moves after it
        // reach it.
        other.hide();
        w->showNormal();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The release, if it comes at last, and the moves after it are no drop.
        QTest::mouseRelease(window, Qt::LeftButton, {}, CellCentre(f, 4));
        QTest::mouseMove(window, CellCentre(f, 3));
        QTest::mouseMove(window, CellCentre(f, 1));
        QVERIFY(!I::Dragging(f) && !I::DropPending(f));
        QCOMPARE(GameSnapshot::Of(f).labels, before.labels);
        QCOMPARE(GameSnapshot::Of(f).places, before.places);
        // And the next drag works as ever.
        Drag(CellCentre(f, 0), CellCentre(f, 1));
        // Dragging cell 0 onto cell 1 exchanges the two tiles, so cell 1 now holds cell 0's former
        // label.
        QCOMPARE(I::Tiles(f).Get(1), before.labels[0]);
    }

    void aModeSwitchDuringAPressEndsIt_data()
    {
        QTest::addColumn<bool>("freeMoveFirst");
        QTest::newRow("slide mode, then free move") << false;
        QTest::newRow("free move, then slide mode") << true;
    }
    void aModeSwitchDuringAPressEndsIt()
    {
        QFETCH(bool, freeMoveFirst);
        TForm1& f = F();
        // A click on the box leaves the keyboard focus on it.
        SetFreeMove(!freeMoveFirst);
        SetFreeMove(freeMoveFirst);
        QVERIFY(f.CheckBox3->Widget()->hasFocus());
        BlankAt(f, 4);
        const GameSnapshot before = GameSnapshot::Of(f);
        const QPoint tile = CellCentre(f, 1); // next to the blank
        QTest::mousePress(window, Qt::LeftButton, {}, tile);
        QTest::mouseMove(window, QPoint(300, 400));
        // Space toggles the focused check box while the left button is still down, so the mode
        // changes in the middle of a press.
        QTest::keyClick(window, Qt::Key_Space);
        QCOMPARE(f.CheckBox3->Checked(), !freeMoveFirst);
        QVERIFY(!I::Dragging(f) && !I::DropPending(f));
        // Let go over the tile's own cell and cross another tile: no slide,
        // no drop, no exchange.
        QTest::mouseMove(window, tile);
        QTest::mouseRelease(window, Qt::LeftButton, {}, tile);
        QTest::mouseMove(window, CellCentre(f, 2));
        const GameSnapshot after = GameSnapshot::Of(f);
        QCOMPARE(after.labels, before.labels);
        QCOMPARE(after.places, before.places);
        QCOMPARE(after.blank, before.blank);
        QVERIFY(!I::Dragging(f) && !I::DropPending(f));
        // When free move came first, the space switched to slide mode, where the tile in the
        // blank's cell 4 hides; the other way round, the tile shows.
        QCOMPARE(after.visible[4], !freeMoveFirst); // the blank's tile follows the mode
    }

    void theBlankTileTakesPartInFreeMoves()
    {
        TForm1& f = F();
        const int blank = I::BlankIndex(f);
        // Any cell other than the blank's will do; cell 1 is used when the blank is at 0.
        const int other = blank == 0 ? 1 : 0;
        TControl* blankTile = I::Tile(f, blank);
        TControl* otherTile = I::Tile(f, other);
        // In slide mode the blank's tile is hidden; turning free move on shows it, so it can be
        // dragged like any other tile.
        QVERIFY(!blankTile->Visible());
        SetFreeMove(true);
        QVERIFY(blankTile->Visible());

        Drag(CellCentre(f, other), CellCentre(f, blank)); // onto the blank tile
        QCOMPARE(I::Tile(f, blank), otherTile);
        Drag(CellCentre(f, other), CellCentre(f, blank)); // the blank tile dragged back
        QCOMPARE(I::Tile(f, blank), blankTile);

        Drag(CellCentre(f, blank), CellCentre(f, other)); // the blank tile sent away
        QCOMPARE(I::Tile(f, other), blankTile);
        // Back in slide mode, the blank is still a cell, not a tile: whatever tile sits in the
        // blank's cell hides, and the blank tile, now elsewhere, stays shown.
        SetFreeMove(false);
        QVERIFY(!otherTile->Visible()); // the tile in the blank's cell hides
        QVERIFY(blankTile->Visible());
        QCOMPARE(I::BlankIndex(f), blank);

        // Slides go on from the blank's cell with the tile hidden there.
        const auto neighbours = I::Neighbours(f);
        // Neighbour entries below zero mark a missing neighbour, so the first entry of zero or
        // more is taken.
        const int next =
            *std::find_if(neighbours.begin(), neighbours.end(), [](int c) { return c >= 0; });
        // Clicking it slides the hidden tile out of the blank's cell, so the hidden tile and the
        // blank move together to `next`.
        Click(CellCentre(f, next));
        QCOMPARE(I::BlankIndex(f), next);
        QCOMPARE(I::Tile(f, next), otherTile);
        QVERIFY(!otherTile->Visible());
    }

    void aSlideThatCompletesThePicture()
    {
        TForm1& f = F();
        // The ordered board with the blank at 7 puts "9" in cell 7 and "8" in cell 8, so clicking
        // cell 8 restores the order.
        BlankAt(f, 7);
        // The test clock moves 61 000 ms forward, and one timer tick shows this as one minute and
        // one second.
        clock.monotonic += 61'000;
        f.Timer1->Trigger();
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:01:01"));
        TControl* blankTile = I::Tile(f, 7);
        Click(CellCentre(f, 8));
        // Exactly one message box is recorded: the completion message.
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].text, QString::fromUtf8("恭喜您! 完成了!"));
        QVERIFY(I::Finished(f));
        QVERIFY(!f.Timer1->Enabled());
        // The finished picture includes the blank's tile.
        QVERIFY(blankTile->Visible());
        // The order text lists the labels row by row, one line per board row.
        QCOMPARE(f.Label3->Caption(), QStringLiteral(" 1  2  3\n 4  5  6\n 7  8  9\n"));
        clock.monotonic += 5'000;
        f.Timer1->Trigger(); // stopped: no tick follows, the clock keeps its last text
        QCOMPARE(f.Label2->Caption(), QStringLiteral("00:01:01"));
        AfterTheEndNothingMoves();
    }

    void aDropThatCompletesThePicture()
    {
        TForm1& f = F();
        I::PutInOrder(f);
        // Exchanging tiles 0 and 4 of the ordered board leaves only that pair out of place, so
        // dragging cell 4 onto cell 0 completes the picture without any slide.
        I::SwapTiles(f, 0, 4);
        SetFreeMove(true);
        Drag(CellCentre(f, 4), CellCentre(f, 0));
        QCOMPARE(ui.messages.size(), size_t(1));
        QVERIFY(I::Finished(f));
        QVERIFY(!f.Timer1->Enabled());
        AfterTheEndNothingMoves();
    }

    void aLongRandomSession_data()
    {
        // Fixed seeds make every session repeat exactly; one row uses a 4 x 4 board, where labels
        // run up to 16.
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("n");
        QTest::newRow("seed 1, 3 x 3") << 1u << 3;
        QTest::newRow("seed 2, 4 x 4") << 2u << 4;
        QTest::newRow("seed 3, 3 x 3") << 3u << 3;
    }
    void aLongRandomSession()
    {
        QFETCH(quint32, seed);
        QFETCH(int, n);
        TForm1& f = F();
        NewGame(n);
        QRandomGenerator random(seed);
        // Buttons pressed and not yet released; empty means no button is down.
        Qt::MouseButtons held;
        // Left appears twice, so half of all presses are left presses.
        const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::RightButton,
                                           Qt::MiddleButton};
        // Three times in four the point is inside the board square; otherwise it can be anywhere
        // with x below 776 and y from 56 to 590.
        auto somewhere = [&] {
            // Mostly over the board, sometimes anywhere below the lists, whose
            // pop-ups would only swallow the session's clicks.
            return random.bounded(4) ? QPoint(random.bounded(rules::SquareSize),
                                              rules::BoardTop + random.bounded(rules::SquareSize))
                                     : QPoint(random.bounded(776), random.bounded(56, 591));
        };
        // Actions 0 to 2 move the pointer, and 3 or 4 press a button when nothing is down. While a
        // button is down, the press branch is skipped, so 3 to 6 all release it; with nothing
        // down, 5 and 6 do nothing. Actions 7 (click a random cell), 8 (double-click) and 9
        // (toggle the mode, one time in four) run only with nothing held.
        for (int step = 0; step < 3000; ++step) {
            const int action = random.bounded(10);
            const QPoint at = somewhere();
            if (action < 3) {
                QTest::mouseMove(window, at);
            } else if (action < 5 && !held) {
                const Qt::MouseButton b = buttons[random.bounded(4)];
                QTest::mousePress(window, b, {}, at);
                held = b;
            } else if (action < 7 && held) {
                // The release names the same button that was pressed.
                QTest::mouseRelease(window, Qt::MouseButton(int(held)), {}, at);
                held = {};
            } else if (action == 7 && !held) {
                Click(CellCentre(f, random.bounded(I::Tiles(f).Count())));
            } else if (action == 8 && !held) {
                QTest::mouseDClick(window, Qt::LeftButton, {}, at);
            } else if (action == 9 && !held && random.bounded(4) == 0) {
                SetFreeMove(!f.CheckBox3->Checked());
            }
            // A finished game is replaced only between presses, so a release never lands on a new
            // board in the middle of a gesture.
            if (I::Finished(f) && !held)
                NewGame(n);
            // The board is checked at rest except while the left button is down, when a drag may
            // have a tile in flight.
            if (!(held & Qt::LeftButton))
                CheckAtRest(step);
            // Stops at the first failure instead of repeating it for the remaining steps.
            if (QTest::currentTestFailed())
                return;
        }
        // A button still down at the end is released at a point off the board.
        if (held)
            QTest::mouseRelease(window, Qt::MouseButton(int(held)), {}, QPoint(600, 560));
        QVERIFY(ui.errors.empty());
    }

private:
    // In both modes, clicks on several cells and one drag between cells must leave the labels and
    // places as they were when the game finished.
    void AfterTheEndNothingMoves()
    {
        TForm1& f = F();
        const GameSnapshot finished = GameSnapshot::Of(f);
        for (bool freeMove : {false, true}) {
            SetFreeMove(freeMove);
            for (int cell : {0, 1, 3, 4, 8})
                Click(CellCentre(f, cell));
            Drag(CellCentre(f, 0), CellCentre(f, 4));
            QCOMPARE(GameSnapshot::Of(f).labels, finished.labels);
            QCOMPARE(GameSnapshot::Of(f).places, finished.places);
        }
        QCOMPARE(ui.messages.size(), size_t(1)); // shown once
        // The check box still hides and shows the tile in the blank's cell.
        TControl* last = I::Tile(f, I::BlankIndex(f));
        SetFreeMove(false);
        QVERIFY(!last->Visible());
        SetFreeMove(true);
        QVERIFY(last->Visible());
    }

    void CheckAtRest(int step)
    {
        TForm1& f = F();
        const QString where = QStringLiteral("after step %1").arg(step);
        const GameSnapshot s = GameSnapshot::Of(f);
        // Every cell is checked against the rules at rest: the set of labels, the place of each
        // tile and which tile is visible.
        const int n = s.cuts, side = rules::TileSide(n);
        QStringList sorted = s.labels;
        std::sort(sorted.begin(), sorted.end(),
                  [](auto& a, auto& b) { return a.toInt() < b.toInt(); });
        // Labels are sorted by number, not by text, so on a 4 x 4 board "10" comes after "9"; once
        // sorted they must read 1 to n x n with no gap or repeat.
        for (int i = 0; i < n * n; ++i)
            QVERIFY2(sorted[i] == QString::number(i + 1), qPrintable(where));
        for (int c = 0; c < n * n; ++c) {
            // Cell c lies at column c % n and row c / n; on 4 x 4, cell 6 sits at x = two sides
            // and y = BoardTop plus one side.
            QVERIFY2(s.places[size_t(c)]
                         == QRect(c % n * side, rules::BoardTop + c / n * side, side, side),
                     qPrintable(where));
            // Only the blank's cell is hidden, and only in slide mode before the game is finished.
            const bool hidden = c == s.blank && !f.CheckBox3->Checked() && !I::Finished(f);
            QVERIFY2(s.visible[size_t(c)] == !hidden, qPrintable(where));
        }
        QVERIFY2(!I::DropPending(f), qPrintable(where));
        QVERIFY2(ui.errors.empty(), qPrintable(where));
    }
};

PUZZLE_TEST_MAIN(TestTileInput)
#include "tst_tileinput.moc"
