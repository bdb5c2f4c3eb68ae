// Building a new game from a picture: the square, the preview, the tiles and
// their places, and pictures that fail to load.
#include "tests/support/GameFixture.h"

#include "rules/Geometry.h"

#include <QBuffer>

using I = TForm1Inspector;

namespace {

// Every pixel different enough to find its place again.
QRgb Marker(int x, int y) { return qRgb(x % 256, y % 256, (x / 256) * 64 + (y / 256) * 16 + 8); }

// Unpacks a canvas colour into a QRgb so it can be compared with Marker: red is the low byte,
// green the next and blue the third, so a TColor of 0x0000FF reads back as qRgb(255, 0, 0).
QRgb Pixel(const TCanvas* canvas, int x, int y)
{
    const TColor c = canvas->Pixels(x, y);
    return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

} // namespace

// Every case works on the one form shown in initTestCase, so a case that toggles CheckBox4 puts it
// back on before it ends, and later cases start from the same setting.
class TestNewGame : public GameFixture {
    Q_OBJECT

    // A new game from a file of one's own, chosen in the dialog.
    void PlayOwnFile(const QString& path)
    {
        // The answer is queued before the own-file item is chosen, because choosing it opens the
        // dialog at once and the dialog takes the next queued path.
        ui.fileAnswers.push_back(path);
        ChooseWithKeyboard(form->ComboBox2, OwnFileItem);
    }
    // Writes a 24-bit bitmap of w by h whose pixel at x, y is pixel(x, y) into the test folder and
    // returns its full path for PlayOwnFile.
    QString Fixture(const QString& name, int w, int h, QRgb (*pixel)(int, int))
    {
        const QString path = folder->path(name);
        WriteFile(path, MakeBmp24(w, h, pixel));
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(ShowGame()); }
    void cleanupTestCase() { form.reset(); }
    // Clears the recorded errors so that counts such as exactly one error in
    // aPictureThatFailsCostsNothing cover only the current case.
    void init() { ui.errors.clear(); }

    // The shuffle is seeded with the tick count: the same tick must deal
    // the board it always has, so a seed reported by a player still means
    // the board they saw.
    void aSeedDealsTheSameBoardAsEver_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<quint32>("tick");
        QTest::addColumn<int>("blank");
        QTest::addColumn<QString>("labels");
        // Each row holds the tick, the blank's cell and the labels row by row; the blank always
        // holds n * n: in the 9 x 9 row, cell 34 holds 81.
        QTest::newRow("3 x 3") << 3 << 4242u << 1 << "5,9,2,7,3,8,4,1,6";
        QTest::newRow("4 x 4") << 4 << 4243u << 0 << "16,3,8,15,7,9,14,5,12,13,1,6,10,2,11,4";
        QTest::newRow("9 x 9")
            << 9 << 4245u << 34
            << "16,55,33,26,72,78,54,37,40,12,51,17,67,62,14,9,56,64,24,19,35,1,27,68,11,43,66,"
               "74,2,63,28,36,6,45,81,52,5,77,18,71,15,53,58,50,80,47,60,34,59,75,13,25,69,41,30,"
               "23,44,39,61,21,76,22,48,42,49,73,20,3,4,10,46,65,38,29,57,7,8,79,70,32,31";
    }
    void aSeedDealsTheSameBoardAsEver()
    {
        QFETCH(int, n);
        QFETCH(quint32, tick);
        QFETCH(int, blank);
        QFETCH(QString, labels);
        // The fake clock's tick is set before the choice because choosing a cut count deals a new
        // game seeded from it.
        clock.tick = tick;
        ChooseWithKeyboard(form->ComboBox1, CutsItem(n));
        QCOMPARE(I::BlankIndex(*form), blank);
        QCOMPARE(I::Labels(*form).join(','), labels);
    }

