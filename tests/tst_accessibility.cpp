// The window as assistive technology reads it, through Qt's accessibility
// interfaces: what each control is and says, the tiles as buttons whose press
// plays the game, and what is announced as the board changes.
#include "tests/support/GameFixture.h"
#include "toolkit/Accessibility.h"
#include "toolkit/PictureDialog.h"

#include <private/qguiapplication_p.h>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QTimer>
#include <QWidget>

#include <memory>

using I = TForm1Inspector;

namespace {

// Qt's accessible interface for the control's widget, through which the tests read role, text,
// state and actions.
QAccessibleInterface* Of(TControl* control)
{
    return QAccessible::queryAccessibleInterface(control->Widget());
}

void Press(TControl* control)
{
    // If the control has no action interface, QVERIFY fails the test and returns from Press.
    QAccessibleActionInterface* action = Of(control)->actionInterface();
    QVERIFY(action);
    // The press only queues a click, as pressClicksOnlyAButtonThatCanBeClicked checks, so the
    // events processed next carry it out.
    action->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents(); // a press is a click from the event loop
}

// Ordered board with the blank tile moved to `blank`.
void BlankAt(TForm1& f, int blank)
{
    // In order first, so the last cell holds the blank tile; the swap then moves it. E.g. blank 7
    // on 3 x 3 leaves labels 9 and 8 in cells 7 and 8, so a press on cell 8 restores the order and
    // wins.
    I::PutInOrder(f);
    const int last = I::Tiles(f).Count() - 1;
    I::SwapTiles(f, last, blank);
    I::SetBlankIndex(f, blank);
    // SetBlankIndex only writes the field, so the neighbours and the shown order are refreshed by
    // hand.
    I::FindNeighbours(f);
    I::ShowTileOrder(f);
}

// The grid as read: one row a line, the blank's number read as 空格 while
// tiles slide into it.
QString GridRead(const QStringList& labels, int cuts, int blank)
{
    // E.g. the labels of BlankAt(f, 4) on 3 x 3 read "1 2 3", "4 空格 6", "7 8 5", each row ending
    // in a newline, the last one included; a blank of -1 matches no cell, so every label is read.
    QString text;
    for (int c = 0; c < labels.size(); ++c) {
        text += c == blank ? QStringLiteral("空格") : labels[c];
        text += (c + 1) % cuts == 0 ? QLatin1Char('\n') : QLatin1Char(' ');
    }
    return text;
}

// What a screen reader would hear of: name and text changes and every event
// per object, and the texts told without the focus moving: with Qt 6.8 as
// announcements, before it as a notification object shown with its text.
struct Announcements {
    // Static, so the plain function pointer installUpdateHandler takes can reach them; Clear
    // empties all of them.
    static inline QHash<QObject*, int> changes;
    static inline QHash<QObject*, int> events;
    static inline int alerts = 0;
    static inline QStringList announced;
    static inline QStringList notified;
    static void Count(QAccessibleEvent* e)
    {
        // Every event counts for its object whatever its type, which aMoveTellsOnlyOfWhatChanged
        // uses to find objects that should have stayed quiet.
        ++events[e->object()];
        if (e->type() == QAccessible::Alert)
            ++alerts;
        // These types count as a change of text; the grid and clock tests expect exact numbers of
        // them.
        if (e->type() == QAccessible::NameChanged || e->type() == QAccessible::TextUpdated
            || e->type() == QAccessible::TextInserted || e->type() == QAccessible::TextRemoved
            || e->type() == QAccessible::ValueChanged)
            ++changes[e->object()];
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // Announcement events exist only from Qt 6.8 on.
        if (e->type() == QAccessible::Announcement)
            announced << static_cast<QAccessibleAnnouncementEvent*>(e)->message();
#endif
        // Before announcements, the text is carried by a notification object that is shown; its
        // name is the text.
        if (e->type() == QAccessible::ObjectShow) {
            QAccessibleInterface* a = e->accessibleInterface();
            if (a && a->role() == QAccessible::Notification)
                notified << a->text(QAccessible::Name);
        }
    }
    static void Clear()
    {
        changes.clear();
        events.clear();
        alerts = 0;
        announced.clear();
        notified.clear();
    }
    // The texts told on the channel this Qt has; the other stays silent.
    static QStringList Heard()
    {
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        // The lambda gives QCOMPARE a void function to return from on failure, since Heard returns
        // a list.
        [] { QCOMPARE(notified, QStringList()); }();
        return announced;
#else
        return notified;
#endif
    }
};

// Listens from construction to destruction.
struct Listening {
    Listening()
    {
        Announcements::Clear();
        // Clearing first makes every count start at this construction.
        QAccessible::installUpdateHandler(Announcements::Count);
    }
    ~Listening() { QAccessible::installUpdateHandler(nullptr); }
};

// What the desktop says of a screen reader, for the toolkit's question.
bool screenReaderRuns = true;

// Qt's accessibility on or off, and a screen reader with it or not: on a
// desktop where the accessibility bus runs, Qt's is on for everyone.
void SetAssistiveTechnology(bool on, bool screenReader = true)
{
    // The same private switch initTestCase uses, which turns Qt's accessibility events on or off.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(on);
    screenReaderRuns = screenReader;
    // The query reads the flag on each call, so a later call changes the answer without installing
    // a new query.
    SetScreenReaderQuery([] { return screenReaderRuns; });
}

} // namespace

