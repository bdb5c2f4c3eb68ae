/*
 * Draws into and reads from bitmaps whose pixels are kept at a screen's device pixel ratio, while
 * callers give every rectangle in logical pixels. A TBitmap holds its content as a variant:
 * written pixels, a white fill not yet allocated, a cutout of another image plus frames still to
 * draw, or a file read on demand; Image() or Pixels() turns it into pixels only when they are
 * needed. Each TCanvas call maps logical rectangles to device rectangles with DeviceRect, picks a
 * ratio with RatioFor, lets Prepare start the bitmap afresh when the draw covers all of it, and
 * writes through Put. Every change ends in Changed, which fires OnChange. Between ratios, pictures
 * are enlarged smoothly or shrunk through the same fit filter that loaded files use.
 */
#include "toolkit/Graphics.h"

#include "bmp/Fit.h"
#include "toolkit/BitmapFile.h"
#include "toolkit/Exceptions.h"

#include <QApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPalette>
#include <QtMath>

#include <algorithm>
#include <cmath>

// clBtnFace and clWindowText follow the application's palette; any other value is read with red in
// the low byte, green in the next and blue in the third, so 0x0000FF is pure red.
QColor ToQColor(TColor color)
{
    if (color == clBtnFace)
        return QApplication::palette().color(QPalette::Button);
    if (color == clWindowText)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

// Device pixels between the rectangle's edges, each rounded to the nearest:
// how Qt maps a control's rectangle to the screen, so that neighbours meet.
QRect DeviceRect(const TRect& r, qreal ratio)
{
    // At ratio 1.5, logical edges 3 and 5 become qRound(4.5) = 5 and qRound(7.5) = 8, a width of
    // 3; a neighbour starting at 5 also starts at device 8, so the two neither overlap nor leave a
    // gap.
    const int left = qRound(r.Left * ratio), top = qRound(r.Top * ratio);
    return QRect(left, top, qRound(r.Right * ratio) - left, qRound(r.Bottom * ratio) - top);
}

// A frame's logical width in whole device pixels, the same on each side.
int DeviceFrameWidth(int width, qreal ratio) { return std::max(1, qRound(width * ratio)); }

// Picks the case of a content's visit by the type it is called with.
template<class... Cases>
struct Overloaded : Cases... {
    using Cases::operator()...;
};
// Lets Overloaded { lambda, lambda } be written without naming the lambdas' types.
template<class... Cases>
Overloaded(Cases...) -> Overloaded<Cases...>;

void FillFrame(QPainter& p, const QRect& r, int width, const QColor& c)
{
    // Top and bottom bands, then left and right ones, each the full length of its side; bottom() +
    // 1 - width is the first row of a band that ends on the rectangle's last row.
    p.fillRect(QRect(r.left(), r.top(), r.width(), width), c);
    p.fillRect(QRect(r.left(), r.bottom() + 1 - width, r.width(), width), c);
    p.fillRect(QRect(r.left(), r.top(), width, r.height()), c);
    p.fillRect(QRect(r.right() + 1 - width, r.top(), width, r.height()), c);
}

// An image in memory scaled by the same filter a loaded file goes through,
// row by row on this thread: area means where it shrinks, so a large picture
// does not alias, and premultiplied, so transparent pixels do not bleed.
QImage FitImage(const QImage& source, int width, int height)
{
    // An image that is null or already the wanted size comes back unconverted.
    if (source.isNull() || source.size() == QSize(width, height))
        return source;
    const bool transparent = source.hasAlphaChannel();
    // The fit reads and writes whole 32-bit words; with alpha, its output is premultiplied.
    const QImage rows = transparent ? source.convertToFormat(QImage::Format_ARGB32)
                                    : source.convertToFormat(QImage::Format_RGB32);
    QImage image(width, height,
                 transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    // A null result, from a zero width or height for one, is returned as it is; callers test
    // isNull.
    if (image.isNull())
        return image;
    // Strides go in pixels: bytes per line over four bytes per pixel.
    bmp::FitSink fit(rows.width(), rows.height(), transparent, width, height,
                     reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4);
    fit.PutAll(reinterpret_cast<const std::uint32_t*>(rows.constBits()), rows.bytesPerLine() / 4);
    return image;
}

// Pixels of one resolution brought to another: enlarged smoothly, as a
// picture viewer would, or shrunk by area.
QImage Rescaled(const QImage& image, const QSize& size)
{
    if (image.isNull() || image.size() == size || size.isEmpty())
        return image;
    // Only a size that shrinks on neither side is enlarged smoothly; one larger one way and
    // smaller the other goes through FitImage.
    if (size.width() >= image.width() && size.height() >= image.height())
        return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return FitImage(image, size.width(), size.height());
}

} // namespace

bool TCanvas::Covers(const TRect& r) const
{
    return r.Left == 0 && r.Top == 0 && r.Right == owner_.Width() && r.Bottom == owner_.Height();
}

qreal TCanvas::RatioFor(const TRect& r) const
{
    // Only a draw over the whole bitmap may move it to the current screen's ratio, because Prepare
    // then starts it afresh; a partial draw must match the pixels already there.
    return Covers(r) ? ScreenPixelRatio() : owner_.PixelRatio();
}

// An opaque draw over the whole bitmap hides everything, so the old content is dropped even at the
// same ratio; a transparent one at the same ratio keeps what lies beneath.
void TCanvas::Prepare(const TRect& r, qreal ratio, bool opaque)
{
    // What lay beneath transparent pixels was drawn for another screen.
    if (Covers(r) && (opaque || ratio != owner_.PixelRatio()))
        owner_.Remake(ratio);
}

void TCanvas::FrameRect(const TRect& r, int width)
{
    // An empty rectangle draws nothing and fires no change.
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    const QColor c = ToQColor(brush_.Color);
    // On a cutout, the frame is only recorded and drawn whenever the cutout is painted or turned
    // into pixels, so the tile goes on sharing its source.
    if (auto* cutout = std::get_if<TBitmap::Cutout>(&owner_.content_)) {
        cutout->frames.push_back({c, r, width});
    } else {
        // Pixels() first turns any other content into written pixels.
        QPainter p(&owner_.Pixels());
        FillFrame(p, DeviceRect(r, owner_.ratio_), DeviceFrameWidth(width, owner_.ratio_), c);
    }
    owner_.Changed();
}

void TCanvas::Put(const QImage& image, const QPoint& at)
{
    // The image covers the bitmap only when it sits at the origin and has exactly the device size.
    const bool covers = at.isNull() && image.size() == owner_.DeviceSize();
    if (covers && !image.hasAlphaChannel()) {
        // Taken as it is: a new game's square is not copied (bench row
        // NewGame/N9/built-in at scale 2).
        owner_.Take(image);
        owner_.Changed();
        return;
    }
    QImage& pixels = owner_.Pixels();
    QPainter p(&pixels);
    // Source replaces the pixels beneath outright; SourceOver blends by alpha.
    p.setCompositionMode(image.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                 : QPainter::CompositionMode_Source);
    p.drawImage(at, image);
    p.end();
    owner_.Changed();
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic)
{
    if (!graphic)
        return;
    // A file that fails to read gives a null image, and nothing is drawn.
    const QImage image = graphic->Image();
    if (image.isNull())
        return;
    const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
    const TRect r = Rect(x, y, x + graphic->Width(), y + graphic->Height());
    const qreal ratio = RatioFor(r);
    Prepare(r, ratio, !image.hasAlphaChannel());
    // owner_.ratio_ is read after Prepare, which may have just changed it.
    const QRect target = DeviceRect(r, owner_.ratio_);
    // A graphic that is not a TBitmap counts as one device pixel per logical pixel.
    const bool sameRatio = (bitmap ? bitmap->PixelRatio() : 1.0) == owner_.ratio_;
    Put(sameRatio ? image : Rescaled(image, target.size()), target.topLeft());
}

void TCanvas::StretchDraw(const TRect& r, const TGraphic* graphic)
{
    if (!graphic || r.Width() <= 0 || r.Height() <= 0)
        return;
    const qreal ratio = RatioFor(r);
    // The target is in device pixels of the chosen ratio, so a loaded file is fitted straight to
    // it and not scaled twice.
    const QRect target = DeviceRect(r, ratio);
    const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
    const QImage fitted = bitmap ? bitmap->Fitted(target.width(), target.height())
                                 : FitImage(graphic->Image(), target.width(), target.height());
    if (fitted.isNull())
        return;
    // Prepare comes after the fit, because the opacity of the fitted image decides whether the old
    // content is dropped.
    Prepare(r, ratio, !fitted.hasAlphaChannel());
    Put(fitted, target.topLeft());
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect)
{
    // No stretching here: a source and destination of different sizes copy nothing.
    if (dest.Width() != srcRect.Width() || dest.Height() != srcRect.Height())
        return;
    const TBitmap& from = source->owner_;
    const TRect inside =
        Rect(std::max(srcRect.Left, 0), std::max(srcRect.Top, 0),
             std::min(srcRect.Right, from.Width()), std::min(srcRect.Bottom, from.Height()));
    if (inside.Width() <= 0 || inside.Height() <= 0)
        return;
    // With srcRect from -2 to 8 across and dest from 10 to 20, inside starts at 0 and to at 12;
    // the two destination columns that lie outside the source stay as they were.
    const TRect to =
        Rect(dest.Left + inside.Left - srcRect.Left, dest.Top + inside.Top - srcRect.Top,
             dest.Left + inside.Right - srcRect.Left, dest.Top + inside.Bottom - srcRect.Top);
    const qreal ratio = RatioFor(to);
    const QRect src = DeviceRect(inside, from.PixelRatio());
    // Remake gives the bitmap the ratio first; the cutout then replaces the white content, keeping
    // the source's whole image and the corner to cut from, with no frames yet.
    if (Covers(to) && !std::holds_alternative<TBitmap::LoadedFile>(from.content_)
        && from.PixelRatio() == ratio) {
        // A whole bitmap cut from pixels in memory: a tile.
        owner_.Remake(ratio);
        owner_.content_ = TBitmap::Cutout {from.Image(), src.topLeft(), {}};
        owner_.Changed();
        return;
    }
    QImage cut = from.Cut(src);
    if (cut.isNull())
        return;
    const QRect target = DeviceRect(to, ratio);
    // Pixels cut at the source's ratio are brought to this bitmap's before they are put.
    if (from.PixelRatio() != ratio)
        cut = Rescaled(cut, target.size());
    Prepare(to, ratio, !cut.hasAlphaChannel());
    Put(cut, target.topLeft());
}

TColor TCanvas::Pixels(int x, int y) const
{
    const QImage image = owner_.Image();
    const qreal ratio = owner_.PixelRatio();
    // Reads the device pixel under the centre of the logical one: x = 3 at ratio 1.5 reads column
    // floor(5.25) = 5.
    const QPoint at(qFloor((x + 0.5) * ratio), qFloor((y + 0.5) * ratio));
    if (x < 0 || y < 0 || !image.valid(at))
        return -1;
    const QRgb c = image.pixel(at);
    // Packed back the way ToQColor unpacks, red in the low byte; -1 above marks a point outside
    // the picture.
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

QImage TCanvas::Image() const { return owner_.Image(); }

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

QSize TBitmap::DeviceSize() const
{
    // From the origin, each side is qRound(size × ratio): 33 logical pixels at 1.5 give
    // qRound(49.5) = 50.
    return DeviceRect(Rect(0, 0, size_.width(), size_.height()), ratio_).size();
}

QImage TBitmap::Image() const
{
    // White and Cutout build a new image on each call; a written image is returned as stored.
    return std::visit(Overloaded {
                          [](const Written& w) { return w.image; },
                          [&](const White&) {
                              QImage white(DeviceSize(), QImage::Format_RGB32);
                              white.fill(Qt::white);
                              return white;
                          },
                          [&](const Cutout& c) {
                              QImage pixels(DeviceSize(), QImage::Format_RGB32);
                              if (!pixels.isNull()) {
                                  QPainter p(&pixels);
                                  PaintCutout(c, p, pixels.rect());
                              }
                              return pixels;
                          },
                          [](const LoadedFile& f) {
                              // An unreadable file yields a null image rather than an exception.
                              try {
                                  return f.file->Whole();
                              } catch (const Exception&) {
                                  return QImage();
                              }
                          },
                      },
                      content_);
}

QImage TBitmap::Fitted(int width, int height) const
{
    return std::visit(Overloaded {
                          [&](const LoadedFile& f) { return f.file->Fit(width, height); },
                          [&](const auto&) { return FitImage(Image(), width, height); },
                      },
                      content_);
}

QImage TBitmap::Cut(const QRect& rect) const
{
    return std::visit(Overloaded {
                          [&](const LoadedFile& f) { return f.file->Cut(rect); },
                          [&](const auto&) {
                              const QImage pixels = Image();
                              // The part of the rectangle outside the pixels is clipped away.
                              return pixels.copy(rect.intersected(pixels.rect()));
                          },
                      },
                      content_);
}

void TBitmap::Paint(QPainter& p, const QRect& target) const
{
    if (target.isEmpty())
        return;
    // Drawn one to one when the sizes match, otherwise scaled smoothly to the target.
    const auto drawImage = [&] {
        const QImage pixels = Image();
        if (pixels.size() == target.size()) {
            p.drawImage(target.topLeft(), pixels);
        } else {
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(target, pixels);
        }
    };
    // Cutouts and white fills paint straight onto the target, at its resolution, with no image in
    // between.
    std::visit(Overloaded {
                   [&](const Cutout& c) { PaintCutout(c, p, target); },
                   [&](const White&) { p.fillRect(target, Qt::white); },
                   [&](const Written&) { drawImage(); },
                   [&](const LoadedFile&) { drawImage(); },
               },
               content_);
}

void TBitmap::PaintCutout(const Cutout& c, QPainter& p, const QRect& target) const
{
    // Within a device pixel of our own size: the same resolution, where a
    // tile shows exactly as many of the source's pixels as it covers.
    const QSize own = DeviceSize();
    // A bitmap of 40 logical pixels at ratio 1.5 is 60 device pixels wide: a target of 61 still
    // counts as the same ratio, while one of 80 at ratio 2 has its 60-pixel region scaled to fit.
    const bool sameRatio = std::abs(target.width() - own.width()) <= 1
        && std::abs(target.height() - own.height()) <= 1;
    const QRect wanted(c.corner, sameRatio ? target.size() : own);
    const QRect from = wanted.intersected(c.source.rect());
    // White lies under any part of the region that falls outside the source.
    if (from != wanted)
        p.fillRect(target, Qt::white);
    if (sameRatio) {
        // Shifted by whatever clipping cut off at the left or top.
        p.drawImage(target.topLeft() + (from.topLeft() - wanted.topLeft()), c.source, from);
    } else {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, c.source, wanted);
    }
    // Device pixels per logical pixel on this target; the frames' edges are placed with them.
    const qreal sx = qreal(target.width()) / size_.width();
    const qreal sy = qreal(target.height()) / size_.height();
    // One width for every tile on a screen: from its ratio, not from sx,
    // which is one device pixel more or less wherever the tile's edges round
    // differently.
    const qreal ratio = sameRatio ? ratio_ : p.device()->devicePixelRatioF();
    for (const Cutout::Frame& f : c.frames) {
        const TRect& r = f.rect;
        const QRect frame(
            QPoint(target.left() + qRound(r.Left * sx), target.top() + qRound(r.Top * sy)),
            QPoint(target.left() + qRound(r.Right * sx) - 1,
                   target.top() + qRound(r.Bottom * sy) - 1));
        FillFrame(p, frame, DeviceFrameWidth(f.width, ratio), f.colour);
    }
}

QImage& TBitmap::Pixels()
{
    // A written image is moved out, not copied; any other content is made into pixels, and the
    // variant then holds them as Written.
    QImage pixels = std::visit(Overloaded {
                                   [](Written& w) { return std::move(w.image); },
                                   [&](const White&) { return Image(); },
                                   [&](const Cutout&) { return Image(); },
                                   [](const LoadedFile& f) { return f.file->Whole(); },
                               },
                               content_);
    // The reference points into content_ and holds only until content_ is next assigned, by Take,
    // Remake, CopyRect's cutout or LoadFromFile.
    return std::get<Written>(content_ = Written {std::move(pixels)}).image;
}

void TBitmap::Take(const QImage& pixels) { content_ = Written {pixels}; }

void TBitmap::Remake(qreal ratio)
{
    ratio_ = ratio;
    // With no area, the content is a null image, so Image() yields null rather than a white one.
    if (size_.isEmpty())
        content_ = Written {};
    else
        content_ = White {};
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange();
}

void TBitmap::SetSize(int width, int height)
{
    // Negative sizes become zero.
    size_ = QSize(std::max(width, 0), std::max(height, 0));
    // A new size always starts white, at the ratio of the screen last shown on.
    Remake(ScreenPixelRatio());
    canvas_.Brush()->Color = clWhite;
    Changed();
}

void TBitmap::LoadFromFile(const String& fileName)
{
    auto file = std::make_unique<BitmapFile>(fileName);
    size_ = QSize(file->Width(), file->Height());
    // A loaded file's pixels are one to one with logical pixels, so Draw rescales them for any
    // other ratio.
    ratio_ = 1;
    content_ = LoadedFile {std::move(file)};
    Changed();
}

TBitmap* TPicture::CreateBitmap(int width, int height)
{
    // Replaces any bitmap this picture created before.
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->SetSize(width, height);
    return bitmap_.get();
}
