#include "toolkit/Graphics.h"

#include "toolkit/BitmapFile.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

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
{
}

void TCanvas::FillRect(const TRect& rect)
{
    QPainter p(&target_);
    p.fillRect(QRect(rect.Left, rect.Top, rect.Width(), rect.Height()), ToQColor(brush_.Color));
    p.end();
    changed_();
}

void TCanvas::FrameRect(const TRect& r)
{
    if (r.Width() <= 0 || r.Height() <= 0)
        return;
    QPainter p(&target_);
    const QColor c = ToQColor(brush_.Color);
    p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
    p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
    p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    p.end();
    changed_();
}

void TCanvas::StretchDraw(const TRect& rect, const TGraphic* graphic)
{
    if (!graphic || graphic->Image().isNull() || rect.Width() <= 0 || rect.Height() <= 0)
        return;
    const QImage& source = graphic->Image();
    // QImage::scaled averages whole areas when shrinking; the painter's own
    // smooth hint only interpolates and would alias a large picture.
    // Premultiplied, so that transparent pixels do not bleed their colour.
    const QImage scaled = source.size() == QSize(rect.Width(), rect.Height())
        ? source
        : (source.hasAlphaChannel() ? source.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                    : source)
              .scaled(rect.Width(), rect.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter p(&target_);
    // Transparent pixels leave what lies beneath, as the class library's
    // transparent bitmaps do.
    p.setCompositionMode(source.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                  : QPainter::CompositionMode_Source);
    p.drawImage(QPoint(rect.Left, rect.Top), scaled);
    p.end();
    changed_();
}

void TCanvas::CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect)
{
    const QImage& from = source->target_;
    const QRect src = QRect(srcRect.Left, srcRect.Top, srcRect.Width(), srcRect.Height())
                          .intersected(from.rect());
    if (src.isEmpty() || dest.Width() != srcRect.Width() || dest.Height() != srcRect.Height())
        return;
    QPainter p(&target_);
    p.setCompositionMode(from.hasAlphaChannel() ? QPainter::CompositionMode_SourceOver
                                                : QPainter::CompositionMode_Source);
    const QPoint at(dest.Left + (src.left() - srcRect.Left), dest.Top + (src.top() - srcRect.Top));
    p.drawImage(at, from, src);
    p.end();
    changed_();
}

TColor TCanvas::Pixels(int x, int y) const
{
    if (!target_.valid(x, y))
        return -1;
    const QRgb c = target_.pixel(x, y);
    return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16);
}

TBitmap::TBitmap() : canvas_(image_, [this] { if (OnChange) OnChange(); })
{
}

TBitmap::~TBitmap() = default;

void TBitmap::SetSize(int width, int height)
{
    image_ = QImage(width, height, QImage::Format_RGB32);
    image_.fill(Qt::white);
    canvas_.Brush()->Color = clWhite;
    if (OnChange)
        OnChange();
}

void TBitmap::LoadFromFile(const String& fileName)
{
    image_ = LoadBitmapFile(fileName);
    if (OnChange)
        OnChange();
}

TBitmap* TPicture::CreateBitmap(int width, int height)
{
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->SetSize(width, height);
    return bitmap_.get();
}
