#include "toolkit/Graphics.h"

#include "bmp/Fit.h"
#include "toolkit/BitmapFile.h"
#include "toolkit/Exceptions.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>

QColor ToQColor(TColor color)
{
    if (color == clBtnFace)
        return QApplication::palette().color(QPalette::Button);
    if (color == clWindowText)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

namespace {

// An image in memory scaled by the same filter a loaded file goes through,
// row by row on this thread: area means where it shrinks, so a large picture
// does not alias, and premultiplied, so transparent pixels do not bleed.
QImage FitImage(const QImage& source, int width, int height)
{
    if (source.isNull() || source.size() == QSize(width, height))
        return source;
    const bool transparent = source.hasAlphaChannel();
    const QImage rows = transparent ? source.convertToFormat(QImage::Format_ARGB32)
                                    : source.convertToFormat(QImage::Format_RGB32);
    QImage image(width, height,
                 transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return image;
    bmp::FitSink fit(rows.width(), rows.height(), transparent, width, height,
                     reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4);
    for (int y = 0; y < rows.height(); ++y) {
        std::uint32_t* row = fit.Begin(y);
        std::copy_n(reinterpret_cast<const std::uint32_t*>(rows.constScanLine(y)), rows.width(),
                    row);
        fit.End(y);
    }
    return image;
}

} // namespace

void TCanvas::FrameRect(const TRect& r)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    QPainter p(&owner_.Pixels());
    const QColor c = ToQColor(brush_.Color);
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    p.end();
    owner_.Changed();
}

void TCanvas::Put(const QImage& image, const QPoint& at)
{
    const bool covers = at.isNull() && image.size() == QSize(owner_.Width(), owner_.Height())
        && !image.hasAlphaChannel();
    QImage& pixels = owner_.Pixels(covers);
    QPainter p(&pixels);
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
    const QImage image = graphic->Image();
    if (!image.isNull())
        Put(image, QPoint(x, y));
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic)
{
    if (!graphic || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const auto* bitmap = dynamic_cast<const TBitmap*>(graphic);
    const QImage fitted = bitmap ? bitmap->Fitted(rect.Width(), rect.Height())
                                 : FitImage(graphic->Image(), rect.Width(), rect.Height());
    if (!fitted.isNull())
        Put(fitted, QPoint(rect.Left, rect.Top));
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect)
{
    if (dest.Width() != srcRect.Width() || dest.Height() != srcRect.Height())
        return;
    const TBitmap& from = source->owner_;
    const QRect src = QRect(srcRect.Left, srcRect.Top, srcRect.Width(), srcRect.Height())
                          .intersected(QRect(0, 0, from.Width(), from.Height()));
    if (src.isEmpty())
        return;
    const QImage cut = from.Cut(src);
    if (!cut.isNull())
        Put(cut,
            QPoint(dest.Left + (src.left() - srcRect.Left), dest.Top + (src.top() - srcRect.Top)));
}

TColor TCanvas::Pixels(int x, int y) const
{
    const QImage image = owner_.Image();
    if (!image.valid(x, y))
        return -1;
    const QRgb c = image.pixel(x, y);
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

QImage TCanvas::Image() const { return owner_.Image(); }

TBitmap::TBitmap() : canvas_(*this) {}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const { return file_ ? file_->Width() : image_.width(); }

int TBitmap::Height() const { return file_ ? file_->Height() : image_.height(); }

QImage TBitmap::Image() const
{
    if (unwritten_) {
        QImage white(image_.size(), image_.format());
        white.fill(Qt::white);
        return white;
    }
    if (!file_)
        return image_;
    try {
        return file_->Whole();
    } catch (const Exception&) {
        return QImage();
    }
}

QImage TBitmap::Fitted(int width, int height) const
{
    return file_ ? file_->Fit(width, height) : FitImage(image_, width, height);
}

QImage TBitmap::Cut(const QRect& rect) const
{
    if (file_)
        return file_->Cut(rect);
    return (unwritten_ ? Image() : image_).copy(rect.intersected(image_.rect()));
}

QImage& TBitmap::Pixels(bool covered)
{
    if (file_) {
        image_ = file_->Whole();
        file_.reset();
    }
    if (unwritten_ && !covered)
        image_.fill(Qt::white);
    unwritten_ = false;
    return image_;
}

void TBitmap::Changed()
{
    if (OnChange)
        OnChange();
}

void TBitmap::SetSize(int width, int height)
{
    file_.reset();
    image_ = QImage();
    if (width > 0 && height > 0)
        image_ = QImage(width, height, QImage::Format_RGB32);
    unwritten_ = !image_.isNull();
    canvas_.Brush()->Color = clWhite;
    Changed();
}

void TBitmap::LoadFromFile(const String& fileName)
{
    file_ = std::make_unique<BitmapFile>(fileName);
    image_ = QImage();
    unwritten_ = false;
    Changed();
}

TBitmap* TPicture::CreateBitmap(int width, int height)
{
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->SetSize(width, height);
    return bitmap_.get();
}
