#pragma once
#include "toolkit/String.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <memory>

// A Windows bitmap file whose headers have been checked, kept open and read
// again piece by piece through a small buffer whenever pixels are wanted: a
// file removed or replaced by another since is still read as it was. Opening
// a file that cannot be opened raises EFOpenError with its full path;
// anything our decoder refuses raises EInvalidGraphic, on opening or on
// reading, and so does a reading of a file written since it was opened.
class BitmapFile {
public:
    explicit BitmapFile(const String& fileName);
    ~BitmapFile();
    BitmapFile(const BitmapFile&) = delete;
    BitmapFile& operator=(const BitmapFile&) = delete;

    int Width() const;
    int Height() const;

    // The whole picture, RGB32, or ARGB32 where some pixel is transparent
    // (skipped by an RLE stream, or an alpha channel's).
    QImage Whole();
    // The whole picture scaled into width x height (area means where it
    // shrinks), premultiplied ARGB32, or RGB32 when nothing in it can be
    // transparent. With cancel set while it runs: a null image.
    QImage Fit(int width, int height, const std::atomic<bool>* cancel = nullptr);
    // The pixels of rect that lie in the picture, as for Whole.
    QImage Cut(const QRect& rect);

private:
    struct Private;
    std::unique_ptr<Private> d_;
};

// The whole picture of a file, as BitmapFile(fileName).Whole().
QImage LoadBitmapFile(const String& fileName);
