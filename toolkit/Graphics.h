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

// Draws on a bitmap's pixels. Every change is reported through the bitmap's
// OnChange, so that a control on screen can repaint.
class TCanvas : public TObject {
public:
    explicit TCanvas(TBitmap& owner) : owner_(owner) {}

    TBrush* Brush() { return &brush_; }

    // One-pixel line with the brush along the inside of rect.
    void FrameRect(const TRect& rect);
    // The whole graphic, unscaled, its top left corner at (x, y).
    void Draw(int x, int y, const TGraphic* graphic);
    // The whole graphic, scaled into rect whatever its proportions.
    void StretchDraw(const TRect& rect, const TGraphic* graphic);
    // Pixels of source's srcRect into dest; what lies outside the source
    // picture leaves dest as it was.
    void CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect);
    TColor Pixels(int x, int y) const;

    QImage Image() const;

private:
    // Transparent pixels leave what lies beneath.
    void Put(const QImage& image, const QPoint& at);

    TBitmap& owner_;
    TBrush brush_;
};

class TGraphic : public TObject {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual QImage Image() const = 0;
};

class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const override;
    int Height() const override;
    // The pixels. A loaded file's are read whole on each call: a null image
    // if the file turns out bad by then.
    QImage Image() const override;
    // The whole picture scaled into width x height (area means where it
    // shrinks); a loaded file is read row by row into it, never whole.
    QImage Fitted(int width, int height) const;
    // The pixels of rect that lie in the picture; of a loaded file, only the
    // rows and columns the rectangle needs are read.
    QImage Cut(const QRect& rect) const;
    // Resizes to white pixels: a new bitmap never shows leftover memory.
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
    friend class TCanvas; // draws on Pixels()
    // The pixels to draw on: a loaded file is read whole first, and the
    // white written unless the drawing covers every pixel with its own.
    QImage& Pixels(bool covered = false);
    void Changed();

    // Either pixels, or a loaded file that nothing has drawn on yet (image_
    // then null).
    QImage image_;
    // The white of SetSize, not yet written: a new game's square and tiles
    // are drawn over it whole (bench row NewGame/N3/4096x4096 8-bit/scaled).
    bool unwritten_ = false;
    std::unique_ptr<BitmapFile> file_;
    TCanvas canvas_;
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
