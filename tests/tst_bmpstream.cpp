// Streaming the decoder's rows: the scaler against a direct computation of
// its definition, for every kind of file, and memory that does not grow with
// the picture.
#include "tests/support/TestSupport.h"

#include "bmp/Decoder.h"
#include "bmp/Fit.h"
#include "bmp/Shrink.h"
#include "toolkit/BitmapFile.h"

#include <QRandomGenerator>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>

// Every allocation through new while counting is on: the live bytes and
// their peak. malloc_usable_size would do for sizes, but sized delete is not
// always used, so the size rides in front of each block.
namespace {
std::atomic<bool> counting {false};
std::atomic<long long> liveBytes {0}, peakBytes {0};
constexpr std::size_t Front = alignof(std::max_align_t);
} // namespace

void* operator new(std::size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + Front));
    if (!block)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(block) = counting ? size : 0;
    if (counting) {
        const long long now = liveBytes += (long long)size;
        long long peak = peakBytes;
        while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {}
    }
    return block + Front;
}

void operator delete(void* p) noexcept
{
    if (!p)
        return;
    auto* block = static_cast<unsigned char*>(p) - Front;
    liveBytes -= (long long)*reinterpret_cast<std::size_t*>(block);
    std::free(block);
}

void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Masks, or anything else, between the 40-byte header and the pixels.
QByteArray WithExtra(QByteArray file, const QByteArray& extra)
{
    file.insert(54, extra);
    Put32(file, 10, quint32(54 + extra.size()));
    Put32(file, 2, quint32(file.size()));
    return file;
}

// An RLE24 file as OS/2 2.x has it, with a 64-byte header, from the same
// file with a 40-byte one.
QByteArray Os2Rle24(QByteArray file)
{
    file.insert(54, QByteArray(24, '\0'));
    Put32(file, 14, 64);
    Put32(file, 10, 14 + 64);
    Put32(file, 2, quint32(file.size()));
    return file;
}

QList<QRgb> RandomPalette(QRandomGenerator& random, int count)
{
    QList<QRgb> palette;
    for (int i = 0; i < count; ++i)
        palette << (random.generate() | 0xFF000000u);
    return palette;
}

// Rows of packed indexes or channel bytes, each padded to four bytes.
QByteArray Rows(int width, int height, int bits, const std::function<void(QByteArray&, int)>& pixel)
{
    QByteArray all;
    const int stride = (width * bits + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        QByteArray row;
        for (int x = 0; x < width; ++x)
            pixel(row, x);
        row.resize(stride, '\0');
        all += row;
    }
    return all;
}

QByteArray Packed(QRandomGenerator& random, int width, int height, int bits)
{
    QByteArray all;
    const int stride = (width * bits + 31) / 32 * 4;
    for (int y = 0; y < height; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const int bit = x * bits;
            row[bit / 8] = char(row[bit / 8] | (random.bounded(1 << bits) << (8 - bits - bit % 8)));
        }
        all += row;
    }
    return all;
}

// One run of n pixels of the given kind (8, 4 or 24 bits), its values from
// value(): a repeated value, or absolute (padded to a whole word).
void AppendRun(QByteArray& s, int n, bool absolute, int kind, const std::function<char()>& value)
{
    if (!absolute) {
        s += char(n);
        for (int i = 0; i < (kind == 24 ? 3 : 1); ++i)
            s += value();
        return;
    }
    s += Bytes({0, n});
    const int bytes = kind == 24 ? 3 * n : kind == 4 ? (n + 1) / 2 : n;
    for (int i = 0; i < bytes; ++i)
        s += value();
    if (bytes % 2)
        s += '\0';
}

// Runs, absolute runs, deltas and early ends of line, so that some pixels
// are holes. kind: 8, 4 or 24 bits a pixel. longest: the longest run, and a
// little under a sixth of it the longest delta.
QByteArray RleStream(QRandomGenerator& random, int width, int height, int kind, int longest = 60)
{
    QByteArray s;
    auto value = [&] {
        return char(kind == 4 ? random.bounded(256) : random.bounded(kind == 24 ? 256 : 200));
    };
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            const int left = width - x;
            const int choice = random.bounded(10);
            if (choice == 0 && y < height - 1) {
                s += Bytes({0, 0}); // the rest of the row is a hole
                break;
            }
            if (choice == 1 && left > 2) {
                const int dx = random.bounded(1, std::min(left, longest / 6 - 1));
                s += Bytes({0, 2, dx, 0});
                x += dx;
                continue;
            }
            const int n = random.bounded(1, std::min(left, longest) + 1);
            if (choice < 6 || n < 3)
                AppendRun(s, n, false, kind, value);
            else
                AppendRun(s, n, true, kind, value);
            x += n;
        }
        if (x >= width)
            s += Bytes({0, 0});
    }
    return s + Bytes({0, 1});
}

