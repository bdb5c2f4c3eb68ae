#pragma once
#include "toolkit/String.h"

#include <QImage>

// The largest picture we agree to decode. A header may claim anything; this
// keeps a hostile or broken file from making us allocate gigabytes.
constexpr long long MaxBitmapPixels = 64LL * 1024 * 1024;

// Reads a Windows bitmap file into an RGB32 image. A file that cannot be
// opened raises EFOpenError with its full path; anything that is not a
// bitmap we can decode raises EInvalidGraphic. Cheap checks on the header
// come before any pixel is read, so bad files fail fast.
QImage LoadBitmapFile(const String& fileName);
