// Choosing the tiles per side and the picture, and the picture dialog.
#include "tests/support/GameFixture.h"

#include "toolkit/PictureDialog.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QThread>
#include <QWheelEvent>

#include <atomic>

#include <dlfcn.h>
#include <pthread.h>

using I = TForm1Inspector;

namespace {
// Read by the pthread_create below. It is atomic because any thread that creates a thread may read
// it.
std::atomic<bool> threadsRefused {false};
}

// Stands in for the system's: while threadsRefused is set, every new thread is
// refused, as the system refuses one when the address space is used up.
extern "C" int pthread_create(pthread_t* __restrict thread, const pthread_attr_t* __restrict attr,
                              void* (*run)(void*), void* __restrict arg) noexcept
{
    // While the flag is set, no thread is created and the caller gets EAGAIN.
    if (threadsRefused.load())
        return EAGAIN;
    using Create = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    // RTLD_NEXT finds the next pthread_create in library search order, after this one. The lookup
    // runs once, because the pointer is static.
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
    return create(thread, attr, run, arg);
}

// init resets both lists before each test, so every test starts from a 3-per-side game of the
// first level.
class TestSelection : public GameFixture {
    Q_OBJECT

    QString OwnPicture()
    {
        // Written only when absent, so repeated calls return the same path without rewriting it.
        // At 300 x 200, it gives a 176 x 117 preview.
        const QString path = folder->path("own.bmp");
        if (!QFile::exists(path))
            WriteFile(path, MakeBmp24(300, 200, [](int x, int y) { return qRgb(x % 256, y, 90); }));
        return path;
    }
    // A new game has new tiles: the old controls are gone.
    static std::vector<const TObject*> TilesOf(TForm1& f) { return GameSnapshot::Of(f).tiles; }
    // A 100 x 300 bitmap, taller than wide, whose preview is 58 x 176.
    QString UprightPicture()
    {
        const QString path = folder->path("upright.bmp");
        if (!QFile::exists(path))
            WriteFile(path, MakeBmp24(100, 300, [](int x, int y) { return qRgb(x, y % 256, 9); }));
        return path;
    }
    // The picture dialog on screen, offering the own picture.
    std::unique_ptr<QFileDialog> ShownDialog()
    {
        // Built the way the form builds its dialog: with the form's filter and the own picture as
        // the preselected name.
        TOpenPictureDialog dialog(nullptr);
        dialog.Filter = form->OpenPictureDialog1->Filter;
        dialog.FileName = OwnPicture();
        auto box = CreatePictureDialog(dialog, nullptr);
        box->show();
        // Returns null if the dialog is never exposed, so callers check the result before using
        // it.
        return QTest::qWaitForWindowExposed(box.get()) ? std::move(box) : nullptr;
    }
    // What the player types into the name field, in place of all that was there.
    static void TypeName(QFileDialog& box, const QString& text)
    {
        // The non-native dialog's name field, found by its object name.
        auto* field = box.findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(field);
        // Ctrl+A selects the whole field so that the typed text replaces it. A failed QVERIFY here
        // returns from this helper only.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QCOMPARE(field->text(), text);
    }