// Rows that the stream skips: deltas of many rows, runs of empty rows, an
// end of bitmap or of the file before the last row, among rows of runs and
// absolute runs.
QByteArray SkippingStream(QRandomGenerator& random, int width, int height, int kind)
{
    QByteArray s;
    auto value = [&] { return char(random.bounded(kind == 24 ? 256 : kind == 4 ? 256 : 200)); };
    int x = 0;
    for (int y = 0; y < height;) {
        // Some runs from x on.
        for (int runs = random.bounded(4); runs > 0 && x < width; --runs) {
            const int n = random.bounded(1, std::min(width - x, 255) + 1);
            if (n < 3 || random.bounded(2))
                AppendRun(s, n, false, kind, value);
            else
                AppendRun(s, n, true, kind, value);
            x += n;
        }
        const int choice = random.bounded(20);
        if (choice == 0)
            return s + Bytes({0, 1}); // the rest is a hole
        if (choice == 1)
            return s + Bytes({0, 0});       // the file ends after an end of line
        if (choice < 8 && y + 1 < height) { // a delta, over many rows
            const int dy = random.bounded(1, std::min(255, height - 1 - y) + 1);
            const int dx = random.bounded(0, std::min(255, width - x) + 1);
            s += Bytes({0, 2, dx, dy});
            x += dx;
            y += dy;
            continue;
        }
        // Ends of line, the rows between them empty.
        for (int empty = choice < 12 ? random.bounded(1, 40) : 1; empty > 0 && y < height;
             --empty) {
            s += Bytes({0, 0});
            ++y;
        }
        x = 0;
    }
    return s + Bytes({0, 1});
}

// One file of the given family with random contents.
QByteArray MakeFamily(QString family, int width, int height, quint32 seed)
{
    QRandomGenerator random(seed);
    // Bright: every channel 224 or more, so that sums of many rows are large.
    const bool bright = family.endsWith(" bright");
    family.remove(" bright");
    const int low = bright ? 224 : 0;
    auto byte = [&random, low] { return char(random.bounded(low, 256)); };
    if (family == "pal1" || family == "pal4" || family == "pal8") {
        const int bits = family.mid(3).toInt();
        QList<QRgb> palette = RandomPalette(random, 1 << bits);
        if (bright)
            for (QRgb& c : palette)
                c |= 0xFFE0E0E0u;
        return MakeBmp(width, height, bits, 0, palette, Packed(random, width, height, bits));
    }
    if (family == "rgb16")
        return MakeBmp(width, height, 16, 0, {}, Rows(width, height, 16, [&](QByteArray& r, int) {
                           r += byte();
                           r += char(random.bounded(128));
                       }));
    if (family == "rgb24")
        return MakeBmp(width, height, 24, 0, {}, Rows(width, height, 24, [&](QByteArray& r, int) {
                           r += byte();
                           r += byte();
                           r += byte();
                       }));
    if (family == "top-down")
        return MakeBmp(width, -height, 24, 0, {}, Rows(width, height, 24, [&](QByteArray& r, int) {
                           r += byte();
                           r += byte();
                           r += byte();
                       }));
    if (family == "rgb32")
        return MakeBmp(width, height, 32, 0, {}, Rows(width, height, 32, [&](QByteArray& r, int) {
                           for (int i = 0; i < 4; ++i)
                               r += byte();
                       }));
    if (family == "bit fields 5-6-5")
        return WithExtra(MakeBmp(width, height, 16, 3, {},
                                 Rows(width, height, 16,
                                      [&](QByteArray& r, int) {
                                          r += byte();
                                          r += byte();
                                      })),
                         Bytes({0, 0xF8, 0, 0, 0xE0, 0x07, 0, 0, 0x1F, 0, 0, 0}));
    if (family == "alpha bit fields")
        return WithExtra(MakeBmp(width, height, 32, 6, {},
                                 Rows(width, height, 32,
                                      [&](QByteArray& r, int) {
                                          for (int i = 0; i < 4; ++i)
                                              r += byte();
                                      })),
                         Bytes({0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0, 0, 0, 0, 0xFF}));
    if (family == "rgba64")
        return MakeBmp(width, height, 64, 0, {}, Rows(width, height, 64, [&](QByteArray& r, int) {
                           for (int i = 0; i < 4; ++i) {
                               const int v = random.bounded(8193);
                               r += char(v & 0xFF);
                               r += char(v >> 8);
                           }
                       }));
    if (family.endsWith(" skips")) {
        const int kind = family.startsWith("rle8") ? 8 : family.startsWith("rle4") ? 4 : 24;
        if (kind == 8)
            return MakeBmp(width, height, 8, 1, RandomPalette(random, 200),
                           SkippingStream(random, width, height, 8));
        if (kind == 4)
            return MakeBmp(width, height, 4, 2, RandomPalette(random, 16),
                           SkippingStream(random, width, height, 4));
        return Os2Rle24(
            MakeBmp(width, height, 24, 4, {}, SkippingStream(random, width, height, 24)));
    }
    const int longest = family.endsWith(" long runs") ? 255 : 60;
    if (family.startsWith("rle8"))
        return MakeBmp(width, height, 8, 1, RandomPalette(random, 200),
                       RleStream(random, width, height, 8, longest));
    if (family.startsWith("rle4"))
        return MakeBmp(width, height, 4, 2, RandomPalette(random, 16),
                       RleStream(random, width, height, 4, longest));
    if (family.startsWith("rle24"))
        return Os2Rle24(
            MakeBmp(width, height, 24, 4, {}, RleStream(random, width, height, 24, longest)));
    qFatal("no family %s", qPrintable(family));
}

