#pragma once
#include <QImage>

// An image whose pixels lie in one region kept for the pictures a game is
// made of (the square, its tiles, the preview), asked of the system as huge
// pages where it grants them. Fresh memory costs a page fault per 4 KiB page
// on first touch, and faults are what a new picture's time goes to: the
// region costs one per huge page, once, and is reused by every game after.
// Freed pixels go back to the region, so they leave no holes in the heap for
// glibc to keep. What does not fit comes from the heap as usual. A null image
// when there is no memory for it. Safe on any thread.
QImage PooledImage(int width, int height, QImage::Format format);
