#pragma once
#include "toolkit/Classes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>

// 0x00BBGGRR, as the class library stores colours; values with the top bit
// set name system colours.
using TColor = std::int32_t;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clBlack = 0x000000;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clBtnFace = static_cast<TColor>(0x8000000F);
constexpr TColor clWindowText = static_cast<TColor>(0x80000008);

QColor ToQColor(TColor color);

struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};

inline TRect Rect(int left, int top, int right, int bottom)
{
    return TRect {left, top, right, bottom};
}

struct TBrush {
    TColor Color = clWhite;
};

class BitmapFile;
class TBitmap;
class TGraphic;

// Draws on an image owned by someone else (a bitmap). Changes are reported
// through the owner's callback so that a control on screen can repaint.
class TCanvas : public TObject {
public:
    TCanvas(QImage& target, std::function<void()> changed);

    TBrush* Brush() { return &brush_; }

    void FillRect(const TRect& rect);
    // One-pixel line with the brush along the inside of rect.
    void FrameRect(const TRect& rect);
    // The whole graphic, unscaled, its top left corner at (x, y).
    void Draw(int x, int y, const TGraphic* graphic);
    // The whole graphic, scaled into rect whatever its proportions.
    void StretchDraw(const TRect& rect, const TGraphic* graphic);
    // Pixels of source's srcRect into dest; what lies outside the source
    // image leaves dest as it was.
    void CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect);
    TColor Pixels(int x, int y) const;

    const QImage& Image() const;

private:
    friend class TBitmap;
    // Drawing on a bitmap loaded from a file needs its pixels first.
    void Materialise() const;
    void Put(const QImage& image, const QPoint& at, const QRect& from);
    static QImage Fitted(const QImage& source, int width, int height);

    QImage& target_;
    std::function<void()> changed_;
    TBrush brush_;
    const TBitmap* owner_ = nullptr;
};

class TGraphic : public TObject {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual const QImage& Image() const = 0;
};

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const override;
    int Height() const override;
    // A loaded file's pixels are read on first use; a null image if the file
    // turns out bad by then.
    const QImage& Image() const override;
    // Resizes to white pixels: a new bitmap never shows leftover memory.
    // The white is written only when something looks at it or draws on part
    // of it; a drawing that covers the whole bitmap replaces it unwritten.
    void SetSize(int width, int height);
    // Checks the file's headers and keeps it: its pixels are read when the
    // bitmap is drawn, only as far as the drawing needs, so a large picture
    // never lies in memory whole. Raises EFOpenError or EInvalidGraphic (now,
    // or from a drawing that finds the rest of the file bad); on failure the
    // bitmap is unchanged.
    void LoadFromFile(const String& fileName);
    TCanvas* Canvas() { return &canvas_; }

    // Called after every change of the pixels.
    std::function<void()> OnChange;

private:
    friend class TCanvas;
    void Materialise() const;

    mutable QImage image_;
    mutable QSize blank_; // white of this size, not yet written
    TCanvas canvas_;
    mutable std::unique_ptr<BitmapFile> file_; // loaded, not yet read whole
};

// What an image control shows. Only bitmaps are used.
class TPicture : public TObject {
public:
    TGraphic* Graphic() const { return bitmap_.get(); }
    TBitmap* Bitmap() const { return bitmap_.get(); }
    TBitmap* CreateBitmap(int width, int height);

private:
    std::unique_ptr<TBitmap> bitmap_;
};
