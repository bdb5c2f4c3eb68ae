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

    // Moves the window onto the screen at x (the first at 0, the second at
    // 1000) and waits for its new ratio.
    bool MoveTo(int x, qreal ratio)
    {
        form->Widget()->move(x + 20, 20);
        return QTest::qWaitFor([&] { return form->Widget()->devicePixelRatioF() == ratio; });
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
        WriteFile(picture, MakeBmp24(1024, 1024, [&](int x, int y) { return detail.pixel(x, y); }));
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

    // The picture's file gone since the game began: the pictures drawn for
    // the old screen stay, scaled, and no box interrupts the move.
    void aPictureNoLongerThereKeepsTheOldPictures()
    {
        QVERIFY(MoveTo(0, 1.0));
        NewGame(3);
        TForm1& f = F();
        const Board before = Board::Of(f);
        const QString gone = picture + QStringLiteral(".kept");
        QVERIFY(QFile::rename(picture, gone));
        AddScreen(192);
        QVERIFY(MoveTo(1000, 2.0));
        QVERIFY(QFile::rename(gone, picture));
        QCOMPARE(Board::Of(f), before);
        QVERIFY(ui.errors.empty());
        // Every tile still shows its part of the picture, enlarged.
        const QImage shot = f.Widget()->grab().toImage();
        const QImage square = Square(2.0);
        const QPoint centre = CellCentre(f, 0) * 2;
        const int home = I::Tiles(f).Get(0).toInt() - 1, side = rules::TileSide(3);
        const QPoint inSquare = QPoint(home % 3 * side + side / 2, home / 3 * side + side / 2) * 2;
        const QRgb got = shot.pixel(centre), want = square.pixel(inSquare);
        QVERIFY2(qAbs(qRed(got) - qRed(want)) < 80 && qAbs(qBlue(got) - qBlue(want)) < 80,
                 "the tile does not show its own part of the picture");
    }

private:
    bool Timer1Running() { return F().Timer1->Enabled(); }
};

PUZZLE_TEST_MAIN(TestScreenScale)
#include "tst_screenscale.moc"
