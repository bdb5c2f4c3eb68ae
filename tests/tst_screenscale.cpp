// The window moved to a screen of another scale: the pictures are drawn anew
// at the new resolution, and the game on the board goes on untouched.
#include "tests/support/GameFixture.h"
#include "tests/support/ScreenPixels.h"

#include "rules/Geometry.h"
#include "toolkit/BitmapFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <qpa/qplatformnativeinterface.h>
#include <QWidget>

#include <cstdio>

using I = TForm1Inspector;

namespace {

// The offscreen platform's screens, as its native interface describes them.
QJsonObject Configuration()
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto get = reinterpret_cast<QJsonObject (*)(QPlatformNativeInterface*)>(
        native->nativeResourceForIntegration("configuration"));
    return get(native);
}

void Configure(const QJsonObject& configuration)
{
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    auto set = reinterpret_cast<void (*)(QJsonObject, QPlatformNativeInterface*)>(
        native->nativeResourceForIntegration("setConfiguration"));
    set(configuration, native);
}

// What the player has on the board, pictures aside.
struct Board {
    QStringList labels;
    std::vector<QRect> places;
    std::vector<const TControl*> tiles;
    int blank = 0;
    TDateTime start = 0;
    bool operator==(const Board&) const = default;

    static Board Of(TForm1& f)
    {
        Board b;
        b.labels = I::Labels(f);
        for (int c = 0; c < I::Tiles(f).Count(); ++c) {
            const TControl* t = I::Tile(f, c);
            b.places.emplace_back(t->Left(), t->Top(), t->Width(), t->Height());
            b.tiles.push_back(t);
        }
        b.blank = I::BlankIndex(f);
        b.start = I::StartTime(f);
        return b;
    }
};

} // namespace

class TestScreenScale : public GameFixture {
    Q_OBJECT

    QJsonObject original;
    QString picture;
    QByteArray pictureBytes;

