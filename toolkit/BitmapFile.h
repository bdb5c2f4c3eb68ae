#pragma once
#include "toolkit/BmpDecoder.h"
#include "toolkit/String.h"

#include <QImage>

constexpr long long MaxBitmapPixels = bmp::MaxPixels;

// Reads a Windows bitmap file. A file that cannot be opened raises
// EFOpenError with its full path; anything our decoder refuses raises
// EInvalidGraphic. The image is RGB32, or ARGB32 where some pixel is
// transparent (skipped by an RLE stream, or an alpha channel's).
QImage LoadBitmapFile(const String& fileName);
