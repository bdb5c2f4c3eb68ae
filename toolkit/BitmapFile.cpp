#include "toolkit/BitmapFile.h"

#include "toolkit/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>

QImage LoadBitmapFile(const String& fileName)
{
    const QFileInfo info(fileName);
    const String fullPath = info.absoluteFilePath();
    QFile file(fullPath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw EFOpenError(fullPath);

    // No legal picture needs more: 64 bits a pixel, plus headers and palette.
    constexpr qint64 maxFileBytes = MaxBitmapPixels * 8 + 1024 * 1024;
    if (file.size() > maxFileBytes)
        throw EInvalidGraphic();
    const QByteArray bytes = file.readAll();
    file.close();

    bmp::Result decoded =
        bmp::Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    if (!decoded.ok)
        throw EInvalidGraphic();
    const bmp::Image& d = decoded.image;
    QImage image(d.width, d.height, d.hasAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        throw EInvalidGraphic(); // no memory for it
    for (int y = 0; y < d.height; ++y)
        std::memcpy(image.scanLine(y), d.pixels.data() + std::size_t(y) * std::size_t(d.width),
                    std::size_t(d.width) * 4);
    return image;
}
