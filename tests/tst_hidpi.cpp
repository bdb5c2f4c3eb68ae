// The game at a display scale (QT_SCALE_FACTOR, set by CTest for each run):
// the pictures at the screen's own resolution, each tile over exactly the
// device pixels of its cell; and clicks and drops on the tile under the
// pointer, right up to the edges of the cells, where rounding to device
// pixels could misplace them.
#include "tests/support/GameFixture.h"
#include "tests/support/ScreenPixels.h"

#include "rules/Geometry.h"
#include "toolkit/BitmapFile.h"
#include "toolkit/PictureDialog.h"

#include <QLabel>

using I = TForm1Inspector;

namespace {

// A point one pixel inside a corner of a cell: dx, dy of 0 the top left,
// 1 the bottom right.
QPoint Inside(TForm1& f, int cell, int dx, int dy)
{
    const int n = I::Cuts(f), side = rules::TileSide(n);
    return QPoint(cell % n * side + (dx ? side - 2 : 1),
                  rules::BoardTop + cell / n * side + (dy ? side - 2 : 1));
}

} // namespace

class TestHiDpi : public GameFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ShowGame());
        const double scale = qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble();
        QCOMPARE(form->Widget()->devicePixelRatioF(), scale);
        const QImage detail = FineDetail(1024, 1024);
        WriteFile(folder->path(QStringLiteral("detail.bmp")),
                  MakeBmp24(1024, 1024, [&](int x, int y) { return detail.pixel(x, y); }));
    }
    void cleanupTestCase() { form.reset(); }

    // Twice the board's size, so that at a scale of 2 every pixel of the
    // picture has a device pixel of its own.
    void theBoardShowsThePictureAtTheScreensResolution_data()
    {
        aClickAtACellsEdgeSlidesThatTile_data();
    }
    void theBoardShowsThePictureAtTheScreensResolution()
    {
        QFETCH(int, n);
        const QString path = folder->path(QStringLiteral("detail.bmp"));
        SetFreeMove(false);
        if (I::PictureFile(F()) != path) {
            ui.fileAnswers.push_back(path);
            ChooseWithKeyboard(F().ComboBox2, OwnFileItem);
            QCOMPARE(I::PictureFile(F()), path);
        }
        NewGame(n);
        const int side = qRound(rules::SquareSize * form->Widget()->devicePixelRatioF());
        const QImage square = BitmapFile(path).Fit(side, side);
        QCOMPARE(BoardFault(F(), square), QString());

        TForm1& f = F();
        for (int slide = 0; slide < 3; ++slide) {
            const auto neighbours = I::Neighbours(f);
            Click(CellCentre(f, *std::max_element(neighbours.begin(), neighbours.end())));
        }
        SetFreeMove(true);
        Drag(CellCentre(f, 0), CellCentre(f, n * n - 1));
        Drag(CellCentre(f, 1), CellCentre(f, n));
        QCOMPARE(BoardFault(F(), square), QString());
    }

    // The file dialog's preview pane decodes at its own device size.
    void theDialogsPreviewHoldsDevicePixels()
    {
        const QString path = folder->path(QStringLiteral("detail.bmp"));
        TOpenPictureDialog dialog(nullptr);
        dialog.Filter = F().OpenPictureDialog1->Filter;
        dialog.FileName = path;
        const auto box = CreatePictureDialog(dialog, nullptr);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        auto* preview = box->findChild<QLabel*>(QStringLiteral("picturePreview"));
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 30000);
        const qreal ratio = preview->devicePixelRatioF();
        const int side = qRound(176 * ratio);
        const QImage shown = preview->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shown.size(), QSize(side, side));
        QCOMPARE(shown.devicePixelRatio(), ratio);
        QImage want = BitmapFile(path).Fit(side, side).convertToFormat(QImage::Format_RGB32);
        want.setDevicePixelRatio(ratio);
        QVERIFY(shown == want);
    }

    // Without auto-scale the board shows the picture's own top-left 512 x 512
    // pixels on every screen, enlarged to the device.
    void withoutAutoScaleTheBoardShowsThePicturesCorner()
    {
        const QString path = folder->path(QStringLiteral("corner.bmp"));
        auto pixel = [](int x, int y) {
            return x < 512 && y < 512 ? qRgb(x / 2, y / 2, 40) : qRgb(0, 0, 255);
        };
        WriteFile(path, MakeBmp24(1024, 1024, pixel));
        SetFreeMove(false);
        ClickBox(F().CheckBox4);
        QVERIFY(!F().CheckBox4->Checked());
        ui.fileAnswers.push_back(path);
        ChooseWithKeyboard(F().ComboBox2, OwnFileItem);
        ClickBox(F().CheckBox4);
        QCOMPARE(I::PictureFile(F()), path);

        const QImage square = F().Image1->Picture()->Bitmap()->Image();
        const int side = qRound(rules::SquareSize * form->Widget()->devicePixelRatioF());
        QCOMPARE(square.size(), QSize(side, side));
        const QImage shrunk = AreaMean(square, rules::SquareSize, rules::SquareSize);
        for (int y = 0; y < rules::SquareSize; y += 7)
            for (int x = 0; x < rules::SquareSize; x += 7) {
                const QRgb got = shrunk.pixel(x, y), want = pixel(x, y);
                QVERIFY2(qAbs(qRed(got) - qRed(want)) <= 2 && qAbs(qGreen(got) - qGreen(want)) <= 2
                             && qAbs(qBlue(got) - qBlue(want)) <= 2,
                         qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
            }
        QCOMPARE(BoardFault(F(), square), QString());
    }

    void aClickAtACellsEdgeSlidesThatTile_data()
    {
        QTest::addColumn<int>("n");
        for (int n : {3, 4, 5, 9})
            QTest::addRow("%d x %d", n, n) << n;
    }
    void aClickAtACellsEdgeSlidesThatTile()
    {
        QFETCH(int, n);
        SetFreeMove(false);
        NewGame(n);
        TForm1& f = F();
        for (int corner = 0; corner < 4; ++corner) {
            const auto neighbours = I::Neighbours(f);
            const int cell = *std::max_element(neighbours.begin(), neighbours.end());
            Click(Inside(f, cell, corner & 1, corner >> 1));
            QCOMPARE(I::BlankIndex(f), cell);
        }
    }

    void aDropLandsOnTheTileUnderThePointer_data() { aClickAtACellsEdgeSlidesThatTile_data(); }
    void aDropLandsOnTheTileUnderThePointer()
    {
        QFETCH(int, n);
        SetFreeMove(false);
        NewGame(n);
        SetFreeMove(true);
        TForm1& f = F();
        const int from = 0, last = n * n - 1;
        for (int to : {1, n, last}) {
            const QStringList before = I::Labels(f);
            Drag(Inside(f, from, 0, 0), Inside(f, to, 1, 1));
            QStringList expected = before;
            expected.swapItemsAt(from, to);
            QCOMPARE(I::Labels(f), expected);
        }
    }
};

PUZZLE_TEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
