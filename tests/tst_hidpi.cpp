// The game at a display scale (QT_SCALE_FACTOR, set by CTest for each run):
// the pictures at the screen's own resolution, each tile over exactly the
// device pixels of its cell; and clicks and drops on the tile under the
// pointer, right up to the edges of the cells, where rounding to device
// pixels could misplace them.
#include "tests/support/GameFixture.h"
#include "tests/support/ScreenPixels.h"

#include "rules/Geometry.h"
#include "toolkit/BitmapFile.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/PictureDialog.h"

#include <QLabel>

#include <memory>
#include <vector>

using I = TForm1Inspector;

namespace {

// A point one pixel inside a corner of a cell: dx, dy of 0 the top left,
// 1 the bottom right.
QPoint Inside(TForm1& f, int cell, int dx, int dy)
{
    // Logical coordinates of one pixel inside a corner. For cell 5 with n 3, the column is 5 % 3 =
    // 2 and the row is 5 / 3 = 1, so x is 2·side + 1, or 2·side + side − 2 for the right. side − 2
    // is one short of the cell's last pixel, side − 1.
    const int n = I::Cuts(f), side = rules::TileSide(n);
    return QPoint(cell % n * side + (dx ? side - 2 : 1),
                  rules::BoardTop + cell / n * side + (dy ? side - 2 : 1));
}

} // namespace