// Exactly c x a / 255, rounded.
quint64 Premultiplied(QRgb p, int channel)
{
    const quint64 a = qAlpha(p);
    const quint64 c = channel == 3 ? 255 : (p >> (8 * channel)) & 0xFF;
    return (2 * c * a + 255) / 510;
}

// Weights of the source pixels along one direction for output pixel o, by
// the definition: shrinking, the length of the source pixel inside the
// output pixel's span (both in units of 1 / (source x target)); growing, the
// two source pixels nearest the output pixel's centre, by how near.
QList<QPair<int, quint64>> Weights(int source, int target, int o)
{
    QList<QPair<int, quint64>> weights;
    if (source >= target) {
        const qint64 from = qint64(o) * source, to = qint64(o + 1) * source;
        for (int i = 0; i < source; ++i) {
            const qint64 overlap =
                std::min(to, qint64(i + 1) * target) - std::max(from, qint64(i) * target);
            if (overlap > 0)
                weights << qMakePair(i, quint64(overlap));
        }
        return weights;
    }
    const qint64 unit = 2LL * target; // centre (2o + 1) x source / 2 target - 1/2
    const qint64 centre = std::max<qint64>(0, (2LL * o + 1) * source - target);
    const int near = int(centre / unit);
    const quint64 fraction = quint64(centre % unit);
    weights << qMakePair(near, quint64(unit) - fraction);
    weights << qMakePair(std::min(near + 1, source - 1), fraction);
    return weights;
}

QList<quint32> Direct(const bmp::Image& image, bool transparent, int width, int height)
{
    QList<QList<QPair<int, quint64>>> across, down;
    for (int o = 0; o < width; ++o)
        across << Weights(image.width, width, o);
    for (int o = 0; o < height; ++o)
        down << Weights(image.height, height, o);
    QList<quint32> out;
    for (int oy = 0; oy < height; ++oy) {
        for (int ox = 0; ox < width; ++ox) {
            quint64 sums[4] = {}, total = 0;
            for (const auto& [sy, wy] : down[oy])
                for (const auto& [sx, wx] : across[ox]) {
                    const QRgb p = image.pixels[size_t(sy) * size_t(image.width) + size_t(sx)];
                    for (int c = 0; c < 4; ++c)
                        sums[c] += wx * wy
                            * (transparent  ? Premultiplied(p, c)
                                   : c == 3 ? 255
                                            : (p >> (8 * c)) & 0xFF);
                    total += wx * wy;
                }
            quint32 pixel = 0;
            for (int c = 0; c < 4; ++c)
                pixel |= quint32((sums[c] + total / 2) / total) << (8 * c);
            out << pixel;
        }
    }
    return out;
}

// The process's resident memory, and its peak since ResetPeak, in KiB.
long long StatusKiB(const char* field)
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(strlen(field))).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

