#pragma once
// What the window must show at the screen's own resolution: each picture
// over exactly the device pixels Qt gives its control where it stands.
#include "window/TForm1.h"

#include <QImage>
#include <QRect>
#include <QString>

// Device pixels between a logical rectangle's edges, each rounded to the
// nearest: where Qt puts a control of the window.
QRect OnDevice(const QRect& logical, qreal ratio);

// The device width of a tile's frame at a scale; 0 for a scale not known.
int TileFrameAt(qreal ratio);

// A picture with detail in every pixel: neighbouring rows and columns differ
// by half the range in one channel each, so any resampling shows.
QImage FineDetail(int width, int height);

// Compares a grab of the window at device resolution with what the board
// and preview must show: square is the picture fitted at the screen's size
// of the square. Each visible tile shows the square from its home's rounded
// corner, framed in TileFrameRgb a whole number of device pixels wide on every
// side; the blank cell shows the window behind; the preview is the square
// fitted into its own device size. Returns where the first difference is,
// or nothing.
QString BoardFault(TForm1& f, const QImage& square);