// Needs QT_SCALE_FACTOR in the environment, as initTestCase checks; each test works in logical
// coordinates and checks the result in device pixels.
class TestHiDpi : public GameFixture {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(ShowGame());
        // An unset variable reads as 1. The widget's ratio must equal it, so a run at the wrong
        // scale fails here rather than in a later comparison.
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
        // Shares the n column, so this test runs on boards of 3, 4, 5 and 9.
        aClickAtACellsEdgeSlidesThatTile_data();
    }
    void theBoardShowsThePictureAtTheScreensResolution()
    {
        QFETCH(int, n);
        const QString path = folder->path(QStringLiteral("detail.bmp"));
        SetFreeMove(false);
        // The picture chosen in one row stays for the next. The dialog is used only when another
        // picture is showing, and fileAnswers queues the path the recording UI answers with.
        if (I::PictureFile(F()) != path) {
            ui.fileAnswers.push_back(path);
            ChooseWithKeyboard(F().ComboBox2, OwnFileItem);
            QCOMPARE(I::PictureFile(F()), path);
        }
        NewGame(n);
        // The square's side in device pixels. At a scale of 1.5, a logical side of 100 would
        // become 150.
        const int side = qRound(rules::SquareSize * form->Widget()->devicePixelRatioF());
        const QImage square = BitmapFile(path).Fit(side, side);
        QCOMPARE(BoardFault(F(), square), QString());

        TForm1& f = F();
        // Three slides, each of the highest-numbered neighbour of the blank. Then two free-move
        // swaps check that moved tiles still cover their cells exactly.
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
        // Waits up to 30 seconds, with events processed meanwhile, for the preview to hold a
        // pixmap.
        QTRY_VERIFY_WITH_TIMEOUT(!preview->pixmap().isNull(), 30000);
        const qreal ratio = preview->devicePixelRatioF();
        // The preview's logical side of 176 in device pixels; at 1.5 this is 264.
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
            // The top-left 512 × 512 quadrant is a gradient of x / 2 and y / 2, which stays within
            // 0–255. Everything else is pure blue, so a board showing any blue shows more than
            // that corner.
            return x < 512 && y < 512 ? qRgb(x / 2, y / 2, 40) : qRgb(0, 0, 255);
        };
        WriteFile(path, MakeBmp24(1024, 1024, pixel));
        SetFreeMove(false);
        ClickBox(F().CheckBox4);
        // The first click must leave the box unchecked before the picture is chosen; this checks
        // that it did.
        QVERIFY(!F().CheckBox4->Checked());
        ui.fileAnswers.push_back(path);
        ChooseWithKeyboard(F().ComboBox2, OwnFileItem);
        ClickBox(F().CheckBox4);
        QCOMPARE(I::PictureFile(F()), path);

        const QImage square = F().Image1->Picture()->Bitmap()->Image();
        const int side = qRound(rules::SquareSize * form->Widget()->devicePixelRatioF());
        QCOMPARE(square.size(), QSize(side, side));
        // Averages the device-size square back to logical size. It is then sampled every 7 pixels
        // with a tolerance of 2 per channel, to allow for the averaging.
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

    // Tiles of an odd width side by side, as a board whose side the tiles
    // do not divide evenly would lay them: at 150 % their device widths are
    // 128 and 127, yet both frames are the screen's width.
    void oddWidthTilesAreFramedAlikeWhereverTheyStand()
    {
        // Tiles at logical left 0, 85 and 170 start at device 0, 127.5 and 255 at 150 %, so each
        // tile's edges round to device pixels differently.
        const int side = 85, count = 3;
        TBitmap picture;
        picture.SetSize(side * count, side);
        std::vector<std::unique_ptr<TImage>> tiles;
        for (int i = 0; i < count; ++i) {
            auto tile = std::make_unique<TImage>(nullptr);
            tile->SetParent(&F());
            tile->SetLeft(side * i);
            tile->SetTop(rules::BoardTop);
            tile->SetWidth(side);
            tile->SetHeight(side);
            tile->Canvas()->CopyRect(Rect(0, 0, side, side), picture.Canvas(),
                                     Rect(side * i, 0, side * (i + 1), side));
            tile->Canvas()->Brush()->Color = clSilver;
            tile->Canvas()->FrameRect(Rect(0, 0, side, side), rules::TileFrameWidth);
            // Raised so each tile lies over the game's own tiles at the same place, which would
            // otherwise hide it from the grab.
            tile->BringToFront();
            tiles.push_back(std::move(tile));
        }
        const QImage shot = F().Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const qreal ratio = shot.devicePixelRatio();
        // The frame's width in device pixels at this ratio; every tile must show exactly this
        // width on each side.
        const int frame = TileFrameAt(ratio);
        QVERIFY(frame > 0);
        for (int i = 0; i < count; ++i) {
            const QRect place = OnDevice(QRect(side * i, rules::BoardTop, side, side), ratio);
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x) {
                    // A pixel belongs to the frame when it lies within frame device pixels of any
                    // edge of the tile's device rectangle. Inside, every pixel must read pure
                    // white.
                    const bool onFrame = x < place.left() + frame || x > place.right() - frame
                        || y < place.top() + frame || y > place.bottom() - frame;
                    const QRgb want = onFrame ? qRgb(0xC0, 0xC0, 0xC0) : qRgb(0xFF, 0xFF, 0xFF);
                    // The failure message gives the pixel as six hexadecimal digits with its alpha
                    // byte masked off.
                    QVERIFY2(shot.pixel(x, y) == want,
                             qPrintable(QStringLiteral("tile %1 (%2 device pixels wide) at "
                                                       "device %3,%4: %5")
                                            .arg(i)
                                            .arg(place.width())
                                            .arg(x)
                                            .arg(y)
                                            .arg(shot.pixel(x, y) & 0xFFFFFF, 6, 16)));
                }
        }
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
        // corner & 1 picks the right side and corner >> 1 the bottom, so corners 0 to 3 are
        // top-left, top-right, bottom-left and bottom-right. Neighbours are recomputed because
        // each slide moves the blank.
        for (int corner = 0; corner < 4; ++corner) {
            const auto neighbours = I::Neighbours(f);
            const int cell = *std::max_element(neighbours.begin(), neighbours.end());
            Click(Inside(f, cell, corner & 1, corner >> 1));
            // The clicked tile slid, so the blank now stands where that tile was.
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
        // Drags cell 0 onto the next cell, the first cell of the second row and the last cell.
        // Each drag compares against a swap computed from the labels just before it.
        const int from = 0, last = n * n - 1;
        for (int to : {1, n, last}) {
            const QStringList before = I::Labels(f);
            // From one pixel inside the top-left of the source to one pixel inside the
            // bottom-right of the target, the points where rounding to device pixels is most
            // likely to pick the neighbouring cell.
            Drag(Inside(f, from, 0, 0), Inside(f, to, 1, 1));
            QStringList expected = before;
            expected.swapItemsAt(from, to);
            QCOMPARE(I::Labels(f), expected);
        }
    }
};

PUZZLE_TEST_MAIN(TestHiDpi)
#include "tst_hidpi.moc"
