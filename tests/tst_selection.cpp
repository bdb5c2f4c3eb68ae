// Choosing the tiles per side and the picture, and the picture dialog.
#include "tests/support/GameFixture.h"

#include "toolkit/PictureDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QFileSystemModel>
#include <QListView>
#include <QThread>

using I = TForm1Inspector;

class TestSelection : public GameFixture {
    Q_OBJECT

    QString OwnPicture()
    {
        const QString path = folder->path("own.bmp");
        if (!QFile::exists(path))
            WriteFile(path, MakeBmp24(300, 200, [](int x, int y) { return qRgb(x % 256, y, 90); }));
        return path;
    }
    // A new game has new tiles: the old controls are gone.
    static std::vector<const TObject*> TilesOf(TForm1& f) { return GameSnapshot::Of(f).tiles; }

private slots:
    void initTestCase() { MakeGame(); }
    void cleanupTestCase() { form.reset(); }
    void init()
    {
        ui.errors.clear();
        ChooseWithKeyboard(form->ComboBox1, 0);
        ChooseWithKeyboard(form->ComboBox2, 0);
    }

    void cutCountRebuildsTheSamePicture()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, 1);
        for (int item : {3, 2, 1, 0}) {
            const auto before = TilesOf(f);
            clock.now += 0.001;
            ChooseWithKeyboard(f.ComboBox1, item);
            QCOMPARE(I::Cuts(f), QList<int>({3, 4, 5, 9})[item]);
            QCOMPARE(I::PictureFile(f), folder->picture(1));
            QCOMPARE(I::StartTime(f), clock.now);
            QVERIFY(TilesOf(f) != before);
        }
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
        QCOMPARE(ui.fileDialogs, 0);
        QVERIFY(ui.errors.empty());
    }

    void ownFileFromTheDialog()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, 2);
        ui.fileAnswers.push_back(OwnPicture());
        ChooseWithKeyboard(f.ComboBox2, 3);
        QCOMPARE(I::PictureFile(f), OwnPicture());
        QCOMPARE(f.ComboBox2->ItemIndex(), 3);
        QCOMPARE(I::LastLevel(f), 2); // only the built-in levels count
        ChooseWithKeyboard(f.ComboBox1, 1); // the own picture, cut anew
        QCOMPARE(I::PictureFile(f), OwnPicture());
        QCOMPARE(I::Cuts(f), 4);
    }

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
            ChooseWithKeyboard(f.ComboBox2, 3);
            QCOMPARE(I::PictureFile(f), OwnPicture());
        }
        const auto before = TilesOf(f);
        const int dialogs = ui.fileDialogs;
        clock.now += 0.001;
        ui.fileAnswers.push_back(std::nullopt);
        ChooseWithKeyboard(f.ComboBox2, 3);
        QCOMPARE(ui.fileDialogs, dialogs + 1); // asked once, not again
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
        QVERIFY(QFile::rename(third, third + ".away"));
        ChooseWithKeyboard(f.ComboBox2, 2);
        QVERIFY(QFile::rename(third + ".away", third));
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(I::LastLevel(f), 1);
        QCOMPARE(f.ComboBox2->ItemIndex(), 1); // back to the game on the board
        ui.fileAnswers.push_back(std::nullopt);
        ChooseWithKeyboard(f.ComboBox2, 3);
        QCOMPARE(I::PictureFile(f), folder->picture(1));
    }

    void anInvalidChosenFile()
    {
        TForm1& f = *form;
        ui.fileAnswers.push_back(OwnPicture());
        ChooseWithKeyboard(f.ComboBox2, 3);
        const QString bad = folder->path("bad.bmp");
        WriteFile(bad, "not a bitmap");
        ui.fileAnswers.push_back(bad);
        ChooseWithKeyboard(f.ComboBox2, 3);
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(ui.errors[0].text, QStringLiteral("Bitmap image is not valid."));
        QCOMPARE(I::PictureFile(f), OwnPicture()); // still the own picture's game
        QCOMPARE(f.ComboBox2->ItemIndex(), 3);
        QCOMPARE(I::LastLevel(f), 0);
    }

    void choosingFromCodeStartsNoGame()
    {
        TForm1& f = *form;
        const GameSnapshot before = GameSnapshot::Of(f);
        const int dialogs = ui.fileDialogs;
        f.ComboBox1->SetItemIndex(3);
        f.ComboBox2->SetItemIndex(3);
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
        QVERIFY(box->testOption(QFileDialog::DontUseNativeDialog));
        QVERIFY(box->isSizeGripEnabled());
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
        QTRY_VERIFY_WITH_TIMEOUT(!list->visualRect(files->index(folder->path("bad.bmp"))).isEmpty(), 30000);
        const QRect row = list->visualRect(files->index(folder->path("bad.bmp")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QTRY_VERIFY_WITH_TIMEOUT(preview->pixmap().isNull(), 30000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(files->index(OwnPicture())).center());
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 30000);

        // A large picture decodes behind the dialog, and a selection that
        // moves on before it is ready never sees it.
        WriteFile(folder->path("tall.bmp"), MakeBmp(1200, 2400, 8, 0, {qRgb(9, 9, 9)},
                                                      QByteArray(1200 * 2400, '\0')));
        QTRY_VERIFY_WITH_TIMEOUT(!list->visualRect(files->index(folder->path("tall.bmp"))).isEmpty(), 30000);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(files->index(folder->path("tall.bmp"))).center());
        QVERIFY(preview->pixmap().isNull());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(files->index(OwnPicture())).center());
        QTRY_VERIFY_WITH_TIMEOUT(preview->findChildren<QThread*>().isEmpty(), 30000);
        QCoreApplication::processEvents();
        QCOMPARE(preview->pixmap().size(), QSize(176, 117));
        box->reject();
    }
};

PUZZLE_TEST_MAIN(TestSelection)
#include "tst_selection.moc"
