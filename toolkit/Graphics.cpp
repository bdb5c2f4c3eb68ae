#include "toolkit/Graphics.h"

#include "bmp/Fit.h"
#include "toolkit/BitmapFile.h"
#include "toolkit/Exceptions.h"
#include "toolkit/ImagePool.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <cstring>

QColor ToQColor(TColor color)
{
    if (color == clBtnFace)
        return QApplication::palette().color(QPalette::Button);
    if (color == clWindowText)
        return QApplication::palette().color(QPalette::WindowText);
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

TCanvas::TCanvas(QImage& target, std::function<void()> changed)
    : target_(target), changed_(std::move(changed))
{}

const QImage& TCanvas::Image() const
{
    Materialise();
    return target_;
}

void TCanvas::Materialise() const
{
    if (owner_)
        owner_->Materialise();
}

void TCanvas::FillRect(const TRect& rect)
{
    Materialise();
    QPainter p(&target_);
    p.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(brush_.Color));
    p.end();
    changed_();
}

void TCanvas::FrameRect(const TRect& r)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    Materialise();
    QPainter p(&target_);
    const QColor c = ToQColor(brush_.Color);
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    p.end();
    changed_();
}

namespace {

// A part of an image in pixels of its own.
QImage PartOf(const QImage& image, const QRect& part)
{
    if (image.depth() % 8)
        return image.copy(part);
    QImage copy = PooledImage(part.width(), part.height(), image.format());
    if (copy.isNull())
        return copy;
    const int bytes = image.depth() / 8;
    for (int y = 0; y < part.height(); ++y)
        std::memcpy(copy.scanLine(y), image.constScanLine(part.top() + y) + part.left() * bytes,
                    std::size_t(part.width()) * bytes);
    return copy;
}

} // namespace

// Transparent pixels leave what lies beneath, as the class library's
// transparent bitmaps do. An opaque image that covers the whole target in its
// format is shared (or its part copied) rather than drawn, over a white that
// then never needs writing.
void TCanvas::Put(const QImage& image, const QPoint& at, const QRect& from)
{
    const bool blank = owner_ && !owner_->file_ && !owner_->blank_.isEmpty();
    if (!blank)
        Materialise();
    const QSize size = blank ? owner_->blank_ : target_.size();
    const QImage::Format format = blank ? QImage::Format_RGB32 : target_.format();
    if (at.isNull() && from.size() == size && image.rect().contains(from)
        && !image.hasAlphaChannel() && image.format() == format) {
        target_ = from == image.rect() ? image : PartOf(image, from);
        if (blank)
            owner_->blank_ = QSize();
    } else {
        Materialise();
        QPainter p(&target_);
        p.setCompositionMode(image.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                     : QPainter::CompositionMode_Source);
        p.drawImage(at, image, from);
        p.end();
    }
    changed_();
}

void TCanvas::Draw(int x, int y, const TGraphic* graphic)
{
    if (!graphic || graphic->Image().isNull())
        return;
    Put(graphic->Image(), QPoint(x, y), graphic->Image().rect());
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic)
{
    if (!graphic || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    // A loaded file is read straight into the rectangle, never whole.
    if (const auto* bitmap = dynamic_cast<const TBitmap*>(graphic); bitmap && bitmap->file_) {
        const QImage fitted = bitmap->file_->Fit(rect.Width(), rect.Height());
        Put(fitted, QPoint(rect.Left, rect.Top), fitted.rect());
        return;
    }
    if (graphic->Image().isNull())
        return;
    const QImage& source = graphic->Image();
    if (source.size() == QSize(rect.Width(), rect.Height())) {
        Put(source, QPoint(rect.Left, rect.Top), source.rect());
        return;
    }
    Put(Fitted(source, rect.Width(), rect.Height()), QPoint(rect.Left, rect.Top),
        QRect(0, 0, rect.Width(), rect.Height()));
}

// An image in memory scaled by the same filter a loaded file goes through,
// row by row on this thread: area means where it shrinks, so a large picture
// does not alias, and premultiplied, so transparent pixels do not bleed.
QImage TCanvas::Fitted(const QImage& source, int width, int height)
{
    const bool transparent = source.hasAlphaChannel();
    const QImage rows = transparent ? source.convertToFormat(QImage::Format_ARGB32)
                                    : source.convertToFormat(QImage::Format_RGB32);
    QImage image = PooledImage(
        width, height, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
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

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect)
{
    if (dest.Width() != srcRect.Width() || dest.Height() != srcRect.Height())
        return;
    const QRect wanted(srcRect.Left, srcRect.Top, srcRect.Width(), srcRect.Height());
    // From a loaded file, only the rows and columns the rectangle needs.
    if (source->owner_ && source->owner_->file_) {
        BitmapFile& file = *source->owner_->file_;
        const QRect src = wanted.intersected(QRect(0, 0, file.Width(), file.Height()));
        if (src.isEmpty())
            return;
        const QImage cut = file.Cut(src);
        Put(cut,
            QPoint(dest.Left + (src.left() - srcRect.Left), dest.Top + (src.top() - srcRect.Top)),
            cut.rect());
        return;
    }
    const QImage& from = source->Image();
    const QRect src = wanted.intersected(from.rect());
    if (src.isEmpty())
        return;
    Put(from, QPoint(dest.Left + (src.left() - srcRect.Left), dest.Top + (src.top() - srcRect.Top)),
        src);
}

TColor TCanvas::Pixels(int x, int y) const
{
    Materialise();
    if (!target_.valid(x, y))
        return -1;
    const QRgb c = target_.pixel(x, y);
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

TBitmap::TBitmap()
    : canvas_(image_, [this] {
          if (OnChange)
              OnChange();
      })
{
    canvas_.owner_ = this;
}

TBitmap::~TBitmap() = default;

int TBitmap::Width() const
{
    return file_ ? file_->Width() : blank_.isEmpty() ? image_.width() : blank_.width();
}

int TBitmap::Height() const
{
    return file_ ? file_->Height() : blank_.isEmpty() ? image_.height() : blank_.height();
}

const QImage& TBitmap::Image() const
{
    try {
        Materialise();
    } catch (const Exception&) {
        file_.reset();
        image_ = QImage();
    }
    return image_;
}

void TBitmap::Materialise() const
{
    if (file_) {
        image_ = file_->Whole();
        file_.reset();
    } else if (!blank_.isEmpty()) {
        image_ = PooledImage(blank_.width(), blank_.height(), QImage::Format_RGB32);
        image_.fill(Qt::white);
        blank_ = QSize();
    }
}

void TBitmap::SetSize(int width, int height)
{
    file_.reset();
    image_ = QImage();
    blank_ = QSize(std::max(width, 0), std::max(height, 0));
    canvas_.Brush()->Color = clWhite;
    if (OnChange)
        OnChange();
}

void TBitmap::LoadFromFile(const String& fileName)
{
    auto file = std::make_unique<BitmapFile>(fileName);
    file_ = std::move(file);
    image_ = QImage();
    blank_ = QSize();
    if (OnChange)
        OnChange();
}

TBitmap* TPicture::CreateBitmap(int width, int height)
{
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->SetSize(width, height);
    return bitmap_.get();
}
