#pragma once
#include <QImage>

#include <cstddef>

// An image whose pixels lie in one region kept for the pictures a game is
// made of (the square, its tiles, the preview), asked of the system as huge
// pages where it grants them. Fresh memory costs a page fault per 4 KiB page
// on first touch, and faults are what a new picture's time goes to: the
// region costs one per huge page, once, and is reused by every game after.
// Freed pixels go back to the region, so they leave no holes in the heap for
// glibc to keep. What does not fit comes from the heap as usual. A null image
// when there is no memory for it. Safe on any thread.
QImage PooledImage(int width, int height, QImage::Format format);

// Bytes from the same region, for reading a file through: a fresh buffer
// would cost a page fault per 4 KiB on every picture. Empty (null data) when
// the region is full. Safe on any thread.
class PooledBytes {
public:
    explicit PooledBytes(std::size_t bytes);
    ~PooledBytes();
    PooledBytes(const PooledBytes&) = delete;
    PooledBytes& operator=(const PooledBytes&) = delete;
    uchar* Data() const { return data_; }

private:
    uchar* data_;
};