    // Moves the window onto the screen at x (the first at 0, the second at
    // 1000) and waits for its new ratio and its own size there: from Qt 6.8
    // the window first keeps its device pixels, and gets its size back only
    // after it has asked for it.
    bool MoveTo(int x, qreal ratio)
    {
        QWidget* w = form->Widget();
        w->move(x + 20, 20);
        return QTest::qWaitFor([&] {
            return w->devicePixelRatioF() == ratio && w->size() == w->minimumSize()
                && w->windowHandle()->size() == w->minimumSize();
        });
    }
    // A second screen at x = 1000, 2000 x 2000, of dpi (96 at a scale of 1).
    void AddScreen(int dpi)
    {
        QJsonObject config = original;
        QJsonArray screens = config[QLatin1String("screens")].toArray();
        QJsonObject second = screens[0].toObject();
        second[QLatin1String("name")] = QStringLiteral("second");
        second[QLatin1String("x")] = 1000;
        second[QLatin1String("width")] = 2000;
        second[QLatin1String("height")] = 2000;
        second[QLatin1String("logicalDpi")] = dpi;
        screens.append(second);
        config[QLatin1String("screens")] = screens;
        Configure(config);
    }
    QImage Square(qreal ratio) const
    {
        const int side = qRound(rules::SquareSize * ratio);
        return BitmapFile(picture).Fit(side, side);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ShowGame());
        original = Configuration();
        QVERIFY(!original.isEmpty());
        picture = folder->path(QStringLiteral("detail.bmp"));
        const QImage detail = FineDetail(1024, 1024);
        pictureBytes = MakeBmp24(1024, 1024, [&](int x, int y) { return detail.pixel(x, y); });
        WriteFile(picture, pictureBytes);
        ui.fileAnswers.push_back(picture);
        ChooseWithKeyboard(F().ComboBox2, OwnFileItem);
        QCOMPARE(I::PictureFile(F()), picture);
    }
    void cleanup() { Configure(original); }
    void cleanupTestCase() { form.reset(); }

    void movingToAnotherScaleRedrawsThePicturesOnly_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("n");
        QTest::newRow("200 %, 3 x 3") << 192 << 3;
        QTest::newRow("150 %, 5 x 5") << 144 << 5;
        QTest::newRow("125 %, 9 x 9") << 120 << 9;
    }
    void movingToAnotherScaleRedrawsThePicturesOnly()
    {
        QFETCH(int, dpi);
        QFETCH(int, n);
        const qreal ratio = dpi / 96.0;
        QVERIFY(MoveTo(0, 1.0));
        NewGame(n);
        TForm1& f = F();
        for (int slide = 0; slide < 2; ++slide) {
            const auto neighbours = I::Neighbours(f);
            Click(CellCentre(f, *std::max_element(neighbours.begin(), neighbours.end())));
        }
        const Board before = Board::Of(f);
        QCOMPARE(BoardFault(f, Square(1.0)), QString());

        AddScreen(dpi);

        QVERIFY(MoveTo(1000, ratio));
        QCOMPARE(Board::Of(f), before);
        QCOMPARE(BoardFault(f, Square(ratio)), QString());
        QVERIFY(Timer1Running());

        QVERIFY(MoveTo(0, 1.0));
        QCOMPARE(Board::Of(f), before);
        QCOMPARE(BoardFault(f, Square(1.0)), QString());
        QVERIFY(ui.errors.empty());
    }

    // The picture's file changed since the game began: the game's picture is
    // still the one it was dealt from, and no box interrupts the move. A file
    // the game still holds open (its name removed, or another file put in
    // its place) is drawn anew at the new scale; one written over leaves the
    // pictures drawn for the old screen, scaled.
    void aGameKeepsItsPictureWhateverBecomesOfItsFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("drawnAnew");
        QTest::newRow("its name removed") << "remove" << true;
        QTest::newRow("another bitmap put in its place") << "rename other" << true;
        QTest::newRow("one of the same size put in its place") << "rename alike" << true;
        QTest::newRow("another bitmap written over it") << "write other" << false;
        QTest::newRow("one of the same size written over it") << "write alike" << false;
    }
    void aGameKeepsItsPictureWhateverBecomesOfItsFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, drawnAnew);
        QVERIFY(MoveTo(0, 1.0));
        NewGame(3);
        TForm1& f = F();
        const Board before = Board::Of(f);
        const std::vector<QImage> shown = Pictures(f);
        const QImage square = Square(2.0);

        const QImage detail = FineDetail(1024, 1024);
        const QByteArray replacement = change.endsWith(QLatin1String("alike"))
            ? MakeBmp24(1024, 1024, [&](int x, int y) { return detail.pixel(y, x) ^ 0xFFFFFFu; })
            : MakeBmp24(300, 200, [](int x, int y) { return qRgb(x, y, 40); });
        if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(picture));
        } else if (change.startsWith(QLatin1String("rename"))) {
            const QString next = picture + QStringLiteral(".next");
            WriteFile(next, replacement);
            QCOMPARE(std::rename(QFile::encodeName(next).constData(),
                                 QFile::encodeName(picture).constData()),
                     0);
        } else {
            WriteFile(picture, replacement);
        }
        AddScreen(192);
        QVERIFY(MoveTo(1000, 2.0));
        WriteFile(picture, pictureBytes);
        QCOMPARE(Board::Of(f), before);
        QVERIFY(ui.errors.empty());
        if (drawnAnew) {
            QCOMPARE(BoardFault(f, square), QString());
            return;
        }
        QVERIFY(Pictures(f) == shown);
        // The window shows them enlarged: a tile's colours on the new screen
        // are on average those of its picture.
        const int cell = I::BlankIndex(f) == 0 ? 1 : 0;
        const TControl* tile = I::Tile(f, cell);
        const QRect inside(tile->Left() + 2, tile->Top() + 2, tile->Width() - 4,
                           tile->Height() - 4);
        const QImage shot = f.Widget()->grab().toImage();
        const QImage tileShown = shown[std::size_t(2 + cell)];
        const QRgb got = Mean(shot, OnDevice(inside, 2.0));
        const QRgb want = Mean(tileShown, inside.translated(-tile->Left(), -tile->Top()));
        QVERIFY2(qAbs(qRed(got) - qRed(want)) < 8 && qAbs(qGreen(got) - qGreen(want)) < 8
                     && qAbs(qBlue(got) - qBlue(want)) < 8,
                 "the tile does not show its own part of the picture");
    }

private:
    bool Timer1Running() { return F().Timer1->Enabled(); }
    static QRgb Mean(const QImage& image, const QRect& r)
    {
        qint64 red = 0, green = 0, blue = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QRgb c = image.pixel(x, y);
                red += qRed(c), green += qGreen(c), blue += qBlue(c);
            }
        const qint64 n = std::max<qint64>(1, qint64(r.width()) * r.height());
        return qRgb(int(red / n), int(green / n), int(blue / n));
    }
    // The square, the preview and every tile's picture, as drawn now.
    static std::vector<QImage> Pictures(TForm1& f)
    {
        std::vector<QImage> pictures {f.Image1->Picture()->Graphic()->Image(),
                                      f.Image2->Picture()->Graphic()->Image()};
        for (int c = 0; c < I::Tiles(f).Count(); ++c)
            pictures.push_back(static_cast<TImage*>(I::Tile(f, c))->Picture()->Graphic()->Image());
        return pictures;
    }
};

PUZZLE_TEST_MAIN(TestScreenScale)
#include "tst_screenscale.moc"