bool ResetPeak()
{
    QFile f("/proc/self/clear_refs");
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QString PeakOf(long long bytes) { return QString("%1 KiB at the peak").arg(bytes / 1024); }

QByteArray Repeated(const QByteArray& piece, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += piece;
    return all;
}

// Passes the rows on, counting what it passes: a row begun as the width it
// is written at, a row of runs as its runs and one more, a span as one.
class CountingSink final : public bmp::RowSink {
public:
    CountingSink(bmp::RowSink& to, int rowWidth) : to_(to), rowWidth_(rowWidth) {}
    std::uint32_t* Begin(int y) override
    {
        calls += rowWidth_;
        return to_.Begin(y);
    }
    void End(int y) override
    {
        ++calls;
        to_.End(y);
    }
    bool TakesRuns() const override { return to_.TakesRuns(); }
    void EndRuns(int y, const bmp::Run* runs, std::size_t count) override
    {
        calls += 1 + (long long)count;
        to_.EndRuns(y, runs, count);
    }
    bool TakesSkipped() const override { return to_.TakesSkipped(); }
    void EndSkipped(int y, int count) override
    {
        ++calls;
        to_.EndSkipped(y, count);
    }
    long long calls = 0;

private:
    bmp::RowSink& to_;
    int rowWidth_;
};

// A window's rows into memory, as the toolkit cuts a picture.
class WindowSink final : public bmp::RowSink {
public:
    WindowSink(int width, int top, int height)
        : width_(width), top_(top), pixels_(std::size_t(width) * std::size_t(height))
    {}
    std::uint32_t* Begin(int y) override
    {
        return pixels_.data() + std::size_t(y - top_) * std::size_t(width_);
    }

private:
    int width_, top_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace

class TestBmpStream : public QObject {
    Q_OBJECT

private slots:
    void scalingMatchesItsDefinition_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        const QStringList families {"pal1",
                                    "pal4",
                                    "pal8",
                                    "rgb16",
                                    "rgb24",
                                    "top-down",
                                    "rgb32",
                                    "bit fields 5-6-5",
                                    "alpha bit fields",
                                    "rgba64",
                                    "rle8",
                                    "rle4",
                                    "rle24"};
        for (const QString& family : families) {
            QTest::addRow("%s 3x7 into 2x2", qPrintable(family))
                << family << QSize(3, 7) << QSize(2, 2);
            QTest::addRow("%s 17x13 into 5x4", qPrintable(family))
                << family << QSize(17, 13) << QSize(5, 4);
            QTest::addRow("%s 5x3 into 9x2", qPrintable(family))
                << family << QSize(5, 3) << QSize(9, 2);
        }
        QTest::addRow("rgb24 1023x5 into 512x512") << "rgb24" << QSize(1023, 5) << QSize(512, 512);
        QTest::addRow("pal8 1023x5 into 512x512") << "pal8" << QSize(1023, 5) << QSize(512, 512);
        QTest::addRow("rle8 1023x5 into 512x512") << "rle8" << QSize(1023, 5) << QSize(512, 512);
        QTest::addRow("pal8 1024x3 into 512x2") << "pal8" << QSize(1024, 3) << QSize(512, 2);
        QTest::addRow("alpha bit fields 21x5 into 7x5")
            << "alpha bit fields" << QSize(21, 5) << QSize(7, 5);
        QTest::addRow("alpha bit fields 5x1023 into 512x512")
            << "alpha bit fields" << QSize(5, 1023) << QSize(512, 512);
        // Runs that span many output columns, or end on a column's edge or
        // inside it; shrinking one way and growing the other.
        QTest::addRow("rle8 long runs 1000x9 into 7x3")
            << "rle8 long runs" << QSize(1000, 9) << QSize(7, 3);
        QTest::addRow("rle4 long runs 601x5 into 512x3")
            << "rle4 long runs" << QSize(601, 5) << QSize(512, 3);
        QTest::addRow("rle24 long runs 333x4 into 10x9")
            << "rle24 long runs" << QSize(333, 4) << QSize(10, 9);
        QTest::addRow("rle8 long runs 515x3 into 515x2")
            << "rle8 long runs" << QSize(515, 3) << QSize(515, 2);
        QTest::addRow("rle4 long runs 1024x2 into 512x1")
            << "rle4 long runs" << QSize(1024, 2) << QSize(512, 1);
        QTest::addRow("rle8 long runs 40x300 into 97x7")
            << "rle8 long runs" << QSize(40, 300) << QSize(97, 7);
        // More source rows to an output row than 16-bit sums down can hold,
        // and rows summed down while the picture grows across.
        QTest::addRow("rgb24 bright 3x600 into 2x2")
            << "rgb24 bright" << QSize(3, 600) << QSize(2, 2);
        QTest::addRow("pal8 bright 3x600 into 2x2")
            << "pal8 bright" << QSize(3, 600) << QSize(2, 2);
        QTest::addRow("rgb32 bright 9x1800 into 4x3")
            << "rgb32 bright" << QSize(9, 1800) << QSize(4, 3);
        QTest::addRow("rle8 long runs 90x600 into 7x2")
            << "rle8 long runs" << QSize(90, 600) << QSize(7, 2);
        QTest::addRow("rgb24 5x1100 into 512x4") << "rgb24" << QSize(5, 1100) << QSize(512, 4);
        QTest::addRow("pal8 3x40 into 7x3") << "pal8" << QSize(3, 40) << QSize(7, 3);
        QTest::addRow("alpha bit fields 2x900 into 3x2")
            << "alpha bit fields" << QSize(2, 900) << QSize(3, 2);
        // Rows skipped by deltas, empty rows, early ends, held down or not,
        // across shrinking, growing or kept.
        QTest::addRow("rle8 skips 3x2000 into 5x4")
            << "rle8 skips" << QSize(3, 2000) << QSize(5, 4);
        QTest::addRow("rle4 skips 300x900 into 7x4")
            << "rle4 skips" << QSize(300, 900) << QSize(7, 4);
        QTest::addRow("rle24 skips 40x700 into 97x3")
            << "rle24 skips" << QSize(40, 700) << QSize(97, 3);
        QTest::addRow("rle8 skips 50x30 into 120x70")
            << "rle8 skips" << QSize(50, 30) << QSize(120, 70);
        QTest::addRow("rle8 skips 9x600 into 9x5") << "rle8 skips" << QSize(9, 600) << QSize(9, 5);
        QTest::addRow("rle4 skips 700x60 into 512x90")
            << "rle4 skips" << QSize(700, 60) << QSize(512, 90);
        QTest::addRow("rle8 skips 5x5000 into 1x1")
            << "rle8 skips" << QSize(5, 5000) << QSize(1, 1);
        QTest::addRow("rle8 skips 30x50 into 29x30")
            << "rle8 skips" << QSize(30, 50) << QSize(29, 30);
        QTest::addRow("rle4 skips same size") << "rle4 skips" << QSize(12, 40) << QSize(12, 40);
        QTest::addRow("rgb24 same size") << "rgb24" << QSize(6, 4) << QSize(6, 4);
        QTest::addRow("rle4 same size") << "rle4" << QSize(6, 4) << QSize(6, 4);
    }
    void scalingMatchesItsDefinition()
    {
        QFETCH(QString, family);
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        const QByteArray file = MakeFamily(family, source.width(), source.height(), qHash(family));
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        const bmp::Result whole = bmp::Decode(data, size_t(file.size()));
        QVERIFY2(whole.ok, whole.error.c_str());
        bmp::MemoryInput input(data, size_t(file.size()));
        bmp::Info info;
        QVERIFY(bmp::Open(input, &info).ok);

        QList<quint32> fitted(target.width() * target.height(),
                              0x00FFFFFFu); // not premultiplied: never a result
        bmp::FitSink fit(source.width(), source.height(), info.mayBeTransparent, target.width(),
                         target.height(), fitted.data(), target.width());
        const bmp::Outcome outcome = bmp::Stream(input, fit);
        QVERIFY2(outcome.ok, outcome.error.c_str());
        const QList<quint32> expected =
            Direct(whole.image, info.mayBeTransparent, target.width(), target.height());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(fitted[i] == expected[i],
                     qPrintable(QString("at %1,%2: %3, by definition %4")
                                    .arg(i % target.width())
                                    .arg(i / target.width())
                                    .arg(fitted[i], 8, 16)
                                    .arg(expected[i], 8, 16)));
    }

    // An opaque picture that shrinks both ways is summed apart (Shrink),
    // where its lanes hold the sums: the same pixels as the definition, as
    // the general sums (told the file may be transparent) and as its rows
    // put from memory, one by one or all at once; at the lanes' limits, past them, at 2:1 and at
    // any ratio, top down and bottom up.
    void shrinkingOpaquePicturesMatchesTheGeneralSums_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QSize>("source");
        QTest::addColumn<QSize>("target");
        QTest::addColumn<bool>("apart"); // whether Shrink takes it
        for (const char* family : {"rgb24", "top-down", "pal8", "rgb32", "rgb16", "pal4"}) {
            QTest::addRow("%s 2:1, 64x32 into 32x16", family)
                << family << QSize(64, 32) << QSize(32, 16) << true;
            QTest::addRow("%s 2:1, an odd width, 66x6 into 33x3", family)
                << family << QSize(66, 6) << QSize(33, 3) << true;
            QTest::addRow("%s 1024x7 into 400x3", family)
                << family << QSize(1024, 7) << QSize(400, 3) << true;
            QTest::addRow("%s 45x20 into 15x7", family)
                << family << QSize(45, 20) << QSize(15, 7) << true;
        }
        // Many taps to an output pixel; one way kept; the lanes' limits
        // (255 x 128 is the most a signed 16-bit sum down holds) and one past
        // them.
        QTest::addRow("rgb24 300x9 into 7x3") << "rgb24" << QSize(300, 9) << QSize(7, 3) << true;
        QTest::addRow("pal8 40x30 into 40x10") << "pal8" << QSize(40, 30) << QSize(40, 10) << true;
        QTest::addRow("rgb24 bright 31x128 into 5x1")
            << "rgb24 bright" << QSize(31, 128) << QSize(5, 1) << true;
        QTest::addRow("pal8 bright 9x128 into 3x1")
            << "pal8 bright" << QSize(9, 128) << QSize(3, 1) << true;
        QTest::addRow("rgb32 bright 9x256 into 4x2")
            << "rgb32 bright" << QSize(9, 256) << QSize(4, 2) << true;
        // Four source pixels an output pixel at the brightest, and two across
        // with another way down.
        QTest::addRow("rgb24 bright 2:1, 34x2 into 17x1")
            << "rgb24 bright" << QSize(34, 2) << QSize(17, 1) << true;
        QTest::addRow("rgb32 bright 2:1, 34x2 into 17x1")
            << "rgb32 bright" << QSize(34, 2) << QSize(17, 1) << true;
        QTest::addRow("rgb24 2:1 across, 3:1 down, 64x9 into 32x3")
            << "rgb24" << QSize(64, 9) << QSize(32, 3) << true;
        QTest::addRow("pal8 bright 31x129 into 5x1")
            << "pal8 bright" << QSize(31, 129) << QSize(5, 1) << false;
        QTest::addRow("rgb24 1023x6 into 512x3")
            << "rgb24" << QSize(1023, 6) << QSize(512, 3) << true;
        QTest::addRow("rgb24 1000x4 into 7x2 (too many taps)")
            << "rgb24" << QSize(1000, 4) << QSize(7, 2) << false;
    }
    void shrinkingOpaquePicturesMatchesTheGeneralSums()
    {
        QFETCH(QString, family);
        QFETCH(QSize, source);
        QFETCH(QSize, target);
        QFETCH(bool, apart);
        QCOMPARE(
            bmp::Shrink::Takes(source.width(), source.height(), target.width(), target.height()),
            apart);
        const QByteArray file = MakeFamily(family, source.width(), source.height(), qHash(family));
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        const bmp::Result whole = bmp::Decode(data, size_t(file.size()));
        QVERIFY2(whole.ok, whole.error.c_str());
        bmp::MemoryInput input(data, size_t(file.size()));
        bmp::Info info;
        QVERIFY(bmp::Open(input, &info).ok);
        QVERIFY(!info.mayBeTransparent);

        const int n = target.width() * target.height();
        auto streamed = [&](bool transparent) {
            QList<quint32> out(n, 0x00FFFFFFu);
            bmp::FitSink fit(source.width(), source.height(), transparent, target.width(),
                             target.height(), out.data(), target.width());
            return bmp::Stream(input, fit).ok ? out : QList<quint32>();
        };
        QList<quint32> put(n, 0x00FFFFFFu);
        {
            bmp::FitSink fit(source.width(), source.height(), false, target.width(),
                             target.height(), put.data(), target.width());
            for (int y = source.height() - 1; y >= 0; --y) // as a bottom-up file comes
                fit.Put(y,
                        whole.image.pixels.data() + std::size_t(y) * std::size_t(source.width()));
        }
        QList<quint32> putAll(n, 0x00FFFFFFu);
        bmp::FitSink all(source.width(), source.height(), false, target.width(), target.height(),
                         putAll.data(), target.width());
        all.PutAll(whole.image.pixels.data(), source.width());
        const QList<quint32> expected = Direct(whole.image, false, target.width(), target.height());
        const QList<QPair<const char*, QList<quint32>>> results = {{"apart", streamed(false)},
                                                                   {"general", streamed(true)},
                                                                   {"put", put},
                                                                   {"put at once", putAll}};
        for (const auto& [how, fitted] : results) {
            QCOMPARE(fitted.size(), n);
            for (int i = 0; i < n; ++i)
                QVERIFY2(fitted[i] == expected[i],
                         qPrintable(QString("%1, at %2,%3: %4, by definition %5")
                                        .arg(how)
                                        .arg(i % target.width())
                                        .arg(i / target.width())
                                        .arg(fitted[i], 8, 16)
                                        .arg(expected[i], 8, 16)));
        }
    }

    void refusalsSayWhatIsWrong_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("why");
        QByteArray insideHeaders = MakeBmp(2, 1, 24, 0, {}, QByteArray(8, '\0'));
        Put32(insideHeaders, 10, 30);
        QTest::newRow("pixel offset inside the headers")
            << insideHeaders << "pixel offset inside the headers";
        QByteArray beyond = MakeBmp(2, 1, 24, 0, {}, QByteArray(8, '\0'));
        Put32(beyond, 10, 200);
        QTest::newRow("pixel offset beyond the file")
            << beyond << "pixels past the end of the file";
        QTest::newRow("RLE cut inside a run")
            << MakeBmp(4, 2, 8, 1, {qRgb(1, 2, 3)}, Bytes({0, 4, 0, 0}))
            << "read past the end of the file";
    }
    void refusalsSayWhatIsWrong()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, why);
        const bmp::Result r = bmp::Decode(reinterpret_cast<const std::uint8_t*>(file.constData()),
                                          size_t(file.size()));
        QVERIFY(!r.ok);
        QCOMPARE(QString::fromStdString(r.error), why);
    }

    // A picture that claims far more pixels than a whole decode would
    // allow still streams, holding about one row.
    void memoryDoesNotGrowWithThePicture_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<long long>("wholeBytes");
        // 8000 x 6000 in 62 bytes: nothing but an end of bitmap.
        QTest::newRow("tiny RLE8 claiming 48 megapixels")
            << MakeBmp(8000, 6000, 8, 1, {qRgb(1, 2, 3)}, Bytes({0, 1})) << 8000LL * 6000 * 4;
        QTest::newRow("RLE4 claiming 45 megapixels, rows of runs")
            << MakeBmp(6700, 6700, 4, 2, {qRgb(1, 2, 3), qRgb(4, 5, 6)},
                       Bytes({255, 0x01, 0, 0, 255, 0x10, 0, 1}))
            << 6700LL * 6700 * 4;
        QTest::newRow("palette 4096 x 4096") << MakeBmp(
            4096, 4096, 8, 0, {qRgb(1, 2, 3), qRgb(4, 5, 6)}, QByteArray(4096 * 4096, '\1'))
                                             << 4096LL * 4096 * 4;
    }
    void memoryDoesNotGrowWithThePicture()
    {
        QFETCH(QByteArray, file);
        QFETCH(long long, wholeBytes);
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        bmp::MemoryInput input(data, size_t(file.size()));
        bmp::Info info;
        QVERIFY(bmp::Open(input, &info).ok);
        std::vector<std::uint32_t> square(512 * 512);
        liveBytes = 0;
        peakBytes = 0;
        counting = true;
        bmp::Outcome outcome;
        {
            bmp::FitSink fit(info.width, info.height, info.mayBeTransparent, 512, 512,
                             square.data(), 512);
            outcome = bmp::Stream(input, fit);
        }
        counting = false;
        QVERIFY2(outcome.ok, outcome.error.c_str());
        // A row of the picture, the sums and the palette.
        const long long bound = info.width * 4LL + 256 * 1024;
        QVERIFY2(peakBytes < bound, qPrintable(PeakOf(peakBytes)));
        QVERIFY(peakBytes < wholeBytes / 32);
    }

    // A file of a few kilobytes can claim up to the decoder's limit of
    // pixels. What its stream skips (deltas, ends of line, an end of bitmap,
    // a file that stops early) costs in proportion to the pixels delivered,
    // not to the claim, and memory stays what the output needs: for the
    // square at scale 1 and 2, a small fit, and a cut as the game copies.
    void smallFilesClaimingHugePicturesCostLittle_data()
    {
        QTest::addColumn<QByteArray>("file");
        const QList<QRgb> palette(256, qRgb(200, 100, 50)), palette16(16, qRgb(1, 2, 3));
        QList<QRgb> distinct16;
        for (int i = 0; i < 16; ++i)
            distinct16 << qRgb(16 * i, 255 - 16 * i, i);
        QTest::newRow("RLE8 1 x 268M, an end of bitmap at once")
            << MakeBmp(1, 1 << 28, 8, 1, palette, Bytes({0, 1}));
        QTest::newRow("RLE8 1 x 268M, deltas")
            << MakeBmp(1, 1 << 28, 8, 1, palette,
                       Repeated(Bytes({1, 5, 0, 0, 0, 2, 0, 254}), 2000) + Bytes({0, 1}));
        QTest::newRow("RLE4 16 x 16M, runs and deltas")
            << MakeBmp(16, 1 << 24, 4, 2, palette16,
                       Repeated(Bytes({16, 0x12, 0, 0, 0, 2, 0, 254}), 2000) + Bytes({0, 1}));
        // Rows of two runs that each alternate between two values, ten
        // bytes with the delta that skips the next 20 rows.
        QTest::newRow("RLE4 500 x 512K, rows of alternating runs, and deltas") << MakeBmp(
            500, 1 << 19, 4, 2, distinct16,
            Repeated(Bytes({255, 0x12, 245, 0x34, 0, 0, 0, 2, 0, 20}), 6000) + Bytes({0, 1}));
        QTest::newRow("RLE8 16384 x 16384, empty rows, then the file ends")
            << MakeBmp(16384, 16384, 8, 1, palette, Repeated(Bytes({4, 9, 0, 0, 0, 0}), 3000));
        QTest::newRow("RLE8 65536 x 4096, cut short")
            << MakeBmp(65536, 4096, 8, 1, palette, Repeated(Bytes({200, 3, 0, 0}), 100));
        QTest::newRow("RLE8 4M x 64, long rows of runs")
            << MakeBmp(1 << 22, 64, 8, 1, palette,
                       Repeated(Repeated(Bytes({255, 7}), 20) + Bytes({0, 0}), 64) + Bytes({0, 1}));
        QTest::newRow("RLE24 3 x 89M, runs and deltas") << Os2Rle24(
            MakeBmp(3, 89'478'485, 24, 4, {},
                    Repeated(Bytes({3, 1, 2, 3, 0, 0, 0, 2, 0, 200}), 1000) + Bytes({0, 1})));
        QTest::newRow("RLE4 2 x 134M, ends of line only")
            << MakeBmp(2, 1 << 27, 4, 2, palette16, Repeated(Bytes({0, 0}), 20000));
    }
    void smallFilesClaimingHugePicturesCostLittle()
    {
        QFETCH(QByteArray, file);
        const auto* data = reinterpret_cast<const std::uint8_t*>(file.constData());
        bmp::MemoryInput input(data, size_t(file.size()));
        bmp::Info info;
        QVERIFY(bmp::Open(input, &info).ok);
        for (const QSize target : {QSize(512, 512), QSize(1024, 1024), QSize(7, 5), QSize(0, 0)}) {
            // An empty target: the square's worth cut from the top left.
            const bool cut = target.isEmpty();
            const QSize out =
                cut ? QSize(std::min(info.width, 512), std::min(info.height, 512)) : target;
            std::vector<std::uint32_t> pixels(std::size_t(out.width()) * std::size_t(out.height()));
            WindowSink window(cut ? out.width() : 0, 0, cut ? out.height() : 0);
            liveBytes = 0;
            peakBytes = 0;
            counting = true;
            bmp::Outcome outcome;
            long long calls = 0, fitWork = 0;
            if (cut) {
                CountingSink counted(window, out.width());
                outcome = bmp::Stream(input, counted, {0, 0, out.width(), out.height()});
                calls = counted.calls;
            } else {
                bmp::FitSink fit(info.width, info.height, info.mayBeTransparent, out.width(),
                                 out.height(), pixels.data(), out.width());
                CountingSink counted(fit, info.width);
                outcome = bmp::Stream(input, counted);
                calls = counted.calls;
                fitWork = (long long)fit.Work() * out.width();
            }
            counting = false;
            const QString what = QString("%1 x %2%3")
                                     .arg(out.width())
                                     .arg(out.height())
                                     .arg(cut ? " cut" : " fitted");
            QVERIFY2(outcome.ok, qPrintable(what + ": " + QString::fromStdString(outcome.error)));
            const long long work = (long long)outcome.steps + calls + fitWork;
            const long long bound = 4 * (file.size() + (long long)out.width() * out.height());
            QVERIFY2(work <= bound,
                     qPrintable(QString("%1: %2 steps, %3 for the rows passed, %4 in the fit; "
                                        "bound %5")
                                    .arg(what)
                                    .arg(outcome.steps)
                                    .arg(calls)
                                    .arg(fitWork)
                                    .arg(bound)));
            // The fit's sums and rows, a row of runs and the palette.
            const long long memory = 160LL * out.width() + 64 * 1024;
            QVERIFY2(peakBytes <= memory,
                     qPrintable(what + ": " + PeakOf(peakBytes)
                                + QString(", bound %1 KiB").arg(memory / 1024)));
        }
    }

    // A cancel flag set while rows arrive stops the stream before the next
    // row, whatever the kind of file; set before, the toolkit's fit gives
    // no image.
    void cancellingStopsBeforeTheNextRow_data()
    {
        QTest::addColumn<QString>("family");
        QTest::newRow("rows") << "rgb24";
        QTest::newRow("palette rows") << "pal8";
        QTest::newRow("RLE stream") << "rle8";
    }
    void cancellingStopsBeforeTheNextRow()
    {
        QFETCH(QString, family);
        const QByteArray file = MakeFamily(family, 9, 8, 7);
        bmp::MemoryInput input(reinterpret_cast<const std::uint8_t*>(file.constData()),
                               size_t(file.size()));
        std::atomic<bool> cancel {false};
        class CancelOnThird final : public bmp::RowSink {
        public:
            explicit CancelOnThird(std::atomic<bool>& cancel) : cancel_(cancel) {}
            std::uint32_t* Begin(int) override
            {
                if (++begun == 3)
                    cancel_ = true;
                return row_;
            }
            int begun = 0;

        private:
            std::atomic<bool>& cancel_;
            std::uint32_t row_[9];
        } sink(cancel);
        const bmp::Outcome outcome = bmp::Stream(input, sink, {}, &cancel);
        QVERIFY(outcome.cancelled);
        QVERIFY(!outcome.ok);
        QCOMPARE(sink.begun, 3);

        QTemporaryDir dir;
        WriteFile(dir.filePath("picture.bmp"), file);
        BitmapFile bitmap(dir.filePath("picture.bmp"));
        QVERIFY(bitmap.Fit(4, 4, &cancel).isNull());
        cancel = false;
        QCOMPARE(bitmap.Fit(4, 4, &cancel).size(), QSize(4, 4));
    }

    // Through the toolkit, from a file on disk: a buffer, a row and the square.
    void aLoadedFileIsReadThroughASmallBuffer()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("large.bmp");
        WriteFile(path, MakeBmp(4096, 4096, 8, 0, {qRgb(1, 2, 3)}, QByteArray(4096 * 4096, '\0')));
        BitmapFile file(path);
        // Images are malloc's, not new's: the kernel's peak sees them.
        const bool peakReset = ResetPeak();
        const long long residentBefore = StatusKiB("VmRSS:");
        liveBytes = 0;
        peakBytes = 0;
        counting = true;
        const QImage fitted = file.Fit(512, 512);
        const QImage cut = file.Cut(QRect(0, 0, 512, 512));
        counting = false;
        if (peakReset) {
            const long long grown = StatusKiB("VmHWM:") - residentBefore;
            QVERIFY2(grown < 16 * 1024,
                     qPrintable(QString("grew %1 KiB").arg(grown))); // whole: 64 MiB
        } else {
            qInfo("the peak resident memory cannot be reset here; only new is counted");
        }
        QCOMPARE(fitted.pixel(100, 100), qRgb(1, 2, 3));
        QCOMPARE(cut.pixel(511, 511), qRgb(1, 2, 3));
        QVERIFY2(peakBytes < 2 * 1024 * 1024, qPrintable(PeakOf(peakBytes)));
    }
};

PUZZLE_TEST_MAIN(TestBmpStream)
#include "tst_bmpstream.moc"