class TestAccessibility : public GameFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt sends accessibility events only while the platform says that
        // assistive technology listens, which the offscreen one never does.
        QPlatformAccessibility* platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY(platform);
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
        // One window serves the whole program; init resets mode, board and records before each
        // test instead of building a new one.
        QVERIFY(ShowGame());
    }
    void cleanupTestCase()
    {
        QAccessible::installUpdateHandler(nullptr);
        // A check that fails between installing and removing the counter returns early and leaves
        // it installed, so it is removed here before the window goes.
        form.reset();
    }
    void init()
    {
        // Each test starts on a 3 x 3 game in slide mode with accessibility and a screen reader
        // on; the records are cleared after NewGame, so its messages and announcements don't
        // count.
        SetAssistiveTechnology(true);
        SetFreeMove(false);
        NewGame(3);
        ui.messages.clear();
        ui.errors.clear();
        Announcements::Clear();
    }
    // An error box a test didn't clear fails it; tests that expect one clear the list themselves.
    void cleanup() { QVERIFY(ui.errors.empty()); }

    void controlsSayWhatTheyAre_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("description");
        const auto role = [](QAccessible::Role r) { return int(r); };
        QTest::newRow("window") << "Form1" << role(QAccessible::Window)
                                << QStringLiteral("拼圖樂 by its authors") << QString();
        QTest::newRow("cuts list")
            << "ComboBox1" << role(QAccessible::ComboBox) << "3 - Easy" << QStringLiteral("切割數");
        QTest::newRow("picture list")
            << "ComboBox2" << role(QAccessible::ComboBox) << QStringLiteral("Level1 -- 牽牛花")
            << QStringLiteral("圖片");
        QTest::newRow("hint") << "CheckBox1" << role(QAccessible::CheckBox)
                              << QStringLiteral("提示") << QString();
        QTest::newRow("preview box") << "CheckBox2" << role(QAccessible::CheckBox)
                                     << QStringLiteral("預覽全圖") << QString();
        QTest::newRow("free move") << "CheckBox3" << role(QAccessible::CheckBox)
                                   << QStringLiteral("自由移動") << QString();
        QTest::newRow("auto-scale") << "CheckBox4" << role(QAccessible::CheckBox)
                                    << QStringLiteral("自動縮放原圖") << QString();
        QTest::newRow("preview") << "Image2" << role(QAccessible::Graphic)
                                 << QStringLiteral("全圖預覽") << QString();
    }
    void controlsSayWhatTheyAre()
    {
        QFETCH(QString, control);
        QFETCH(int, role);
        QFETCH(QString, name);
        QFETCH(QString, description);
        // Form1 names the form itself; the other rows are looked up among its components by name.
        auto* c = control == QLatin1String("Form1")
            ? form.get()
            : static_cast<TControl*>(F().FindComponent(control));
        QVERIFY(c);
        QAccessibleInterface* a = Of(c);
        QVERIFY(a && a->isValid());
        QCOMPARE(int(a->role()), role);
        QCOMPARE(a->text(QAccessible::Name), name);
        QCOMPARE(a->text(QAccessible::Description), description);
        QVERIFY(!a->state().invisible);
        QVERIFY(!a->state().disabled);
    }

    void fileDialogNamesItsPreview()
    {
        // Built without being shown; the preview pane is found by its object name.
        const auto box = CreatePictureDialog(*F().OpenPictureDialog1, nullptr);
        auto* pane = box->findChild<QLabel*>(QStringLiteral("picturePreview"));
        QVERIFY(pane);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(pane);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("圖片預覽"));
        QVERIFY(a->parent() && a->parent()->isValid());
    }

    void checkBoxesToggledByAssistiveTechnologyDoWhatAClickDoes()
    {
        QAccessibleActionInterface* toggle = Of(F().CheckBox3)->actionInterface();
        // The toggle must do what a click does: show the blank tile in free-move mode, and with
        // the hint box hide the order grid Label3.
        QVERIFY(toggle->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        TControl* blank = I::Tile(F(), I::BlankIndex(F()));
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(F().CheckBox3->Checked());
        QVERIFY(blank->Visible()); // free-move mode shows the blank tile
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!F().CheckBox3->Checked());
        QVERIFY(!blank->Visible());
        Of(F().CheckBox1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!F().Label3->Visible());
        Of(F().CheckBox1)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(F().Label3->Visible());
    }

    void checkBoxesShowTheirCaptionsAsTheLayoutHasThem()
    {
        // Only what is read out loses the padding.
        QCOMPARE(F().CheckBox1->Caption(), QStringLiteral("提示      "));
        QCOMPARE(F().CheckBox4->Caption(), QStringLiteral("自動縮放原圖         "));
    }

    void hiddenPicturesAreNotShowing()
    {
        // Image1, the square the tiles come from, and the blank tile in slide mode are both
        // hidden.
        QVERIFY(Of(F().Image1)->state().invisible);
        QVERIFY(Of(I::Tile(F(), I::BlankIndex(F())))->state().invisible);
        // The preview box is clicked twice, so the state is back as it was for later tests.
        ClickBox(F().CheckBox2);
        QVERIFY(Of(F().Image2)->state().invisible);
        ClickBox(F().CheckBox2);
        QVERIFY(!Of(F().Image2)->state().invisible);
    }

    void orderGridReadsOneRowALine_data()
    {
        QTest::addColumn<int>("cuts");
        QTest::newRow("3 x 3") << 3;
        QTest::newRow("9 x 9") << 9;
    }
    void orderGridReadsOneRowALine()
    {
        QFETCH(int, cuts);
        NewGame(cuts);
        QAccessibleInterface* grid = Of(F().Label3);
        QCOMPARE(grid->role(), QAccessible::StaticText);
        QCOMPARE(grid->text(QAccessible::Description), QStringLiteral("圖塊順序"));
        // Empty parts are skipped, so the newline after the last row adds nothing.
        const QStringList rows =
            grid->text(QAccessible::Name).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), cuts);
        QStringList labels = I::Labels(F());
        // The grid shows the blank's number; it is read as 空格.
        QCOMPARE(grid->text(QAccessible::Name), GridRead(labels, cuts, I::BlankIndex(F())));
        // Only what is read replaces the blank's number; the caption keeps it, as the check below
        // shows.
        labels[I::BlankIndex(F())] = QStringLiteral("空格");
        for (int r = 0; r < cuts; ++r)
            QCOMPARE(rows[r].split(QLatin1Char(' '), Qt::SkipEmptyParts),
                     labels.mid(r * cuts, cuts));
        QVERIFY(!F().Label3->Caption().contains(QStringLiteral("空格")));
        // In free-move mode the blank is a tile like any other.
        SetFreeMove(true);
        // A blank of -1 matches no cell, so every label is read as it stands.
        QCOMPARE(grid->text(QAccessible::Name), GridRead(I::Labels(F()), cuts, -1));
    }

    void blankIsReadAsAMarkWhereItIs()
    {
        BlankAt(F(), 4);
        QWidget* mark = nullptr;
        // The mark is found among all child widgets by its accessible name.
        for (QWidget* w : form->Widget()->findChildren<QWidget*>())
            if (w->accessibleName() == QStringLiteral("空格"))
                mark = w;
        QVERIFY(mark);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(mark);
        QCOMPARE(a->role(), QAccessible::StaticText);
        // Not focusable and without actions, so it is read as text and can't be pressed.
        QVERIFY(!a->state().focusable);
        QVERIFY(!a->state().invisible);
        QCOMPARE(a->actionInterface() ? a->actionInterface()->actionNames() : QStringList(),
                 QStringList());
        // Accessible rectangles are in global coordinates, so the tile's window position is mapped
        // before comparing.
        const auto cellRect = [&](int c) {
            const TControl* t = I::Tile(F(), c);
            return QRect(form->Widget()->mapToGlobal(QPoint(t->Left(), t->Top())),
                         QSize(t->Width(), t->Height()));
        };
        QCOMPARE(a->rect(), cellRect(4));
        // It follows the blank, and the click beside it still slides.
        Click(CellCentre(F(), 5));
        QCOMPARE(I::BlankIndex(F()), 5);
        QCOMPARE(a->rect(), cellRect(5));
        // A click on it is the window's: nothing slides.
        const GameSnapshot before = GameSnapshot::Of(F());
        Click(CellCentre(F(), 5));
        QCOMPARE(GameSnapshot::Of(F()), before);
        // Not read where the blank tile shows: in free-move mode, after the win.
        SetFreeMove(true);
        QVERIFY(a->state().invisible);
        SetFreeMove(false);
        QVERIFY(!a->state().invisible);
        // Blank at 7 and a press on cell 8 wins, as in pressWinsAndThenDoesNothing.
        BlankAt(F(), 7);
        Press(I::Tile(F(), 8));
        QVERIFY(I::Finished(F()));
        QVERIFY(a->state().invisible);
    }

    void tilesAreButtonsThatSayWhereTheyAre()
    {
        BlankAt(F(), 4);
        QAccessibleInterface* window = Of(form.get());
        const QStringList labels = I::Labels(F());
        for (int c = 0; c < 9; ++c) {
            QAccessibleInterface* tile = Of(I::Tile(F(), c));
            QCOMPARE(tile->role(), QAccessible::Button);
            QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("圖塊") + labels[c]);
            // With the blank in cell 4, only the edge neighbours 1, 3, 5 and 7 can slide.
            const bool slides = c == 1 || c == 3 || c == 5 || c == 7;
            // Row c / 3 + 1 and column c % 3 + 1, so cell 5 gives row 2, column 3.
            const QString where = QStringLiteral("第 %1 列第 %2 欄").arg(c / 3 + 1).arg(c % 3 + 1);
            QCOMPARE(tile->text(QAccessible::Description),
                     slides ? where + QStringLiteral("，可滑入空格") : where);
            // Only the blank tile, hidden in slide mode, is invisible.
            QCOMPARE(tile->state().invisible, c == 4);
            QCOMPARE(tile->actionInterface()->actionNames(),
                     QStringList {QAccessibleActionInterface::pressAction()});
            // Each tile is a direct child of the window in the accessibility tree.
            QCOMPARE(tile->parent(), window);
            QVERIFY(window->indexOfChild(tile) >= 0);
        }
        // In free-move mode nothing slides, and the blank tile shows.
        SetFreeMove(true);
        for (int c = 0; c < 9; ++c) {
            QAccessibleInterface* tile = Of(I::Tile(F(), c));
            QVERIFY(!tile->text(QAccessible::Description).contains(QStringLiteral("空格")));
            QVERIFY(!tile->state().invisible);
        }
    }

    void pressSlidesOnlyANeighbourOfTheBlank_data()
    {
        QTest::addColumn<int>("blank");
        QTest::addColumn<int>("pressed");
        QTest::addColumn<bool>("slides");
        QTest::newRow("corner, right") << 0 << 1 << true;
        QTest::newRow("corner, below") << 0 << 3 << true;
        QTest::newRow("inside, above") << 4 << 1 << true;
        QTest::newRow("inside, below") << 4 << 7 << true;
        QTest::newRow("corner, diagonal") << 0 << 4 << false;
        QTest::newRow("row end, next row") << 5 << 6 << false;
        QTest::newRow("the blank itself") << 4 << 4 << false;
    }
    void pressSlidesOnlyANeighbourOfTheBlank()
    {
        QFETCH(int, blank);
        QFETCH(int, pressed);
        QFETCH(bool, slides);
        BlankAt(F(), blank);
        GameSnapshot expected = GameSnapshot::Of(F());
        const String gridBefore = Of(F().Label3)->text(QAccessible::Name);
        // A slide exchanges the pressed tile and the blank in labels, controls and visibility;
        // places stay with the cells, so they must not change either way.
        if (slides) {
            expected.labels.swapItemsAt(blank, pressed);
            std::swap(expected.tiles[size_t(blank)], expected.tiles[size_t(pressed)]);
            // vector<bool> has a static swap for two of its bit references.
            expected.visible.swap(expected.visible[size_t(blank)],
                                  expected.visible[size_t(pressed)]);
            expected.blank = pressed;
        }
        Press(I::Tile(F(), pressed));
        const GameSnapshot after = GameSnapshot::Of(F());
        QCOMPARE(after.labels, expected.labels);
        QCOMPARE(after.tiles, expected.tiles);
        QCOMPARE(after.visible, expected.visible);
        QCOMPARE(after.places, expected.places);
        QCOMPARE(after.blank, expected.blank);
        const String grid = Of(F().Label3)->text(QAccessible::Name);
        QCOMPARE(grid, GridRead(after.labels, 3, after.blank));
        // The grid text changes exactly when a tile slid; e.g. blank 5 and pressed 6 sit at a row
        // end and the next row's start, so nothing changes.
        QCOMPARE(grid != gridBefore, slides);
    }

    void pressClicksOnlyAButtonThatCanBeClicked_data()
    {
        QTest::addColumn<bool>("button");
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("clicks");
        QTest::newRow("button") << true << true << true << 1;
        QTest::newRow("hidden button") << true << false << true << 0;
        QTest::newRow("disabled button") << true << true << false << 0;
        QTest::newRow("image") << false << true << true << 0;
    }
    void pressClicksOnlyAButtonThatCanBeClicked()
    {
        QFETCH(bool, button);
        QFETCH(bool, visible);
        QFETCH(bool, enabled);
        QFETCH(int, clicks);
        // A separate image on the form with its role set by hand tests the press rule apart from
        // tiles; the unique_ptr destroys it after each row.
        auto image = std::make_unique<TImage>(form.get());
        image->SetParent(form.get());
        image->SetAccessibleRole(button ? arButton : arImage);
        image->SetVisible(visible);
        image->SetEnabled(enabled);
        int clicked = 0;
        image->OnClick = [&](TObject* sender) {
            QCOMPARE(sender, image.get());
            ++clicked;
        };
        QAccessibleInterface* a = Of(image.get());
        QCOMPARE(a->role(), button ? QAccessible::Button : QAccessible::Graphic);
        QCOMPARE(
            a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()),
            button);
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(clicked, 0); // not yet: the caller gets its answer first
        // Only the event loop delivers the queued click, and only to a visible, enabled control
        // with the button role.
        QCoreApplication::processEvents();
        QCOMPARE(clicked, clicks);
    }

    void pressWinsAndThenDoesNothing()
    {
        BlankAt(F(), 7);
        // Cell 8 slides into the blank at 7 and completes the order, so the win message is
        // recorded once.
        Press(I::Tile(F(), 8));
        QCOMPARE(I::Finished(F()), true);
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].text, QString::fromUtf8("恭喜您! 完成了!"));
        for (int c = 0; c < 9; ++c)
            QVERIFY(!Of(I::Tile(F(), c))->text(QAccessible::Description).contains("空格"));
        const GameSnapshot won = GameSnapshot::Of(F());
        // Cells 7 and 5 both neighbour the blank, now at 8; after the win neither press moves
        // anything or shows a second message.
        Press(I::Tile(F(), 7));
        Press(I::Tile(F(), 5));
        QCOMPARE(GameSnapshot::Of(F()), won);
        QCOMPARE(ui.messages.size(), size_t(1));
    }

    void freeMoveExchangesTheTwoTilesPressed()
    {
        SetFreeMove(true);
        const GameSnapshot before = GameSnapshot::Of(F());
        TControl* first = I::Tile(F(), 2);
        TControl* second = I::Tile(F(), 6);
        Press(first);
        QCOMPARE(GameSnapshot::Of(F()), before); // picked, nothing moved yet
        QVERIFY(Of(first)->text(QAccessible::Description).endsWith(QStringLiteral("，已選取")));
        Press(second);
        // The exchange moves labels and controls between cells 2 and 6, while places stay with the
        // cells.
        GameSnapshot expected = before;
        expected.labels.swapItemsAt(2, 6);
        std::swap(expected.tiles[2], expected.tiles[6]);
        const GameSnapshot after = GameSnapshot::Of(F());
        QCOMPARE(after.labels, expected.labels);
        QCOMPARE(after.tiles, expected.tiles);
        QCOMPARE(after.places, expected.places);
        QCOMPARE(Of(F().Label3)->text(QAccessible::Name), GridRead(after.labels, 3, -1));
        QVERIFY(!Of(first)->text(QAccessible::Description).contains(QStringLiteral("已選取")));

        // Pressed twice, a tile is put down again; the next press picks anew.
        Press(second);
        Press(second);
        QVERIFY(!Of(second)->text(QAccessible::Description).contains(QStringLiteral("已選取")));
        Press(first);
        // The press on first only picks it, so nothing moves.
        QCOMPARE(GameSnapshot::Of(F()), after);
    }

    void aClickInFreeMoveIsAPressOnlyForAssistiveTechnology_data()
    {
        QTest::addColumn<bool>("accessibility"); // Qt's, on the accessibility bus
        QTest::addColumn<bool>("listening");     // a screen reader, as the desktop says
        QTest::newRow("no assistive technology") << false << false;
        QTest::newRow("the bus, no screen reader") << true << false;
        QTest::newRow("a screen reader") << true << true;
    }
    void aClickInFreeMoveIsAPressOnlyForAssistiveTechnology()
    {
        // A screen reader clicks a tile (press and release in one place)
        // before it tries the tile's press. Without one, a click is a drag
        // that drops the tile where it was, and picks nothing.
        QFETCH(bool, accessibility);
        QFETCH(bool, listening);
        SetFreeMove(true);
        // Set after SetFreeMove, so toggling the box happens with the default setting; the end of
        // the test restores the default.
        SetAssistiveTechnology(accessibility, listening);
        const GameSnapshot before = GameSnapshot::Of(F());
        const auto picked = [&](int c) {
            return Of(I::Tile(F(), c))->text(QAccessible::Description).contains("已選取");
        };
        Click(CellCentre(F(), 2));
        QCOMPARE(GameSnapshot::Of(F()), before);
        // Only a screen reader turns the click into a pick; with the bus alone it acts as with no
        // assistive technology.
        QCOMPARE(picked(2), listening);
        // Either way the click leaves no drag in progress and none waiting to drop.
        QVERIFY(!I::Dragging(F()) && !I::DropPending(F()));
        // A switch of mode forgets the picked tile.
        SetFreeMove(false);
        SetFreeMove(true);
        Click(CellCentre(F(), 6));
        QCOMPARE(GameSnapshot::Of(F()), before);
        QCOMPARE(picked(6), listening);
        Click(CellCentre(F(), 2));
        // With a screen reader, picking 6 and then clicking 2 exchanges them; the order caption is
        // taken from the result rather than rebuilt.
        GameSnapshot expected = before;
        if (listening) {
            expected.labels.swapItemsAt(2, 6);
            std::swap(expected.tiles[2], expected.tiles[6]);
            expected.order = GameSnapshot::Of(F()).order;
        }
        QCOMPARE(GameSnapshot::Of(F()), expected);
        QVERIFY(!picked(2) && !picked(6));
        // A drag exchanges what it is dropped on, heard or not.
        Drag(CellCentre(F(), 0), CellCentre(F(), 8));
        // The tile that started in cell 0 is now in cell 8.
        QCOMPARE(GameSnapshot::Of(F()).tiles[8], expected.tiles[0]);
        SetAssistiveTechnology(true);
    }

    void eachPlayIsToldOnce_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("told");
        // The blank in the middle of a board in order: 1 2 3 / 4 _ 6 / 7 8 5.
        const QString slid = QStringLiteral("圖塊 6 滑到第 2 列第 2 欄，空格在第 2 列第 3 欄，"
                                            "可滑入：左邊圖塊6、上面圖塊3、下面圖塊5");
        QTest::newRow("slide by a press") << "press 5" << QStringList {slid};
        QTest::newRow("slide by the mouse") << "click 5" << QStringList {slid};
        // Cell 0 is not next to the blank at 4, so nothing moves and nothing is told.
        QTest::newRow("a tile that cannot slide") << "press 0" << QStringList();
        QTest::newRow("pick and exchange")
            << "free press 0 press 8"
            << QStringList {QStringLiteral("已選取圖塊1"), QStringLiteral("圖塊 1 與圖塊 5 交換")};
        QTest::newRow("pick and put down")
            << "free press 0 press 0"
            << QStringList {QStringLiteral("已選取圖塊1"), QStringLiteral("放下圖塊1")};
        QTest::newRow("exchange by a drag")
            << "free drag 8" << QStringList {QStringLiteral("圖塊 1 與圖塊 5 交換")};
        // A drop within the tile's own cell moves nothing and tells nothing.
        QTest::newRow("a drag back home") << "free drag 0" << QStringList();
        QTest::newRow("new game") << "cuts 4"
                                  << QStringList {QStringLiteral("新遊戲：4 x 4，牽牛花")};
        // The bad file shows one error box and tells nothing.
        QTest::newRow("a picture that fails") << "bad picture" << QStringList();
    }
    void eachPlayIsToldOnce()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, told);
        BlankAt(F(), 4);
        // Steps are word and number pairs after an optional "free"; e.g. "free press 0 press 8"
        // turns free move on and presses cells 0 and 8.
        QStringList steps = how.split(QLatin1Char(' '));
        if (steps.front() == QLatin1String("free")) {
            SetFreeMove(true);
            steps.pop_front();
        }
        // Written before Listening starts, so nothing it causes is counted.
        const QString bad = folder->path(QStringLiteral("bad.bmp"));
        WriteFile(bad, "not a bitmap");
        Listening listening;
        // "bad picture" runs the loop once with no matching word, doing nothing; the check after
        // the loop handles it.
        for (int i = 0; i + 1 < steps.size(); i += 2) {
            const QString& what = steps[i];
            const int n = steps[i + 1].toInt();
            if (what == QLatin1String("press"))
                Press(I::Tile(F(), n));
            else if (what == QLatin1String("click"))
                Click(CellCentre(F(), n));
            else if (what == QLatin1String("drag"))
                // Back home is a drag within the tile's own cell.
                Drag(CellCentre(F(), 0), CellCentre(F(), n) + (n == 0 ? QPoint(20, 20) : QPoint()));
            else if (what == QLatin1String("cuts"))
                NewGame(n);
        }
        if (steps.front() == QLatin1String("bad")) {
            // The queued answer makes the file dialog return the bad file; the last list item is
            // the own-file choice, and loading fails with one error box, which is checked and
            // cleared.
            ui.fileAnswers.push_back(bad);
            ChooseWithKeyboard(F().ComboBox2, F().ComboBox2->ItemCount() - 1);
            QCOMPARE(ui.errors.size(), size_t(1));
            ui.errors.clear();
        }
        // The texts must match in number and order on the channel this Qt has; from Qt 6.8, each
        // one is also one event on the window.
        QCOMPARE(Announcements::Heard(), told);
        // Told from the window, where the focus stays.
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
        if (!told.isEmpty())
            QCOMPARE(Announcements::events.value(form->Widget()), int(told.size()));
