/*
 * Works out what a window grab must show at device resolution and finds the first pixel that
 * differs. OnDevice maps logical rectangles to device pixels by rounding each edge, and
 * TileFrameAt gives the frame width for the grab's scale. BoardFault walks every cell and then the
 * preview, comparing the grab with the square given, and uses AreaMean for the expected preview.
 */
#include "tests/support/ScreenPixels.h"

#include "rules/Geometry.h"
#include "tests/support/TestSupport.h"

#include <QWidget>

#include <algorithm>
#include <map>

QRect OnDevice(const QRect& r, qreal ratio)
{
    // Rounding the edges rather than the width keeps neighbours touching: at ratio 1.5, a rect at
    // left 1 and width 1 gives left qRound(1.5) = 2 and right edge qRound(3.0) = 3, so width 1,
    // and the next one starts at 3.
    const int left = qRound(r.left() * ratio), top = qRound(r.top() * ratio);
    return QRect(left, top, qRound((r.left() + r.width()) * ratio) - left,
                 qRound((r.top() + r.height()) * ratio) - top);
}

int TileFrameAt(qreal ratio)
{
    // The widths docs/PLATFORMS.md promises, rather than the toolkit's rule again.
    const std::map<qreal, int> frameOfScale {{1.0, 1}, {1.25, 1}, {1.5, 2}, {1.75, 2}, {2.0, 2}};
    // An exact match on the qreal key, so a ratio such as 1.3 finds nothing and gives 0, which
    // BoardFault reports instead of comparing.
    const auto known = frameOfScale.find(ratio);
    return known == frameOfScale.end() ? 0 : known->second;
}

QImage FineDetail(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The top bit of red flips with every column and the top bit of green with every row, so any
    // blend of two neighbours changes a colour.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb(((x * 7 + y * 3) & 0x7F) | (x & 1) << 7,
                                ((x * 2 + y * 5) & 0x7F) | (y & 1) << 7, (x ^ y) & 0xFF));
    return image;
}

namespace {

QString Where(const char* what, const QPoint& p, QRgb got, QRgb want)
{
    // Colours print as six hex digits with alpha masked off, e.g. 0xFFC0C0C0 as c0c0c0.
    return QStringLiteral("%1 at device %2,%3: %4, not %5")
        .arg(QLatin1String(what))
        .arg(p.x())
        .arg(p.y())
        .arg(got & 0xFFFFFF, 6, 16, QLatin1Char('0'))
        .arg(want & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

} // namespace

QString BoardFault(TForm1& f, const QImage& square)
{
    using I = TForm1Inspector;
    // RGB32 makes pixel() values comparable, and the grab's own ratio decides every device
    // rectangle below.
    const QImage shot = f.Widget()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = shot.devicePixelRatio();
    const int n = I::Cuts(f), side = rules::TileSide(n);
    const int frame = TileFrameAt(ratio);
    if (frame == 0)
        return QStringLiteral("no frame width known for the scale %1").arg(ratio);
    for (int cell = 0; cell < n * n; ++cell) {
        const TControl* tile = I::Tile(f, cell);
        // Labels count from 1, so label 5 belongs in cell 4.
        const int home = I::Tiles(f).Get(cell).toInt() - 1;
        const QRect place = OnDevice(QRect(tile->Left(), tile->Top(), side, side), ratio);
        // A hidden tile is the blank cell: every pixel must equal its centre pixel, the background
        // showing through.
        if (!tile->Visible()) {
            const QRgb behind = shot.pixel(place.center());
            for (int y = place.top(); y <= place.bottom(); ++y)
                for (int x = place.left(); x <= place.right(); ++x)
                    if (shot.pixel(x, y) != behind)
                        return Where("blank cell", QPoint(x, y), shot.pixel(x, y), behind);
            continue;
        }
        // The picture starts at the home cell's top-left corner in the square, rounded like the
        // tile; e.g. n = 3, home 4 is column 1, row 1, logical corner (side, side).
        const QPoint corner =
            OnDevice(QRect(home % n * side, home / n * side, 1, 1), ratio).topLeft();
        for (int y = place.top(); y <= place.bottom(); ++y) {
            for (int x = place.left(); x <= place.right(); ++x) {
                // The frame is `frame` pixels thick on each side: with frame 2 on a place spanning
                // 0..49, columns 0, 1, 48 and 49 are frame and 2..47 picture.
                const bool onFrame = x < place.left() + frame || x > place.right() - frame
                    || y < place.top() + frame || y > place.bottom() - frame;
                const QPoint in = corner + QPoint(x, y) - place.topLeft();
                const QRgb want = onFrame ? TileFrameRgb : square.pixel(in);
                if ((shot.pixel(x, y) & 0xFFFFFF) != (want & 0xFFFFFF))
                    return Where(onFrame ? "tile frame" : "tile picture", QPoint(x, y),
                                 shot.pixel(x, y), want);
            }
        }
    }
    const TImage* preview = f.Image2;
    const QRect place = OnDevice(
        QRect(preview->Left(), preview->Top(), rules::PreviewSize, rules::PreviewSize), ratio);
    // The expected preview is the square area-averaged to the preview's device size, compared
    // pixel for pixel from its top-left.
    const QImage fitted = AreaMean(square, place.width(), place.height());
    for (int y = 0; y < place.height(); ++y)
        for (int x = 0; x < place.width(); ++x)
            if ((shot.pixel(place.topLeft() + QPoint(x, y)) & 0xFFFFFF)
                != (fitted.pixel(x, y) & 0xFFFFFF))
                return Where("preview", place.topLeft() + QPoint(x, y),
                             shot.pixel(place.topLeft() + QPoint(x, y)), fitted.pixel(x, y));
    // Empty means board and preview matched everywhere.
    return QString();
}
