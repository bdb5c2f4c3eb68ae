// Loading picture files: what decodes, and how every kind of bad file fails.
#include "tests/support/TestSupport.h"

#include "rules/Geometry.h"
#include "window/BuiltInPictures.h"

#include "toolkit/BitmapFile.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QRgb Pattern(int x, int y) { return qRgb(x * 7 % 256, y * 13 % 256, (x + y) % 256); }

void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void Put16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

const QList<QRgb> kPalette {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};

} // namespace

class TestBitmapFile : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        WriteFile(path, bytes);
        return path;
    }

private slots:
    void decodesPixelsExactly()
    {
        const QImage image = LoadBitmapFile(Write("good.bmp", MakeBmp24(33, 17, Pattern)));
        QCOMPARE(image.size(), QSize(33, 17));
        for (int y = 0; y < 17; ++y)
            for (int x = 0; x < 33; ++x)
                QCOMPARE(image.pixel(x, y), Pattern(x, y));
    }

    // A file larger than one piece is read piece by piece: a cut that hops
    // from row to row and the whole picture must both land where they
    // belong.
    void largeFilesReadInPieces()
    {
        const int w = 1500, h = 1200; // over 5 MB
        BitmapFile file(Write("large.bmp", MakeBmp24(w, h, Pattern)));
        const QImage cut = file.Cut(QRect(700, 300, 512, 512));
        QCOMPARE(cut.size(), QSize(512, 512));
        for (int y = 0; y < 512; y += 7)
            for (int x = 0; x < 512; x += 5)
                QCOMPARE(cut.pixel(x, y), Pattern(700 + x, 300 + y));
        const QImage whole = file.Whole();
        for (int y = 0; y < h; y += 13)
            for (int x = 0; x < w; x += 11)
                QCOMPARE(whole.pixel(x, y), Pattern(x, y));
    }

    // Another program may cut a file short while the game reads it: the
    // picture is refused like any short file, or is the picture as it was
    // read before the cut, and the game lives on.
    void aFileCutShortWhileOpenIsRefusedOrWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("scaled");
        QTest::newRow("small, scaled") << 64 << true;
        QTest::newRow("small, cut") << 64 << false;
        QTest::newRow("large, scaled") << 1500 << true;
        QTest::newRow("large, cut") << 1500 << false;
    }
    void aFileCutShortWhileOpenIsRefusedOrWhole()
    {
        QFETCH(int, width);
        QFETCH(bool, scaled);
        const QByteArray bytes = MakeBmp24(width, 1200, Pattern);
        auto draw = [scaled](BitmapFile& f) {
            return scaled ? f.Fit(512, 512) : f.Cut(QRect(0, 0, 512, 512));
        };
        BitmapFile intact(Write("intact.bmp", bytes));
        const QImage expected = draw(intact);
        const QString path = Write("shrinking.bmp", bytes);
        BitmapFile file(path);
        QVERIFY(QFile::resize(path, 100));
        try {
            QCOMPARE(draw(file), expected);
        } catch (const EInvalidGraphic&) {}
    }

    // A file read once, then changed under its name: one put in its place,
    // or the name removed, leaves the file read as it was; one written over,
    // even at the same size and time, is refused.
    void aFileChangedSinceItWasReadIsItselfOrRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("scaled");
        QTest::addColumn<bool>("kept");
        for (const bool scaled : {true, false}) {
            const char* how = scaled ? "scaled" : "cut";
            QTest::addRow("its name removed, %s", how) << "remove" << scaled << true;
            QTest::addRow("another put in its place, %s", how) << "rename" << scaled << true;
            QTest::addRow("written over by another size, %s", how) << "write" << scaled << false;
            QTest::addRow("written over, same size and time, %s", how)
                << "write alike" << scaled << false;
            // What the status cannot show, down to a byte, or two pixels
            // trading places a multiple of 16 bytes apart, which leaves every
            // plain sum of the file's words as it was.
            QTest::addRow("one byte written over, same time, %s", how) << "byte" << scaled << false;
            QTest::addRow("two pixels swapped, same time, %s", how) << "swap" << scaled << false;
        }
    }
    void aFileChangedSinceItWasReadIsItselfOrRefused()
    {
        QFETCH(QString, change);
        QFETCH(bool, scaled);
        QFETCH(bool, kept);
        auto mirrored = [](int x, int y) { return Pattern(y, x); };
        const QByteArray alike = MakeBmp24(700, 600, mirrored);
        const QByteArray other = MakeBmp24(300, 200, mirrored);
        auto draw = [scaled](BitmapFile& f) {
            return scaled ? f.Fit(512, 512) : f.Cut(QRect(0, 0, 512, 512));
        };
        const QByteArray original = MakeBmp24(700, 600, Pattern);
        const QString path = Write("changing.bmp", original);
        const QByteArray name = QFile::encodeName(path);
        BitmapFile file(path);
        const QImage first = draw(file);
        struct stat before {};
        QCOMPARE(::stat(name.constData(), &before), 0);
        if (change == "remove") {
            QVERIFY(QFile::remove(path));
        } else if (change == "rename") {
            const QString next = Write("next.bmp", alike);
            QCOMPARE(std::rename(QFile::encodeName(next).constData(), name.constData()), 0);
        } else {
            QByteArray changed = change == "write" ? other
                : change == "write alike"          ? alike
                                                   : original;
            const int pixels = 54 + 3 * (700 * 300 + 350); // mid-picture
            if (change == "byte")
                changed[pixels + 1] = char(changed[pixels + 1] ^ 0x10);
            if (change == "swap")
                for (int i = 0; i < 3; ++i)
                    std::swap(changed[pixels + i], changed[pixels + 3 * 16 + i]);
            QVERIFY(changed != original || change == "write alike");
            WriteFile(path, changed);
            if (change != "write") {
                const timespec times[2] = {before.st_atim, before.st_mtim};
                QCOMPARE(::utimensat(AT_FDCWD, name.constData(), times, 0), 0);
            }
        }
        if (kept)
            QCOMPARE(draw(file), first);
        else
            QVERIFY_THROWS_EXCEPTION(EInvalidGraphic, draw(file));
    }

    void sixteenBitChannelsAreScaledNotShifted()
    {
        // 5-5-5: full red, full green, half blue, nothing.
        const QByteArray row = Bytes({0x00, 0x7C, 0xE0, 0x03, 0x10, 0x00, 0x00, 0x00});
        const QImage image = LoadBitmapFile(Write("rgb16.bmp", MakeBmp(4, 1, 16, 0, {}, row)));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(1, 0), qRgb(0, 255, 0));
        QCOMPARE(image.pixel(2, 0), qRgb(0, 0, 132)); // 16 x 255 / 31, rounded
        QCOMPARE(image.pixel(3, 0), qRgb(0, 0, 0));
    }

    void rleSkipsAreTransparentAndBadIndexesBlack()
    {
        // 4 x 3, bottom row first: a run of 2, a delta of (1, 1), 1 pixel, end of
        // line, then index 7 (beyond the palette) and an early end of bitmap.
        const QByteArray stream = Bytes({2, 0, 0, 2, 1, 1, 1, 2, 0, 0, 1, 7, 0, 1});
        const QImage image =
            LoadBitmapFile(Write("rle8.bmp", MakeBmp(4, 3, 8, 1, kPalette, stream)));
        QCOMPARE(image.size(), QSize(4, 3));
        QVERIFY(image.hasAlphaChannel());
        const QRgb clear = 0;
        const QRgb expected[3][4] = {
            {qRgb(0, 0, 0), clear, clear, clear},             // top: index 7, then skipped
            {clear, clear, clear, qRgb(0, 0, 255)},           // after the delta
            {qRgb(255, 0, 0), qRgb(255, 0, 0), clear, clear}, // bottom: the run
        };
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const QRgb got = image.pixel(x, y);
                QVERIFY2(got == expected[y][x] || (qAlpha(got) == 0 && qAlpha(expected[y][x]) == 0),
                         qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(got, 8, 16)));
            }
    }

    // What files in the wild do and every other reader accepts: runs cut at
    // the row's end, a delta out of the image ending it, a stream that stops
    // after an end of line. Rows are given top first; '.' is transparent.
    void rleLeniencies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("run past the row")
            << MakeBmp(4, 2, 8, 1, kPalette, Bytes({9, 0, 0, 1})) << QStringList {"....", "RRRR"};
        QTest::newRow("absolute run past the row")
            << MakeBmp(4, 1, 8, 1, kPalette, Bytes({0, 5, 0, 1, 2, 0, 1, 0, 0, 1}))
            << QStringList {"RGBR"};
        QTest::newRow("RLE4 pair past an odd width")
            << MakeBmp(3, 1, 4, 2, kPalette, Bytes({4, 0x01, 0, 1})) << QStringList {"RGR"};
        QTest::newRow("delta out of the image")
            << MakeBmp(4, 2, 8, 1, kPalette, Bytes({1, 2, 0, 2, 5, 0, 2, 1, 0, 1}))
            << QStringList {"....", "B..."};
        QTest::newRow("delta past the top")
            << MakeBmp(4, 2, 8, 1, kPalette, Bytes({1, 1, 0, 2, 0, 3, 2, 1, 0, 1}))
            << QStringList {"....", "G..."};
        QTest::newRow("no end of bitmap after the last line")
            << MakeBmp(4, 2, 8, 1, kPalette, Bytes({2, 0, 0, 0, 4, 1, 0, 0}))
            << QStringList {"GGGG", "RR.."};
        QTest::newRow("stops after an end of line")
            << MakeBmp(4, 2, 8, 1, kPalette, Bytes({2, 0, 0, 0})) << QStringList {"....", "RR.."};
    }
    void rleLeniencies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, rows);
        const QImage image = LoadBitmapFile(Write("lenient.bmp", bytes));
        QCOMPARE(image.height(), rows.size());
        const QMap<QChar, QRgb> colours {
            {'R', qRgb(255, 0, 0)}, {'G', qRgb(0, 255, 0)}, {'B', qRgb(0, 0, 255)}};
        for (int y = 0; y < rows.size(); ++y) {
            QCOMPARE(image.width(), rows[y].size());
            for (int x = 0; x < image.width(); ++x) {
                const QRgb got = image.pixel(x, y);
                const bool ok =
                    rows[y][x] == '.' ? qAlpha(got) == 0 : got == colours.value(rows[y][x]);
                QVERIFY2(ok, qPrintable(QString("%1,%2: %3").arg(x).arg(y).arg(got, 8, 16)));
            }
        }
    }

    // A palette ends where the pixels begin, whatever the offset: cut to
    // nothing, every index lies beyond it.
    void paletteCutByThePixelOffset_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("pixels right after the header")
            << MakeBmp(2, 1, 8, 0, {}, Bytes({0, 1, 0, 0}));
        QByteArray oneFurther = MakeBmp(2, 1, 8, 0, {}, Bytes({0x55, 0, 1, 0, 0}));
        Put32(oneFurther, 10, 55);
        QTest::newRow("one byte further") << oneFurther;
        QByteArray partial = MakeBmp(2, 1, 8, 0, kPalette, Bytes({1, 2, 0, 0}));
        Put32(partial, 10, 54 + 4); // the offset keeps one of three colours
        partial.remove(54 + 4, 8);
        QTest::newRow("one colour kept") << partial;
    }
    void paletteCutByThePixelOffset()
    {
        QFETCH(QByteArray, bytes);
        const QImage image = LoadBitmapFile(Write("palette.bmp", bytes));
        QCOMPARE(image.size(), QSize(2, 1));
        QCOMPARE(image.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(image.pixel(1, 0), qRgb(0, 0, 0));
    }

    void invalidContentsFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray good = MakeBmp24(40, 30, Pattern);

        QImage png(8, 8, QImage::Format_RGB32);
        png.fill(Qt::red);
        QByteArray pngBytes;
        QBuffer buffer(&pngBytes);
        buffer.open(QIODevice::WriteOnly);
        png.save(&buffer, "PNG");

        QByteArray huge = good; // claims 100000 x 100000
        Put32(huge, 18, 100000);
        Put32(huge, 22, 100000);
        QByteArray negativeWidth = good;
        Put32(negativeWidth, 18, static_cast<quint32>(-40));
        QByteArray zeroHeight = good;
        Put32(zeroHeight, 22, 0);
        QByteArray planes = good;
        Put16(planes, 26, 2);
        QByteArray bitCount = good;
        Put16(bitCount, 28, 7);
        QByteArray headerSize = good;
        Put32(headerSize, 14, 41);
        QByteArray embeddedPng = good;
        Put32(embeddedPng, 30, 5);
        QByteArray offBits = good;
        Put32(offBits, 10, static_cast<quint32>(good.size() + 10));

        QTest::newRow("empty") << QByteArray();
        QTest::newRow("png renamed") << pngBytes;
        QTest::newRow("text") << QByteArray("BM but not a bitmap at all");
        QTest::newRow("header only") << good.left(54);
        QTest::newRow("truncated rows") << good.left(good.size() - 200);
        QTest::newRow("truncated header") << good.left(30);
        QTest::newRow("absurd size") << huge;
        QTest::newRow("negative width") << negativeWidth;
        QTest::newRow("zero height") << zeroHeight;
        QTest::newRow("two planes") << planes;
        QTest::newRow("7 bits") << bitCount;
        QTest::newRow("header size 41") << headerSize;
        QTest::newRow("embedded png") << embeddedPng;
        QTest::newRow("pixels past the end") << offBits;
        QTest::newRow("palette past the end")
            << MakeBmp(4, 4, 8, 0, kPalette, QByteArray(16, '\0'), 256).left(54 + 12);
        QTest::newRow("unknown compression") << MakeBmp(4, 1, 8, 9, kPalette, QByteArray(4, '\0'));
        QTest::newRow("RLE stream cut short") << MakeBmp(4, 2, 8, 1, kPalette, Bytes({2, 0, 0}));
        QTest::newRow("RLE top-down") << MakeBmp(4, -2, 8, 1, kPalette, Bytes({2, 0, 0, 1}));
        QTest::newRow("RLE with 24 bits") << MakeBmp(4, 2, 24, 1, {}, Bytes({2, 0, 0, 1}));
        QTest::newRow("bit fields with 8 bits")
            << MakeBmp(4, 2, 8, 3, kPalette, QByteArray(8, '\0'));
    }
    void invalidContentsFail()
    {
        QFETCH(QByteArray, bytes);
        const QString path = Write("bad.bmp", bytes);
        try {
            LoadBitmapFile(path);
            QFAIL("an invalid file decoded");
        } catch (const EInvalidGraphic& e) {
            QCOMPARE(e.Message(), QStringLiteral("Bitmap image is not valid"));
        }
    }

    void unopenableFilesNameTheirFullPath()
    {
        const QString missing = dir.filePath("missing.bmp");
        const QString folder = dir.filePath("folder.bmp");
        QVERIFY(QDir().mkpath(folder));
        QStringList cases {missing, folder};
        const QString locked = Write("locked.bmp", MakeBmp24(4, 4, Pattern));
        QFile::setPermissions(locked, QFileDevice::Permissions());
        if (geteuid() != 0)
            cases << locked;
        else
            qInfo("running as root: an unreadable file cannot be made, that case is skipped");
        for (const QString& path : cases) {
            try {
                LoadBitmapFile(path);
                QFAIL(qPrintable("opened " + path));
            } catch (const EFOpenError& e) {
                QCOMPARE(e.Message(), "Cannot open file " + path);
            }
        }
        // A relative name is reported with the full path it stands for.
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        try {
            LoadBitmapFile(QStringLiteral("missing.bmp"));
            QFAIL("opened a missing file");
        } catch (const EFOpenError& e) {
            QCOMPARE(e.Message(), "Cannot open file " + missing);
        }
        QDir::setCurrent(before);
    }

    // Each holds twice the square's pixels on its short side, so a screen at twice the density
    // still gets a pixel of the picture for each of its own.
    void builtInPicturesLoad()
    {
        const QDir bin(QCoreApplication::applicationDirPath());
        for (const TBuiltInPicture& picture : BuiltInPictures) {
            const QImage image = LoadBitmapFile(bin.filePath(QString::fromUtf8(picture.file)));
            QVERIFY2(std::min(image.width(), image.height()) >= 2 * rules::SquareSize,
                     picture.file);
        }
    }
};

PUZZLE_TEST_MAIN(TestBitmapFile)
#include "tst_bitmapfile.moc"