    // The window on screen, for what only the mouse can do.
    QWindow* Shown()
    {
        // Returns null when the window is not exposed in time, so callers verify it.
        form->Show();
        return QTest::qWaitForWindowExposed(form->Widget()) ? form->Widget()->windowHandle()
                                                            : nullptr;
    }
    // 1 gives ComboBox1 and any other value gives ComboBox2.
    TComboBox* List(int which) { return which == 1 ? form->ComboBox1 : form->ComboBox2; }
    static QPoint CentreOf(TControl* c)
    {
        // Centre in form coordinates, with integer halves.
        return QPoint(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
    }
    static QAbstractItemView* PopupOf(TComboBox* box)
    {
        // The QComboBox's view is the list that drops down.
        return static_cast<QComboBox*>(box->Widget())->view();
    }

    // One notch of the wheel, as the window system delivers it.
    static void Wheel(QWindow* window, const QPoint& at, int notches)
    {
        // One event per notch, each of 120 units, negative for down, sent straight to the window.
        for (int i = 0; i < qAbs(notches); ++i) {
            QWheelEvent e(at, window->mapToGlobal(at), QPoint(),
                          QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
            QApplication::sendEvent(window, &e);
        }
    }

private slots:
    void initTestCase() { MakeGame(); }
    void cleanupTestCase() { form.reset(); }
    // Clears the recorded errors and queued file answers, then chooses 3 per side and the first
    // level, dealing a fresh game.
    void init()
    {
        ui.errors.clear();
        ui.fileAnswers.clear();
        ChooseWithKeyboard(form->ComboBox1, CutsItem(3));
        ChooseWithKeyboard(form->ComboBox2, 0);
    }

    // First, while Qt's painting has started no thread of its own.
    void aThreadThatCannotStartHoldsNothingUp()
    {
        // Both bitmaps are written before threads are refused.
        OwnPicture();
        UprightPicture();
        // The guard clears the flag on every exit, a failed check included, so later tests can
        // start threads again.
        threadsRefused = true;
        const auto allowed = qScopeGuard([] { threadsRefused = false; });
        const auto box = ShownDialog();
        QVERIFY(box);
        QVERIFY(!box->grab().isNull()); // painted whole
        // The preview is drawn at once, without a thread.
        auto* preview = box->findChild<QLabel*>("picturePreview");
        QVERIFY(preview);
        // 300 x 200 fitted 176 wide gives 200 * 176 / 300 = 117.3, shown as 117.
        QCOMPARE(preview->pixmap().size(), QSize(176, 117));
        TypeName(*box, UprightPicture());
        // 100 x 300 fitted 176 high gives 100 * 176 / 300 = 58.7, shown as 58.
        QCOMPARE(preview->pixmap().size(), QSize(58, 176));
        // No QThread under the preview shows that the picture was decoded where the dialog runs.
        QVERIFY(preview->findChildren<QThread*>().isEmpty());
        QTest::keyClick(box->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        QCOMPARE(box->result(), int(QDialog::Accepted));
        QCOMPARE(box->selectedFiles(), QStringList({UprightPicture()}));
    }

    void thePreviewShowsWhatTheNameFieldNames()
    {
        // Removed first so that a fresh named pipe is made.
        const QString pipe = folder->path("pipe.bmp");
        QFile::remove(pipe);
        QVERIFY(MakeSpecialFile(pipe, SpecialFile::Fifo));
        WriteFile(folder->path("bad.bmp"), "not a bitmap");
        UprightPicture();
        const auto box = ShownDialog();
        QVERIFY(box);
        auto* preview = box->findChild<QLabel*>("picturePreview");
        QVERIFY(preview);
        // The first preview, of the own picture, may take up to 30 s to appear.
        QTRY_COMPARE_WITH_TIMEOUT(preview->pixmap().size(), QSize(176, 117), 30000);
        struct Step {
            QString typed;
            QSize shown; // none: no picture
        };
        // A default QSize is invalid, which marks a step that must leave the preview empty.
        const Step steps[] = {
            {UprightPicture(), {58, 176}},    // another picture, by its full path
            {"bad.bmp", {}},                  // in the folder shown, not a bitmap
            {"own.bmp", {176, 117}},          // in the folder shown
            {folder->path("none.bmp"), {}},   // nothing there
            {folder->path("upright.bm"), {}}, // a name on the way to one
            {pipe, {}},                       // a named pipe: nothing waits for a writer
            {folder->path(""), {}},           // a folder
        };
        for (const Step& step : steps) {
            TypeName(*box, step.typed);
            if (step.shown.isValid()) {
                QTRY_COMPARE_WITH_TIMEOUT(preview->pixmap().size(), step.shown, 30000);
                continue;
            }
            // Checked at once, then again after every preview thread has ended and pending events
            // have run, so a late result cannot bring a picture back.
            QVERIFY2(preview->pixmap().isNull(), qPrintable(step.typed));
            QTRY_VERIFY_WITH_TIMEOUT(preview->findChildren<QThread*>().isEmpty(), 30000);
            QCoreApplication::processEvents();
            QVERIFY2(preview->pixmap().isNull(), qPrintable(step.typed));
        }
        // The dialog takes the pipe's name as it is; the game refuses it.
        TypeName(*box, pipe);
        QTest::keyClick(box->findChild<QLineEdit*>("fileNameEdit"), Qt::Key_Return);
        // The dialog accepts the pipe's name. Refusing it is left to the game.
        QCOMPARE(box->result(), int(QDialog::Accepted));
        QCOMPARE(box->selectedFiles(), QStringList({pipe}));
    }

    void cutCountRebuildsTheSamePicture()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, 1);
        for (int item : {3, 2, 1, 0}) {
            const auto before = TilesOf(f);
            // The clock moves on so that a start time equal to the new clock value proves a new
            // game was dealt.
            clock.now += 0.001;
            ChooseWithKeyboard(f.ComboBox1, item);
            // Items 0 to 3 of ComboBox1 mean 3, 4, 5 and 9 tiles per side.
            QCOMPARE(I::Cuts(f), QList<int>({3, 4, 5, 9})[item]);
            QCOMPARE(I::PictureFile(f), folder->picture(1));
            QCOMPARE(I::StartTime(f), clock.now);
            // New tile objects show that the board was rebuilt rather than reused.
            QVERIFY(TilesOf(f) != before);
        }
        // Changing the cuts leaves the remembered level at 1.
        QCOMPARE(I::LastLevel(f), 1);
    }

    void eachBuiltInLevel()
    {
        TForm1& f = *form;
        for (int level : {2, 1, 0}) {
            ChooseWithKeyboard(f.ComboBox2, level);
            QCOMPARE(I::PictureFile(f), folder->picture(level));
            QCOMPARE(I::LastLevel(f), level);
            QCOMPARE(I::Cuts(f), 3);
        }
        // The built-in levels never open the file dialog.
        QCOMPARE(ui.fileDialogs, 0);
        QVERIFY(ui.errors.empty());
    }

    void ownFileFromTheDialog()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, 2);
        // The queued answer is taken by the dialog that the own-file item opens.
        ui.fileAnswers.push_back(OwnPicture());
        ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
        QCOMPARE(I::PictureFile(f), OwnPicture());
        QCOMPARE(f.ComboBox2->ItemIndex(), OwnFileItem);
        QCOMPARE(I::LastLevel(f), 2);                 // only the built-in levels count
        ChooseWithKeyboard(f.ComboBox1, CutsItem(4)); // the own picture, cut anew
        QCOMPARE(I::PictureFile(f), OwnPicture());
        QCOMPARE(I::Cuts(f), 4);
    }

    // Six rows: each level, with and without an own picture chosen first.
    void cancelledDialogReturnsToTheLastLevel_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("ownFileFirst");
        for (int level : {0, 1, 2}) {
            QTest::addRow("level %d", level) << level << false;
            QTest::addRow("level %d, then a file of one's own", level) << level << true;
        }
    }
    void cancelledDialogReturnsToTheLastLevel()
    {
        QFETCH(int, level);
        QFETCH(bool, ownFileFirst);
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, level);
        if (ownFileFirst) {
            ui.fileAnswers.push_back(OwnPicture());
            ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
            QCOMPARE(I::PictureFile(f), OwnPicture());
        }
        const auto before = TilesOf(f);
        const int dialogs = ui.fileDialogs;
        clock.now += 0.001;
        // nullopt answers the dialog as if it were cancelled.
        ui.fileAnswers.push_back(std::nullopt);
        ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
        QCOMPARE(ui.fileDialogs, dialogs + 1); // asked once, not again
        // The list goes back to the level, not to the own-file item, even when an own picture was
        // on the board.
        QCOMPARE(f.ComboBox2->ItemIndex(), level);
        QCOMPARE(I::PictureFile(f), folder->picture(level));
        QCOMPARE(I::StartTime(f), clock.now); // a fresh game of that level
        QVERIFY(TilesOf(f) != before);
    }

    void aMissingLevelIsNotRemembered()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, 1);
        const QString third = folder->picture(2);
        // The third level's file is renamed away only while it is being chosen, then put back.
        QVERIFY(QFile::rename(third, third + ".away"));
        ChooseWithKeyboard(f.ComboBox2, 2);
        QVERIFY(QFile::rename(third + ".away", third));
        // The missing file raises exactly one error.
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(I::LastLevel(f), 1);
        QCOMPARE(f.ComboBox2->ItemIndex(), 1); // back to the game on the board
        // A cancelled dialog now returns to level 1, which shows that level 2 was never
        // remembered.
        ui.fileAnswers.push_back(std::nullopt);
        ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
        QCOMPARE(I::PictureFile(f), folder->picture(1));
    }

    void aChosenFileThatWillNotLoad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // %1: the file's path
        QTest::newRow("not a bitmap") << "invalid"
                                      << "Bitmap image is not valid.";
        // Refused at once, without waiting for a writer or reading forever.
        QTest::newRow("a named pipe") << "fifo"
                                      << "Bitmap image is not valid.";
        QTest::newRow("a socket") << "socket"
                                  << "Cannot open file %1.";
        QTest::newRow("a character device") << "device"
                                            << "Bitmap image is not valid.";
    }
    void aChosenFileThatWillNotLoad()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        TForm1& f = *form;
        // An own picture is chosen first, so the game on the board is the own picture's, with last
        // level 0 from init.
        ui.fileAnswers.push_back(OwnPicture());
        ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
        const QString bad = folder->path(kind + ".bmp");
        // Removed so that each kind of file is made afresh.
        QFile::remove(bad);
        if (kind == "invalid")
            WriteFile(bad, "not a bitmap");
        else
            QVERIFY(MakeSpecialFile(bad,
                                    kind == "fifo"         ? SpecialFile::Fifo
                                        : kind == "socket" ? SpecialFile::Socket
                                                           : SpecialFile::CharDevice));
        const GameSnapshot before = GameSnapshot::Of(f);
        ui.fileAnswers.push_back(bad);
        ChooseWithKeyboard(f.ComboBox2, OwnFileItem);
        QCOMPARE(ui.errors.size(), size_t(1));
        // The file's path fills %1. Only a socket is reported as not opening. The other kinds are
        // reported as invalid bitmaps.
        QCOMPARE(ui.errors[0].text, QString(message).replace("%1", bad));
        QVERIFY(GameSnapshot::Of(f) == before); // still the own picture's game
        QCOMPARE(f.ComboBox2->ItemIndex(), OwnFileItem);
        // Level 0, chosen in init, is still the last level.
        QCOMPARE(I::LastLevel(f), 0);
    }

    void theWheelTurnsOnlyTheFocusedList_data()
    {
        QTest::addColumn<int>("list"); // 0: the wheel over the board
        QTest::addColumn<bool>("focused");
        QTest::newRow("ComboBox1 without focus") << 1 << false;
        QTest::newRow("ComboBox2 without focus") << 2 << false;
        QTest::newRow("over the board") << 0 << false;
        QTest::newRow("ComboBox1 with focus") << 1 << true;
        QTest::newRow("ComboBox2 with focus") << 2 << true;
    }
    void theWheelTurnsOnlyTheFocusedList()
    {
        QFETCH(int, list);
        QFETCH(bool, focused);
        TForm1& f = *form;
        QWindow* window = Shown();
        QVERIFY(window);
        // Focus goes to the check box first, so a list has focus only in the focused rows.
        f.CheckBox1->Widget()->setFocus();
        if (focused)
            List(list)->Widget()->setFocus();
        const GameSnapshot before = GameSnapshot::Of(f);
        const int dialogs = ui.fileDialogs;
        // The queued cancel answers any file dialog the wheel might open, and the dialog count
        // shows whether one did.
        ui.fileAnswers.push_back(std::nullopt);
        // A point over the board, away from both lists.
        const QPoint at = list ? CentreOf(List(list)) : QPoint(250, 300);
        if (focused) {
            // One notch down moves to item 1 and deals that item's game.
            Wheel(window, at, -1); // down: the next item, and its game
            QCOMPARE(List(list)->ItemIndex(), 1);
            QVERIFY(TilesOf(f) != before.tiles);
            Wheel(window, at, 1);
            QCOMPARE(List(list)->ItemIndex(), 0);
        } else {
            Wheel(window, at, -3); // three notches once reached the file dialog
            Wheel(window, at, 1);
            // Without focus, nothing changes on the board.
            QCOMPARE(GameSnapshot::Of(f), before);
        }
        // No row may open the file dialog. The focused wheel reaches only items 1 and 0.
        QCOMPARE(ui.fileDialogs, dialogs);
        // The unused cancel is dropped so that no later test receives it.
        ui.fileAnswers.clear();
    }

    void aSlowClickOnAListChoosesNothing_data()
    {
        QTest::addColumn<int>("list");
        QTest::newRow("ComboBox1") << 1;
        QTest::newRow("ComboBox2") << 2;
    }
    void aSlowClickOnAListChoosesNothing()
    {
        QFETCH(int, list);
        TForm1& f = *form;
        QWindow* window = Shown();
        QVERIFY(window);
        TComboBox* box = List(list);
        QAbstractItemView* popup = PopupOf(box);
        const GameSnapshot before = GameSnapshot::Of(f);
        const int dialogs = ui.fileDialogs;
        // Pressing on the list opens its popup.
        QTest::mousePress(window, Qt::LeftButton, {}, CentreOf(box));
        QTRY_VERIFY(popup->isVisible());
        // Held past the time in which the style ignores a release.
        QTest::qWait(QApplication::doubleClickInterval() + 200);
        QTest::mouseRelease(window, Qt::LeftButton, {}, CentreOf(box));
        QCOMPARE(GameSnapshot::Of(f), before);
        QCOMPARE(ui.fileDialogs, dialogs);
        // Closes the popup if it is still open, so the next test starts with it closed.
        if (popup->isVisible())
            QTest::keyClick(popup, Qt::Key_Escape);
        QTRY_VERIFY(!popup->isVisible());
    }

    void theListDropsDownBelowItselfAndAClickOnARowChooses_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<int>("shown"); // the item the list shows first
        QTest::addColumn<int>("row");   // the row clicked
        QTest::newRow("ComboBox1, another row") << 1 << 0 << 2;
        QTest::newRow("ComboBox1, the row shown") << 1 << 0 << 0;
        QTest::newRow("ComboBox2, another row") << 2 << 0 << 1;
        QTest::newRow("ComboBox2, the row shown") << 2 << 1 << 1;
        QTest::newRow("ComboBox2, the own file shown") << 2 << OwnFileItem << OwnFileItem;
    }
    void theListDropsDownBelowItselfAndAClickOnARowChooses()
    {
        QFETCH(int, list);
        QFETCH(int, shown);
        QFETCH(int, row);
        TForm1& f = *form;
        QWindow* window = Shown();
        QVERIFY(window);
        TComboBox* box = List(list);
        // Showing the own-file item first needs the dialog to be answered with the own picture.
        if (list == 2 && shown == OwnFileItem) {
            ui.fileAnswers.push_back(OwnPicture());
            ChooseWithKeyboard(box, OwnFileItem);
            QCOMPARE(I::PictureFile(f), OwnPicture());
        } else {
            ChooseWithKeyboard(box, shown);
        }
        QAbstractItemView* popup = PopupOf(box);
        const auto before = TilesOf(f);
        const int dialogs = ui.fileDialogs;
        QTest::mouseClick(window, Qt::LeftButton, {}, CentreOf(box));
        QTRY_VERIFY(popup->isVisible());
        const QRect first = popup->visualRect(popup->model()->index(0, 0));
        // The bottom edge of the list on screen. The first row's top must lie at or below it.
        const int listBottom = box->Widget()->mapToGlobal(QPoint(0, box->Height())).y();
        QVERIFY2(popup->viewport()->mapToGlobal(first.topLeft()).y() >= listBottom,
                 "the first row lies over the list");
        QCOMPARE(first.height(), 13); // the layout's item height
        // Cancels the dialog if the clicked row is the own-file item.
        ui.fileAnswers.push_back(std::nullopt);
        const QRect target = popup->visualRect(popup->model()->index(row, 0));
        // The player's way to the row, across it.
        QTest::mouseMove(popup->viewport(), target.center() - QPoint(20, 0));
        QTest::mouseMove(popup->viewport(), target.center());
        QTest::mouseClick(popup->viewport(), Qt::LeftButton, {}, target.center());
        QTRY_VERIFY(!popup->isVisible());
        // Chosen again or anew, every choice deals a game; the own file's
        // item asks for a file (cancelled here: back to the last level).
        QVERIFY(TilesOf(f) != before);
        // Only the own-file row of ComboBox2 opens a dialog.
        QCOMPARE(ui.fileDialogs, dialogs + (list == 2 && row == OwnFileItem ? 1 : 0));
        // A cancelled own-file choice returns the list to the last level. Every other row stays
        // chosen.
        QCOMPARE(box->ItemIndex(), list == 2 && row == OwnFileItem ? I::LastLevel(f) : row);
        ui.fileAnswers.clear();
    }

    void choosingFromCodeStartsNoGame()
    {
        TForm1& f = *form;
        const GameSnapshot before = GameSnapshot::Of(f);
        const int dialogs = ui.fileDialogs;
        // Items set from code must deal no game and ask for no file.
        f.ComboBox1->SetItemIndex(CutsItem(9));
        f.ComboBox2->SetItemIndex(OwnFileItem);
        QCOMPARE(GameSnapshot::Of(f).tiles, before.tiles);
        QCOMPARE(ui.fileDialogs, dialogs);
    }

    void thePictureDialog()
    {
        TOpenPictureDialog dialog(nullptr);
        dialog.Filter = form->OpenPictureDialog1->Filter;
        dialog.FileName = OwnPicture();
        const auto box = CreatePictureDialog(dialog, nullptr);
        QCOMPARE(box->nameFilters(), QStringList({"Bitmaps (*.bmp)"}));
        // Non-native, so the dialog's child widgets can be found by their object names.
        QVERIFY(box->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(box->isSizeGripEnabled());
        // No check box means the dialog offers no read-only option.
        QVERIFY(box->findChildren<QCheckBox*>().isEmpty()); // no read-only box
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        // The last file chosen is offered again, with its preview.
        QCOMPARE(box->directory().absolutePath(), QFileInfo(OwnPicture()).absolutePath());
        QCOMPARE(box->selectedFiles(), QStringList({OwnPicture()}));
        auto* preview = box->findChild<QLabel*>("picturePreview");
        QVERIFY(preview && preview->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 30000);
        QCOMPARE(preview->pixmap().width(), 176); // 300 x 200 fitted into the pane
        QCOMPARE(preview->pixmap().height(), 117);
        // A file that will not load shows no picture.
        WriteFile(folder->path("bad.bmp"), "not a bitmap");
        auto* list = box->findChild<QListView*>("listView");
        QVERIFY(list);
        auto* files = qobject_cast<QFileSystemModel*>(list->model());
        QVERIFY(files);
        // The file list fills in over time, so the test waits until bad.bmp has a visible row.
        QTRY_VERIFY_WITH_TIMEOUT(!list->visualRect(files->index(folder->path("bad.bmp"))).isEmpty(),
                                 30000);
        const QRect row = list->visualRect(files->index(folder->path("bad.bmp")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_VERIFY_WITH_TIMEOUT(preview->pixmap().isNull(), 30000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(files->index(OwnPicture())).center());
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 30000);

        // A large picture decodes behind the dialog, and a selection that
        // moves on before it is ready never sees it.
        WriteFile(folder->path("tall.bmp"),
                  MakeBmp(1200, 2400, 8, 0, {qRgb(9, 9, 9)}, QByteArray(1200 * 2400, '\0')));
        QTRY_VERIFY_WITH_TIMEOUT(
            !list->visualRect(files->index(folder->path("tall.bmp"))).isEmpty(), 30000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(files->index(folder->path("tall.bmp"))).center());
        // Right after the click, nothing is shown yet.
        QVERIFY(preview->pixmap().isNull());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(files->index(OwnPicture())).center());
        // Waits for every decoding thread to end and pending events to run. The own picture must
        // then still be shown, never the tall one.
        QTRY_VERIFY_WITH_TIMEOUT(preview->findChildren<QThread*>().isEmpty(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(preview->pixmap().size(), QSize(176, 117));
        // Rejects the dialog to close it.
        box->reject();
    }
};

PUZZLE_TEST_MAIN(TestSelection)
#include "tst_selection.moc"
