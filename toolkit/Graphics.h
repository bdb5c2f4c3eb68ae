#pragma once
#include "toolkit/Classes.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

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
class QPainter;
class TBitmap;
class TGraphic;

// Device pixels per logical pixel on the screen the game's window is on now
// (before any window is shown: the primary screen's).
qreal ScreenPixelRatio();

// Draws on a bitmap's pixels. Every change is reported through the bitmap's
// OnChange, so that a control on screen can repaint.
//
// Coordinates are the window's own (logical) pixels; a bitmap holds device
// pixels, so a rectangle covers the device pixels between its edges, each
// rounded to the nearest, as Qt places a control. A drawing that covers the
// whole bitmap with opaque pixels makes it anew at the screen's current
// resolution.
class TCanvas : public TObject {
public:
    explicit TCanvas(TBitmap& owner) : owner_(owner) {}

    TBrush* Brush() { return &brush_; }

    // A line of width logical pixels with the brush along the inside of
    // rect, the same whole number of device pixels wide on every side (at
    // least one).
    void FrameRect(const TRect& rect, int width);
    // The whole graphic, unscaled, its top left corner at (x, y).
    void Draw(int x, int y, const TGraphic* graphic);
    // The whole graphic, scaled into rect whatever its proportions.
    void StretchDraw(const TRect& rect, const TGraphic* graphic);
    // Pixels of source's srcRect into dest; what lies outside the source
    // picture leaves dest as it was. Between bitmaps of one resolution the
    // device pixels are copied as they are, from the source's rounded
    // corner; otherwise they are scaled to dest (enlarged smoothly).
    void CopyRect(const TRect& dest, const TCanvas* source, const TRect& srcRect);
    // The device pixel at the centre of logical pixel (x, y).
    TColor Pixels(int x, int y) const;

    // The bitmap's device pixels.
    QImage Image() const;

private:
    // Device pixels at a device point; transparent ones leave what lies
    // beneath.
    void Put(const QImage& image, const QPoint& at);
    bool Covers(const TRect& rect) const;
    // The resolution a drawing over rect is made at.
    qreal RatioFor(const TRect& rect) const;
    // Makes the bitmap anew at ratio before a drawing that covers it.
    void Prepare(const TRect& rect, qreal ratio, bool opaque);

    TBitmap& owner_;
    TBrush brush_;
};

class TGraphic : public TObject {
public:
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual QImage Image() const = 0;
};

// Pixels in memory at a resolution of their own, or a loaded file (whose
// pixels are its own: one per logical pixel). Width and Height are logical.
class TBitmap : public TGraphic {
public:
    TBitmap();
    ~TBitmap() override;

    int Width() const override { return size_.width(); }
    int Height() const override { return size_.height(); }
    // Device pixels per logical pixel.
    qreal PixelRatio() const { return ratio_; }
    // The device pixels. A loaded file's are read whole on each call: a null
    // image if the file turns out bad by then.
    QImage Image() const override;
    // The whole picture scaled into width x height device pixels (area means
    // where it shrinks); a loaded file is read row by row into it, never
    // whole.
    QImage Fitted(int width, int height) const;
    // The device pixels of rect that lie in the picture; of a loaded file,
    // only the rows and columns the rectangle needs are read.
    QImage Cut(const QRect& rect) const;
    // Paints the picture into target, a rectangle of the painter's device
    // pixels where a control shows it: one device pixel for one where the
    // resolutions agree, scaled otherwise.
    void Paint(QPainter& painter, const QRect& target) const;
    // Resizes to white pixels at the screen's current resolution: a new
    // bitmap never shows leftover memory.
    void SetSize(int width, int height);
    // Checks the file's headers and keeps it open: its pixels are read when
    // the bitmap is drawn, only as far as the drawing needs, so a large
    // picture never lies in memory whole. Raises EFOpenError or
    // EInvalidGraphic (now, or from a drawing that finds the rest of the file
    // bad or changed since it was first read); on failure the bitmap is
    // unchanged.
    void LoadFromFile(const String& fileName);
    TCanvas* Canvas() { return &canvas_; }
    const TCanvas* Canvas() const { return &canvas_; }

    // Called after every change of the pixels.
    std::function<void()> OnChange;

private:
    friend class TCanvas; // draws on Pixels()

    // What the bitmap holds, one of:
    // Pixels in memory, at ratio_ (null in a bitmap never sized).
    struct Written {
        QImage image;
    };
    // The white of SetSize, neither written nor allocated: a new game's
    // square and tiles are drawn over it whole (bench row NewGame/N3/
    // 4096x4096 8-bit/scaled).
    struct White {};
    // A cut of another bitmap, shown from that bitmap's pixels (shared, not
    // copied) at whatever device size the bitmap is shown: so a tile covers
    // exactly the device pixels Qt gives its control wherever it stands,
    // though at a fractional scale that is one more or one fewer now and
    // then. Its frames are drawn at the edges of that size.
    struct Cutout {
        struct Frame {
            QColor colour;
            TRect rect;
            int width; // logical
        };
        QImage source;
        QPoint corner; // in source
        std::vector<Frame> frames;
    };
    // A file nothing has drawn on yet, read again for each drawing; ratio 1.
    struct LoadedFile {
        std::unique_ptr<BitmapFile> file;
    };
    using Content = std::variant<Written, White, Cutout, LoadedFile>;

    // The pixels to draw on: a loaded file is read whole first, a cut-out
    // made into pixels, the white of SetSize written.
    QImage& Pixels();
    // Pixels that cover the whole bitmap at its resolution, taken as they
    // are (shared, not copied).
    void Take(const QImage& pixels);
    // Made anew, white (not yet written), at ratio.
    void Remake(qreal ratio);
    QSize DeviceSize() const;
    void Changed();
    void PaintCutout(const Cutout& cutout, QPainter& painter, const QRect& target) const;

    QSize size_; // logical
    qreal ratio_ = 1;
    Content content_;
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
