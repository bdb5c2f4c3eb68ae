// The window as assistive technology reads it, through Qt's accessibility
// interfaces: what each control is and says, the tiles as buttons whose press
// plays the game, and what is announced as the board changes.
#include "tests/support/GameFixture.h"
#include "toolkit/PictureDialog.h"

#include <private/qguiapplication_p.h>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLabel>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>
#include <QWidget>

#include <memory>

using I = TForm1Inspector;

namespace {

QAccessibleInterface* Of(TControl* control)
{
    return QAccessible::queryAccessibleInterface(control->Widget());
}

void Press(TControl* control)
{
    QAccessibleActionInterface* action = Of(control)->actionInterface();
    QVERIFY(action);
    action->doAction(QAccessibleActionInterface::pressAction());
    QCoreApplication::processEvents(); // a press is a click from the event loop
}

// Ordered board with the blank tile moved to `blank`.
void BlankAt(TForm1& f, int blank)
{
    I::PutInOrder(f);
    const int last = I::Tiles(f).Count() - 1;
    I::SwapTiles(f, last, blank);
    I::SetBlankIndex(f, blank);
    I::FindNeighbours(f);
    I::ShowTileOrder(f);
}

// Name and text changes per object, as a screen reader would hear of them.
struct Announcements {
    static inline QHash<QObject*, int> changes;
    static inline int alerts = 0;
    static void Count(QAccessibleEvent* e)
    {
        if (e->type() == QAccessible::Alert)
            ++alerts;
        if (e->type() == QAccessible::NameChanged || e->type() == QAccessible::TextUpdated
            || e->type() == QAccessible::TextInserted || e->type() == QAccessible::TextRemoved
            || e->type() == QAccessible::ValueChanged)
            ++changes[e->object()];
    }
};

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
        QVERIFY(ShowGame());
    }
    void cleanupTestCase()
    {
        QAccessible::installUpdateHandler(nullptr);
        form.reset();
    }
    void init()
    {
        SetFreeMove(false);
        NewGame(3);
        ui.messages.clear();
        ui.errors.clear();
        Announcements::changes.clear();
    }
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
        QVERIFY(Of(F().Image1)->state().invisible);
        QVERIFY(Of(I::Tile(F(), I::BlankIndex(F())))->state().invisible);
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
        const QStringList rows =
            grid->text(QAccessible::Name).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), cuts);
        const QStringList labels = I::Labels(F());
        for (int r = 0; r < cuts; ++r)
            QCOMPARE(rows[r].split(QLatin1Char(' '), Qt::SkipEmptyParts),
                     labels.mid(r * cuts, cuts));
    }

    void tilesAreButtonsThatSayWhereTheyAre()
    {
        BlankAt(F(), 4);
        QAccessibleInterface* window = Of(form.get());
        const QStringList labels = I::Labels(F());
        for (int c = 0; c < 9; ++c) {
            QAccessibleInterface* tile = Of(I::Tile(F(), c));
            QCOMPARE(tile->role(), QAccessible::Button);
            QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("圖塊 ") + labels[c]);
            const bool slides = c == 1 || c == 3 || c == 5 || c == 7;
            const QString where = QStringLiteral("第 %1 列第 %2 欄").arg(c / 3 + 1).arg(c % 3 + 1);
            QCOMPARE(tile->text(QAccessible::Description),
                     slides ? where + QStringLiteral("，可滑入空格") : where);
            QCOMPARE(tile->state().invisible, c == 4);
            QCOMPARE(tile->actionInterface()->actionNames(),
                     QStringList {QAccessibleActionInterface::pressAction()});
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
        if (slides) {
            expected.labels.swapItemsAt(blank, pressed);
            std::swap(expected.tiles[size_t(blank)], expected.tiles[size_t(pressed)]);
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
        QCOMPARE(grid, after.order);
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
        QCoreApplication::processEvents();
        QCOMPARE(clicked, clicks);
    }

    void pressWinsAndThenDoesNothing()
    {
        BlankAt(F(), 7);
        Press(I::Tile(F(), 8));
        QCOMPARE(I::Finished(F()), true);
        QCOMPARE(ui.messages.size(), size_t(1));
        QCOMPARE(ui.messages[0].text, QString::fromUtf8("恭喜您! 完成了!"));
        for (int c = 0; c < 9; ++c)
            QVERIFY(!Of(I::Tile(F(), c))->text(QAccessible::Description).contains("空格"));
        const GameSnapshot won = GameSnapshot::Of(F());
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
        GameSnapshot expected = before;
        expected.labels.swapItemsAt(2, 6);
        std::swap(expected.tiles[2], expected.tiles[6]);
        const GameSnapshot after = GameSnapshot::Of(F());
        QCOMPARE(after.labels, expected.labels);
        QCOMPARE(after.tiles, expected.tiles);
        QCOMPARE(after.places, expected.places);
        QCOMPARE(Of(F().Label3)->text(QAccessible::Name), after.order);
        QVERIFY(!Of(first)->text(QAccessible::Description).contains(QStringLiteral("已選取")));

        // Pressed twice, a tile is put down again; the next press picks anew.
        Press(second);
        Press(second);
        QVERIFY(!Of(second)->text(QAccessible::Description).contains(QStringLiteral("已選取")));
        Press(first);
        QCOMPARE(GameSnapshot::Of(F()), after);
    }

    void mouseClicksInFreeMoveOnlyDrop()
    {
        // A click of the mouse is a drag that drops the tile where it was:
        // it picks nothing for a later press.
        SetFreeMove(true);
        const GameSnapshot before = GameSnapshot::Of(F());
        Click(CellCentre(F(), 2));
        QCOMPARE(GameSnapshot::Of(F()), before);
        for (int c = 0; c < 9; ++c)
            QVERIFY(!Of(I::Tile(F(), c))->text(QAccessible::Description).contains("已選取"));
        Press(I::Tile(F(), 6));
        QCOMPARE(GameSnapshot::Of(F()), before);
        // A switch of mode forgets the picked tile.
        SetFreeMove(false);
        SetFreeMove(true);
        Press(I::Tile(F(), 2));
        QCOMPARE(GameSnapshot::Of(F()), before);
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
        Announcements::alerts = 0;
        QAccessible::installUpdateHandler(Announcements::Count);
        for (int tick = 1; tick <= 9; ++tick) {
            clock.monotonic = tick * 333;
            F().Timer1->Trigger();
        }
        QAccessible::installUpdateHandler(nullptr);
        QCOMPARE(F().Label2->Caption(), QStringLiteral("00:00:02"));
        QCOMPARE(shown->text(QAccessible::Name), F().Label2->Caption());
        QCOMPARE(Announcements::changes.value(F().Label2->Widget()), 2);
        QCOMPARE(Announcements::alerts, 0);
    }
};

PUZZLE_TEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
