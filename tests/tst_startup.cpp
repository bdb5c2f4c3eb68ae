// Start-up and the window: the first game, the layout, and a first picture
// that is missing.
#include "tests/support/TestSupport.h"

#include "window/Startup.h"

#include <QDir>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QTimer>

#include <algorithm>

using I = TForm1Inspector;

namespace {

QList<QWidget*> VisibleWindows()
{
    QList<QWidget*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w;
    return shown;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    FakeClock clock;

private slots:
    // Runs the real start-up through RunPuzzle, which only returns once the event loop ends. The
    // checks therefore go in a zero-delay single shot, so they run after the window is up. The
    // f.Close() at the end is what ends the loop; without it RunPuzzle would not return.
    void firstGameIsThreeByThreeOfTheFirstPicture()
    {
        GameFolder folder;
        RecordingUI ui;
        // A failing QVERIFY or QCOMPARE inside the lambda returns from the lambda early, so
        // checked stays false and the check after RunPuzzle reports it.
        bool checked = false;
        // Look at the window from inside the running event loop, then close it.
        QTimer::singleShot(0, [&] {
            QVERIFY(Form1);
            TForm1& f = *Form1;
            QVERIFY(f.Widget()->isVisible());
            QCOMPARE(I::Cuts(f), 3);
            QCOMPARE(I::Tiles(f).Count(), 9);
            QCOMPARE(I::PictureFile(f), folder.picture(0));
            QCOMPARE(I::LastLevel(f), 0);
            QCOMPARE(f.ComboBox1->Text(), QStringLiteral("3 - Easy"));
            QCOMPARE(f.ComboBox2->Text(), QString::fromUtf8(BuiltInPictures[0].item));
            QVERIFY(f.CheckBox1->Checked() && f.CheckBox2->Checked() && f.CheckBox4->Checked());
            QVERIFY(!f.CheckBox3->Checked());
            QVERIFY(f.Label3->Visible() && f.Image2->Visible() && !f.Image1->Visible());
            // Each grid row of the caption ends in a newline, so a 3 by 3 game gives exactly three
            // of them.
            QVERIFY(f.Label3->Caption().count('\n') == 3);
            QVERIFY(f.Timer1->Enabled());
            QVERIFY(f.DoubleBuffered());
            checked = true;
            f.Close();
        });
        QCOMPARE(RunPuzzle(), 0);
        QVERIFY(checked);
        QCOMPARE(ui.fileDialogs, 0);
        QVERIFY(ui.errors.empty());
        // The error-box test below compares each box's caption against this title.
        QCOMPARE(Application->Title, QString::fromUtf8("拼圖樂  by its authors"));
        // RunPuzzle leaves the global form alive. Deleting and clearing it matters because the
        // next test expects Form1 to be null after a failed start.
        delete Form1;
        Form1 = nullptr;
    }

    // Each row names a way picture 0 can fail to load, with the one error text expected for it. %1
    // is replaced by the picture's full path before comparing.
    void aFirstPictureThatWillNotLoadShowsOneBoxAndNoWindow_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message"); // %1: the picture's full path
        QTest::newRow("missing") << "missing"
                                 << "Cannot open file %1.";
        QTest::newRow("not a bitmap") << "invalid"
                                      << "Bitmap image is not valid.";
        QTest::newRow("a directory") << "directory"
                                     << "Cannot open file %1.";
        // Refused at once: none of these may hold start-up.
        QTest::newRow("a named pipe") << "fifo"
                                      << "Bitmap image is not valid.";
        QTest::newRow("a socket") << "socket"
                                  << "Cannot open file %1.";
        QTest::newRow("a character device") << "device"
                                            << "Bitmap image is not valid.";
    }
    void aFirstPictureThatWillNotLoadShowsOneBoxAndNoWindow()
    {
        QFETCH(QString, kind);
        QFETCH(QString, message);
        GameFolder folder;
        RecordingUI ui;
        // The removal must succeed, so the folder starts with picture 0 present; "missing" then
        // simply leaves it gone.
        QVERIFY(QFile::remove(folder.picture(0)));
        if (kind == "invalid")
            WriteFile(folder.picture(0), "BM but nothing like a bitmap");
        else if (kind == "directory")
            QVERIFY(QDir().mkdir(folder.picture(0)));
        else if (kind != "missing")
            QVERIFY(MakeSpecialFile(folder.picture(0),
                                    kind == "fifo"         ? SpecialFile::Fifo
                                        : kind == "socket" ? SpecialFile::Socket
                                                           : SpecialFile::CharDevice));
        // Should the event loop run after all, end it instead of hanging.
        QTimer guard;
        // The guard fires only if RunPuzzle enters the event loop. It then records that and exits
        // the loop with 1, so the test fails instead of hanging.
        bool looped = false;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            looped = true;
            QApplication::exit(1);
        });
        guard.start(2000);
        QCOMPARE(RunPuzzle(), 0);
        QVERIFY2(!looped, "the event loop ran without a window");
        // Exactly one box: for a missing file, its text is "Cannot open file " followed by the
        // full path of picture 0 and a full stop.
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(ui.errors[0].text, QString(message).replace("%1", folder.picture(0)));
        QCOMPARE(ui.errors[0].caption, Application->Title);
        // No form, no main form and no visible top-level widget means start-up stopped before any
        // window was made or shown.
        QVERIFY(!Form1);
        QVERIFY(!Application->MainForm());
        QVERIFY(VisibleWindows().isEmpty());
        QCOMPARE(ui.fileDialogs, 0);
    }

    // Uses the real program folder from a foreign working directory, to show that the picture path
    // is built from the application's folder rather than the current directory.
    void picturesAreFoundWhateverTheWorkingDirectory()
    {
        // No stand-in folder here: the real program path of this test.
        QTemporaryDir elsewhere;
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        RecordingUI ui;
        TForm1 form(Application);
        // The old working directory is restored before any comparison, so a failing check cannot
        // leave later tests in the temporary folder.
        QDir::setCurrent(before);
        QCOMPARE(I::PictureFile(form),
                 QCoreApplication::applicationDirPath() + '/'
                     + QString::fromUtf8(BuiltInPictures[0].file));
        QVERIFY(ui.errors.empty());
    }

    void windowLayout()
    {
        GameFolder folder;
        TForm1 f(Application);
        f.Show();
        QVERIFY(QTest::qWaitForWindowExposed(f.Widget()));
        QWidget* w = f.Widget();
        // Size, minimum and maximum all equal, so the window keeps 776 by 591 and cannot be
        // resized.
        QCOMPARE(w->size(), QSize(776, 591));
        QCOMPARE(w->minimumSize(), QSize(776, 591)); // cannot be resized
        QCOMPARE(w->maximumSize(), QSize(776, 591));
        QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(w->windowTitle(), QString::fromUtf8("拼圖樂 by its authors"));
        // Every size the desktop's icons come in, each the generator's drawing,
        // the larger ones added once the first frame is up.
        QTRY_COMPARE(w->windowIcon().availableSizes().size(), 6);
        // QTRY_COMPARE above waits, because the larger sizes only appear after the first frame.
        const QIcon icon = w->windowIcon();
        QList<QSize> sizes = icon.availableSizes();
        // Sorting by width makes the comparison independent of the order in which availableSizes
        // lists the sizes.
        std::sort(sizes.begin(), sizes.end(),
                  [](QSize a, QSize b) { return a.width() < b.width(); });
        QCOMPARE(sizes,
                 (QList<QSize> {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
        for (const QSize& size : sizes) {
            const QImage drawn(
                QStringLiteral(":/res/icons/picture-puzzle-%1.png").arg(size.width()));
            // Both sides are converted to RGB32, so a difference in stored format or alpha cannot
            // fail the match. The pixmap is taken at device ratio 1.0 so a high-DPI screen does
            // not scale it.
            QCOMPARE(icon.pixmap(size, 1.0).toImage().convertToFormat(QImage::Format_RGB32),
                     drawn.convertToFormat(QImage::Format_RGB32));
        }

        // The picture list's items are the list of built-in pictures', then the own file.
        QByteArray pictureItems;
        // Builds the expected picture-list items joined by '|', the same way the loop below joins
        // the combo box's items, with the own-file entry last.
        for (const TBuiltInPicture& picture : BuiltInPictures)
            pictureItems += QByteArray(picture.item) + '|';
        pictureItems += "[自行選檔]";
        // One expected control: its left, top, width and height as a rectangle, and its text, or
        // nullptr when only the place is checked.
        struct Expect {
            TControl* control;
            QRect place;
            const char* text;
        };
        const Expect expected[] = {
            {f.Label1, {16, 18, 53, 15}, "切割數:"},
            {f.Label3, {534, 72, 235, 197}, nullptr},
            {f.Image2, {532, 284, 200, 200}, nullptr},
            {f.Image1, {0, 50, 512, 512}, nullptr},
            {f.ComboBox1, {66, 14, 133, 21}, "3 - Easy|4 - Medium|5 - Hard|9 - OOXX"},
            {f.CheckBox1, {536, 8, 97, 17}, "提示      "},
            {f.CheckBox2, {536, 34, 97, 17}, "預覽全圖       "},
            {f.CheckBox3, {646, 8, 97, 17}, "自由移動      "},
            {f.CheckBox4, {646, 34, 119, 17}, "自動縮放原圖         "},
            {f.ComboBox2, {220, 14, 175, 21}, pictureItems.constData()},
        };
        for (const Expect& e : expected) {
            const QRect place(e.control->Left(), e.control->Top(), e.control->Width(),
                              e.control->Height());
            QCOMPARE(place, e.place);
            if (!e.text)
                continue;
            QString text;
            // The text is read by widget type: combo items joined with '|', a check box's text,
            // and otherwise a label's text.
            if (auto* box = qobject_cast<QComboBox*>(e.control->Widget())) {
                QStringList items;
                for (int i = 0; i < box->count(); ++i)
                    items << box->itemText(i);
                text = items.join('|');
            } else if (auto* check = qobject_cast<QCheckBox*>(e.control->Widget())) {
                text = check->text();
            } else {
                text = static_cast<QLabel*>(e.control->Widget())->text();
            }
            QCOMPARE(text, QString::fromUtf8(e.text));
        }
        // Only Label2's position is fixed here; its size follows the caption because AutoSize is
        // on.
        QCOMPARE(f.Label2->Left(), 406);
        QCOMPARE(f.Label2->Top(), 18);
        QVERIFY(f.Label2->AutoSize());
        QCOMPARE(f.Timer1->Interval(), 333);
        QCOMPARE(f.OpenPictureDialog1->Filter, QStringLiteral("Bitmaps (*.bmp)|*.bmp"));

        // Fonts: the window's sans-serif 11 px, the grid's fixed pitch 12 px.
        const QFontInfo windowFont(f.Label1->Widget()->font());
        QCOMPARE(windowFont.pixelSize(), 11);
        QVERIFY(!windowFont.fixedPitch());
        const QFontInfo gridFont(f.Label3->Widget()->font());
        QCOMPARE(gridFont.pixelSize(), 12);
        QVERIFY2(gridFont.fixedPitch(), qPrintable(gridFont.family()));
        QVERIFY(static_cast<QLabel*>(f.Label3->Widget())->wordWrap());
        // The largest grid fits without wrapping.
        const QFontMetrics metrics(f.Label3->Widget()->font());
        // The widest grid is 9 by 9. That is 9 cells of a two-character number plus a separator,
        // 27 characters, minus the trailing newline, so 26. With a fixed pitch, 26 'x' measure the
        // same as any digits.
        QVERIFY(metrics.horizontalAdvance(QString(26, 'x')) < 235);
        // Nine rows of line spacing must fit the label's height of 197.
        QVERIFY(metrics.lineSpacing() * 9 <= 197);
    }

    void tabVisitsTheSixControlsInOrder()
    {
        GameFolder folder;
        TForm1 f(Application);
        f.Show();
        // Focus only moves within the active window, so the test waits for activation, not just
        // exposure.
        QVERIFY(QTest::qWaitForWindowActive(f.Widget()));
        const TControl* order[] = {f.ComboBox1, f.CheckBox1, f.CheckBox2, f.CheckBox3,
                                   f.CheckBox4, f.ComboBox2, f.ComboBox1};
        QCOMPARE(QApplication::focusWidget(), order[0]->Widget());
        for (size_t i = 1; i < std::size(order); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), order[i]->Widget());
        }
    }
};

PUZZLE_TEST_MAIN(TestStartup)
#include "tst_startup.moc"
