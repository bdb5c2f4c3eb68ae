#include "toolkit/BitmapFile.h"

#include "toolkit/Exceptions.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>

namespace {

std::uint32_t U16(const QByteArray& b, int at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8;
}

std::uint32_t U32(const QByteArray& b, int at)
{
    return U16(b, at) | U16(b, at + 2) << 16;
}

bool KnownHeaderSize(std::uint32_t size)
{
    switch (size) {
    case 12: case 16: case 40: case 52: case 56: case 64: case 108: case 124:
        return true;
    default:
        return false;
    }
}

// Rejects what Qt's reader would accept too trustingly: absurd sizes, and
// uncompressed pixel data that the file is too short to hold (Qt fills the
// missing rows with whatever memory held).
void CheckHeader(const QByteArray& bytes)
{
    constexpr int fileHeader = 14;
    if (bytes.size() < fileHeader + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        throw EInvalidGraphic();
    const std::uint32_t offBits = U32(bytes, 10);
    const std::uint32_t infoSize = U32(bytes, 14);
    if (!KnownHeaderSize(infoSize) || bytes.size() < fileHeader + static_cast<qint64>(infoSize))
        throw EInvalidGraphic();

    long long width, height;
    std::uint32_t planes, bitCount, compression = 0;
    if (infoSize == 12) {
        width = U16(bytes, 18);
        height = static_cast<std::int16_t>(U16(bytes, 20));
        planes = U16(bytes, 22);
        bitCount = U16(bytes, 24);
    } else {
        width = static_cast<std::int32_t>(U32(bytes, 18));
        height = static_cast<std::int32_t>(U32(bytes, 22));
        planes = U16(bytes, 26);
        bitCount = U16(bytes, 28);
        if (infoSize >= 20)
            compression = U32(bytes, 30);
    }
    height = std::llabs(height);
    if (width <= 0 || height <= 0 || width * height > MaxBitmapPixels || planes != 1)
        throw EInvalidGraphic();
    switch (bitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: throw EInvalidGraphic();
    }
    if (compression == 4 || compression == 5 || compression > 6) // embedded JPEG/PNG, unknown
        throw EInvalidGraphic();
    if (offBits >= static_cast<std::uint32_t>(bytes.size()))
        throw EInvalidGraphic();
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    if (uncompressed) {
        const long long stride = (width * bitCount + 31) / 32 * 4;
        if (static_cast<long long>(offBits) + stride * height > bytes.size())
            throw EInvalidGraphic();
    }
}

} // namespace

QImage LoadBitmapFile(const String& fileName)
{
    const QFileInfo info(fileName);
    const String fullPath = info.absoluteFilePath();
    QFile file(fullPath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly))
        throw EFOpenError(fullPath);

    // Read only as much as the largest legal picture can take; anything
    // bigger is refused before it fills memory.
    constexpr qint64 maxFileBytes = MaxBitmapPixels * 4 + 64 * 1024;
    if (file.size() > maxFileBytes)
        throw EInvalidGraphic();
    QByteArray bytes = file.readAll();
    file.close();
    CheckHeader(bytes);

    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        throw EInvalidGraphic();
    return image.convertToFormat(QImage::Format_RGB32);
}