    void tilesCoverTheBoard_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<int>("size");
        // The size is 512 / n rounded down: 3 gives 170, so three tiles span 510 of the 512-pixel
        // square.
        QTest::newRow("3 - Easy") << 3 << 170;
        QTest::newRow("4 - Medium") << 4 << 128;
        QTest::newRow("5 - Hard") << 5 << 102;
        QTest::newRow("9 - OOXX") << 9 << 56;
    }
    void tilesCoverTheBoard()
    {
        QFETCH(int, n);
        QFETCH(int, size);
        ChooseWithKeyboard(form->ComboBox1, CutsItem(n));
        TForm1& f = *form;
        QCOMPARE(I::Cuts(f), n);
        QStringList labels = I::Labels(f);
        QCOMPARE(labels.size(), n * n);
        const int blank = I::BlankIndex(f);
        QCOMPARE(labels[blank], QString::number(n * n));
        int right = 0, bottom = 0;
        for (int cell = 0; cell < n * n; ++cell) {
            TControl* tile = I::Tile(f, cell);
            // A tile sits in column cell % n and row cell / n below the board's top: with n = 3,
            // cell 5 is at left 340 and top BoardTop + 170.
            QCOMPARE(QRect(tile->Left(), tile->Top(), tile->Width(), tile->Height()),
                     QRect(cell % n * size, rules::BoardTop + cell / n * size, size, size));
            QCOMPARE(tile->Visible(), cell != blank);
            right = std::max(right, tile->Left() + tile->Width());
            bottom = std::max(bottom, tile->Top() + tile->Height());
        }
        QCOMPARE(right, n * size); // the square less the strip on no tile
        QCOMPARE(bottom, rules::BoardTop + n * size);
        // Sorted as numbers, not strings, so "10" follows "9"; the labels must then be exactly 1
        // to n * n once each.
        std::sort(labels.begin(), labels.end(),
                  [](auto& a, auto& b) { return a.toInt() < b.toInt(); });
        for (int i = 0; i < n * n; ++i)
            QCOMPARE(labels[i], QString::number(i + 1));
        QVERIFY(f.Timer1->Enabled());
        QVERIFY(!I::Finished(f));
    }

    void tilesAreFramedCutsOfTheSquare_data()
    {
        QTest::addColumn<int>("n");
        QTest::newRow("3") << 3;
        QTest::newRow("9") << 9;
    }
    void tilesAreFramedCutsOfTheSquare()
    {
        QFETCH(int, n);
        // The cut count is set in the list rather than chosen as the player would, so the first
        // game is built when the own file is played.
        form->ComboBox1->SetItemIndex(CutsItem(n));
        PlayOwnFile(Fixture("marker.bmp", 512, 512, Marker));
        TForm1& f = *form;
        QCOMPARE(I::Cuts(f), n);
        // With n = 9 a tile is 56 pixels wide; its pixel x, y comes from the square at home % n *
        // 56 + x, home / n * 56 + y, except on its one-pixel frame.
        const int w = 512 / n;
        TCanvas* square = f.Image1->Canvas();
        for (int x = 0; x < 512; x += 37)
            for (int y = 0; y < 512; y += 41)
                QCOMPARE(Pixel(square, x, y), Marker(x, y)); // same size: copied as it is
        for (int cell = 0; cell < n * n; ++cell) {
            auto* tile = static_cast<TImage*>(I::Tile(f, cell));
            // A tile's home is its label less one: label 1 belongs in cell 0.
            const int home = I::Tiles(f).Get(cell).toInt() - 1;
            const TCanvas* canvas = tile->Canvas();
            QCOMPARE(canvas->Image().size(), QSize(w, w));
            for (int x = 0; x < w; ++x)
                for (int y = 0; y < w; ++y) {
                    const bool edge = x == 0 || y == 0 || x == w - 1 || y == w - 1;
                    const QRgb expected =
                        edge ? TileFrameRgb : Marker(home % n * w + x, home / n * w + y);
                    // One failure message per case, naming the tile and pixel, instead of a
                    // comparison per pixel over up to 81 tiles of 56 by 56.
                    if (Pixel(canvas, x, y) != expected)
                        QFAIL(qPrintable(QString("tile %1 pixel %2,%3").arg(home).arg(x).arg(y)));
                }
        }
        // The preview must be the square scaled to PreviewSize by area averaging; converting to
        // RGB32 keeps a difference of format from failing the comparison.
        const QImage preview = f.Image2->Picture()->Graphic()->Image();
        QCOMPARE(preview.size(), QSize(rules::PreviewSize, rules::PreviewSize));
        QCOMPARE(preview.convertToFormat(QImage::Format_RGB32),
                 AreaMean(square->Image(), rules::PreviewSize, rules::PreviewSize));
    }

    void autoScaleFitsOrCrops()
    {
        TForm1& f = *form;
        TCanvas* square = f.Image1->Canvas();
        QVERIFY(f.CheckBox4->Checked());
        // Four flat quadrants, stretched over the whole square.
        PlayOwnFile(Fixture("small.bmp", 100, 50, [](int x, int y) {
            // The 100 by 50 picture is stretched to 512 by 512, so its quadrants meet at 256; the
            // points 10 and 501 lie well inside each quadrant.
            return x < 50 ? (y < 25 ? qRgb(255, 0, 0) : qRgb(0, 255, 0))
                          : (y < 25 ? qRgb(0, 0, 255) : qRgb(255, 255, 0));
        }));
        QCOMPARE(Pixel(square, 10, 10), qRgb(255, 0, 0));
        QCOMPARE(Pixel(square, 10, 501), qRgb(0, 255, 0));
        QCOMPARE(Pixel(square, 501, 10), qRgb(0, 0, 255));
        QCOMPARE(Pixel(square, 501, 501), qRgb(255, 255, 0));

        // With auto-scale off, a larger picture is cropped: the top-left 512 by 512 of the 1024 by
        // 768 file is copied unchanged.
        QTest::mouseClick(f.CheckBox4->Widget(), Qt::LeftButton);
        QVERIFY(!f.CheckBox4->Checked());
        PlayOwnFile(Fixture("large.bmp", 1024, 768, Marker));
        for (int x = 0; x < 512; x += 17)
            for (int y = 0; y < 512; y += 19)
                QCOMPARE(Pixel(square, x, y), Marker(x, y));

        // Smaller than the square and not scaled: the rest stays white.
        PlayOwnFile(Fixture("small.bmp", 100, 50, Marker));
        QCOMPARE(Pixel(square, 99, 49), Marker(99, 49));
        QCOMPARE(Pixel(square, 100, 10), qRgb(255, 255, 255));
        QCOMPARE(Pixel(square, 10, 50), qRgb(255, 255, 255));
        QCOMPARE(Pixel(square, 511, 511), qRgb(255, 255, 255));
        QTest::mouseClick(f.CheckBox4->Widget(), Qt::LeftButton);
        QVERIFY(f.CheckBox4->Checked());
    }

    void pixelsTheFileLeavesOutAreWhite()
    {
        // 4 x 2 RLE: the bottom row red, the top row skipped by an early end.
        TForm1& f = *form;
        const QString path = folder->path("holes.bmp");
        // Bitmap rows run bottom-up, so the single run of four pixels fills the bottom row and the
        // end-of-bitmap escape leaves the top row unwritten.
        WriteFile(path, MakeBmp(4, 2, 8, 1, {qRgb(255, 0, 0)}, Bytes({4, 0, 0, 1})));
        TCanvas* square = f.Image1->Canvas();
        for (int round = 0; round < 2; ++round) { // auto-scale on, then off
            PlayOwnFile(path);
            QCOMPARE(I::PictureFile(f), path);
            if (round == 0) {
                // Auto-scale stretches the two rows over the square, so the top half stays white
                // and the bottom half is red.
                QCOMPARE(Pixel(square, 300, 100), qRgb(255, 255, 255));
                QCOMPARE(Pixel(square, 300, 400), qRgb(255, 0, 0));
            } else {
                // Unscaled, the 4 by 2 picture sits at the top-left: row 0 is the skipped row, row
                // 1 is red and row 2 lies outside the picture.
                QCOMPARE(Pixel(square, 2, 0), qRgb(255, 255, 255));
                QCOMPARE(Pixel(square, 2, 1), qRgb(255, 0, 0));
                QCOMPARE(Pixel(square, 2, 2), qRgb(255, 255, 255));
            }
            // Two rounds toggle auto-scale twice, leaving it on as the next check requires.
            QTest::mouseClick(f.CheckBox4->Widget(), Qt::LeftButton);
        }
        QVERIFY(f.CheckBox4->Checked());
    }

    void aPictureThatFailsCostsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes"); // empty name: a folder; null bytes: missing
        QTest::addColumn<bool>("unopenable");
        const QByteArray good = MakeBmp24(64, 64, Marker);
        // Bytes 18 to 21 and 22 to 25 of the bitmap header hold the width and height in
        // little-endian order; both are set to 100000.
        QByteArray absurd = good;
        absurd[18] = char(0xA0);
        absurd[19] = char(0x86);
        absurd[20] = char(0x01); // 100000 wide
        absurd[22] = char(0xA0);
        absurd[23] = char(0x86);
        absurd[24] = char(0x01);
        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::blue);
        QByteArray pngBytes;
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");
        // Unopenable rows write nothing: "missing" leaves no file and "directory" gets a folder by
        // that name; the rest are files whose contents are not a valid bitmap.
        QTest::newRow("missing") << "nowhere.bmp" << QByteArray() << true;
        QTest::newRow("directory") << "folder.bmp" << QByteArray() << true;
        QTest::newRow("png renamed") << "png.bmp" << pngBytes << false;
        QTest::newRow("truncated") << "cut.bmp" << good.left(good.size() / 2) << false;
        QTest::newRow("absurd header") << "absurd.bmp" << absurd << false;
        QTest::newRow("empty") << "empty.bmp" << QByteArray("") << false;
        // Its headers are fine; the stream breaks off inside its last row.
        QTest::newRow("RLE cut short halfway")
            << "rle.bmp"
            << MakeBmp(64, 64, 8, 1, {qRgb(255, 0, 0)},
                       Bytes({64, 0, 0, 0, 64, 0, 0, 0, 0, 9, 0, 0}))
            << false;
    }
    void aPictureThatFailsCostsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, unopenable);
        TForm1& f = *form;
        const QString path = folder->path(name);
        if (name == "folder.bmp")
            QVERIFY(QDir().mkpath(path));
        else if (!unopenable)
            WriteFile(path, bytes);

        ChooseWithKeyboard(f.ComboBox1, CutsItem(5)); // a 5 x 5 game of level 2
        ChooseWithKeyboard(f.ComboBox2, 1);
        // Five seconds of play on the running game, which a restarted game would not have, so the
        // snapshot would differ.
        clock.monotonic += 5000;
        const GameSnapshot before = GameSnapshot::Of(f);
        clock.now += 0.01; // a game started now would show another start time

        f.ComboBox1->SetItemIndex(CutsItem(9)); // the player has 9 showing when the file fails
        PlayOwnFile(path);
        // Exactly one error, titled with the application's title, with the open-failure text for
        // unopenable files and the invalid-bitmap text otherwise.
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(ui.errors[0].caption, Application->Title);
        QCOMPARE(ui.errors[0].text,
                 unopenable ? "Cannot open file " + path + "."
                            : QStringLiteral("Bitmap image is not valid."));
        QCOMPARE(GameSnapshot::Of(f), before); // lists back to 5 and level 2 included
        // The last level stays 1, the picture of the game that kept running.
        QCOMPARE(I::LastLevel(f), 1);

        // The game goes on: changing the cut count rebuilds it from its picture.
        ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
        // The rebuilt game uses picture 1, not the file that failed.
        QCOMPARE(I::Cuts(f), 3);
        QCOMPARE(I::PictureFile(f), folder->picture(1));
    }

    void aBuiltInPictureMissingDuringPlay()
    {
        TForm1& f = *form;
        ChooseWithKeyboard(f.ComboBox2, 0);
        const GameSnapshot before = GameSnapshot::Of(f);
        const QString third = folder->picture(2);
        // The third built-in picture is moved away only around the choice and restored before any
        // check, so a failing comparison does not leave it missing for later cases.
        QVERIFY(QFile::rename(third, third + ".away"));
        ChooseWithKeyboard(f.ComboBox2, 2);
        QVERIFY(QFile::rename(third + ".away", third));
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(ui.errors[0].text, "Cannot open file " + third + ".");
        QCOMPARE(GameSnapshot::Of(f), before);
        QCOMPARE(I::LastLevel(f), 0);
    }
};

PUZZLE_TEST_MAIN(TestNewGame)
#include "tst_newgame.moc"