#endif
    }

    void theWinIsToldOnceItsBoxIsUp()
    {
        // The real box: a screen reader may read only its focused button.
        SetModalUI(nullptr);
        BlankAt(F(), 7);
        Listening listening;
        QStringList heardUnderTheBox;
        // Every 10 ms, while the real box runs, the timer waits for the box and for two heard
        // texts, giving up after 500 looks, then keeps what was heard and presses Return to close
        // the box.
        QTimer closer;
        int looks = 0;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // The box closes in the end even when nothing is told.
            if (!box || (Announcements::Heard().size() < 2 && ++looks < 500))
                return;
            heardUnderTheBox = Announcements::Heard();
            closer.stop();
            QTest::keyClick(box, Qt::Key_Return);
        });
        closer.start(10);
        // The box opens from the click this press queues, so the timer is already running by then.
        Press(I::Tile(F(), 8));
        // The recorder answers boxes again for the rest of the program.
        SetModalUI(&ui);
        QVERIFY(I::Finished(F()));
        QCOMPARE(heardUnderTheBox.size(), 2);
        // The move is told first, then the win text, both while the box is up, and nothing more
        // after it closes.
        QCOMPARE(heardUnderTheBox[0], QStringLiteral("圖塊 8 滑到第 3 列第 2 欄"));
        QCOMPARE(heardUnderTheBox[1], QStringLiteral("恭喜您! 完成了!"));
        QCOMPARE(Announcements::Heard(), heardUnderTheBox);
    }

    void aModalBoxHoldsAssistiveTechnology()
    {
        BlankAt(F(), 4);
        const GameSnapshot before = GameSnapshot::Of(F());
        auto* list = static_cast<QComboBox*>(F().ComboBox1->Widget());
        // A slide, a toggle and a list popup; with no box up each one changes something visible.
        const auto actOnEverything = [&] {
            Press(I::Tile(F(), 5));
            Of(F().CheckBox3)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::toggleAction());
            Of(F().ComboBox1)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::showMenuAction());
            QCoreApplication::processEvents();
        };
        {
            // A modal child of the window, destroyed at the end of this block.
            QDialog box(form->Widget());
            box.setModal(true);
            box.show();
            QVERIFY(QTest::qWaitForWindowExposed(&box));
            actOnEverything();
            // While it shows, none of the three acts: board, check box and list popup are as
            // before.
            QCOMPARE(GameSnapshot::Of(F()), before);
            QVERIFY(!F().CheckBox3->Checked());
            QVERIFY(!list->view()->isVisible());
        }
        // With the box gone, the same actions act.
        actOnEverything();
        // The press on cell 5 slid into the blank at 4, and the toggle turned free move on.
        QCOMPARE(I::BlankIndex(F()), 5);
        QVERIFY(F().CheckBox3->Checked());
        QVERIFY(list->view()->isVisible());
        // The popup is closed so later tests start without it.
        list->hidePopup();
    }

    void aMoveTellsOnlyOfWhatChanged()
    {
        // On 9 x 9, cell 40 is the middle cell, row 4, column 4.
        NewGame(9);
        BlankAt(F(), 40);
        const QStringList labels = I::Labels(F());
        // The blank at 40 has neighbours 39, 41, 31 and 49; after the press on 41 the blank there
        // has 40, 42, 32 and 50.
        QSet<QObject*> told;
        // The tile that moves, the blank tile, the tiles that could or now
        // can slide, the grid, the blank's mark and the announcement.
        for (int c : {40, 41, 39, 31, 49, 42, 32, 50})
            told << I::Tile(F(), c)->Widget();
        told << F().Label3->Widget() << form->Widget();
        // The mark and any notification object are found among the child widgets.
        for (QWidget* w : form->Widget()->findChildren<QWidget*>()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            if (w->accessibleName() == QStringLiteral("空格")
                || (a && a->role() == QAccessible::Notification))
                told << w;
        }
        Listening listening;
        Press(I::Tile(F(), 41));
        QCOMPARE(I::BlankIndex(F()), 41);
        QCOMPARE(Announcements::Heard().size(), 1);
        QStringList others;
        // Every other object that raised an event is listed with its object name and accessible
        // name, so a failure shows which.
        for (auto it = Announcements::events.cbegin(); it != Announcements::events.cend(); ++it)
            if (!told.contains(it.key()))
                others << it.key()->objectName() + QStringLiteral(" ")
                        + QAccessible::queryAccessibleInterface(it.key())->text(QAccessible::Name);
        QCOMPARE(others, QStringList());
    }

    void eachMoveIsAnnouncedOnceOnTheGrid_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("press") << "press";
        QTest::newRow("mouse") << "mouse";
        QTest::newRow("free-move presses") << "exchange";
        QTest::newRow("free-move drag") << "drag";
    }
    void eachMoveIsAnnouncedOnceOnTheGrid()
    {
        QFETCH(QString, how);
        BlankAt(F(), 4);
        if (how == QLatin1String("exchange") || how == QLatin1String("drag"))
            SetFreeMove(true);
        // Installed without Listening, after init cleared the counts, so BlankAt and SetFreeMove
        // above are not counted.
        QAccessible::installUpdateHandler(Announcements::Count);
        if (how == QLatin1String("press"))
            Press(I::Tile(F(), 5));
        else if (how == QLatin1String("mouse"))
            Click(CellCentre(F(), 5));
        else if (how == QLatin1String("exchange")) {
            Press(I::Tile(F(), 0));
            Press(I::Tile(F(), 8));
        } else
            Drag(CellCentre(F(), 0), CellCentre(F(), 8));
        QAccessible::installUpdateHandler(nullptr);
        QVERIFY(Of(F().Label3)->text(QAccessible::Name) != QString());
        // The grid changes once per move, even for an exchange made by two presses.
        QCOMPARE(Announcements::changes.value(F().Label3->Widget()), 1);
        // The tiles change their descriptions, never their names.
        for (int c = 0; c < 9; ++c)
            QCOMPARE(Announcements::changes.value(I::Tile(F(), c)->Widget()), 0);
    }

    void clockIsReadableAndRaisesNoAlert()
    {
        // Read when asked; the timer ticks three times a second, and only a
        // change of the second shown tells anyone, as a change of name, which
        // a screen reader speaks only for the focus (a label never has it).
        QAccessibleInterface* shown = Of(F().Label2);
        QCOMPARE(shown->role(), QAccessible::StaticText);
        F().Timer1->Trigger(); // 00:00:00
        Announcements::Clear();
        QAccessible::installUpdateHandler(Announcements::Count);
        for (int tick = 1; tick <= 9; ++tick) {
            // Nine ticks 333 ms apart end at 2997 ms; the second shown changes at 1332 ms and at
            // 2331 ms, which gives two name changes.
            clock.monotonic = tick * 333;
            F().Timer1->Trigger();
        }
        QAccessible::installUpdateHandler(nullptr);
        QCOMPARE(F().Label2->Caption(), QStringLiteral("00:00:02"));
        QCOMPARE(shown->text(QAccessible::Name), F().Label2->Caption());
        QCOMPARE(Announcements::changes.value(F().Label2->Widget()), 2);
        // No alert and nothing heard, so the clock is spoken only when a reader reads it.
        QCOMPARE(Announcements::alerts, 0);
        QCOMPARE(Announcements::Heard(), QStringList());
    }
};

// Runs on the offscreen platform unless the environment names another, with the test class under
// both Qt's application and the program's.
PUZZLE_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
