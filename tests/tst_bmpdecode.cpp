// The decoder alone, on small files built here byte by byte: every layout,
// header and RLE escape it reads, each with the exact pixels it must give,
// and the files it must refuse with the reason it gives.
#include "bmp/Decoder.h"
#include "tests/support/TrickleInput.h"

#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <initializer_list>

namespace {

// Black is the colour expected for indices past the palette. Clear has zero alpha and is the
// colour expected wherever RLE leaves a pixel unset.
constexpr quint32 Clear = 0x00000000u, Black = 0xFF000000u;

// The header's compression codes; 4 is RLE24 in an OS/2 2.x header.
constexpr quint32 Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5, AlphaBitFields = 6,
                  Os2Rle24 = 4;

// Opaque colours that differ in every channel, red never equal to blue, none
// black: entry i of every palette here.
quint32 Colour(int i)
{
    // Each channel steps by a different amount mod 256: entry 0 is 0xFF1432C8 and entry 1 is
    // 0xFF398DFD.
    return 0xFF000000u | quint32((i * 37 + 20) & 0xFF) << 16 | quint32((i * 91 + 50) & 0xFF) << 8
        | quint32((i * 53 + 200) & 0xFF);
}

// Entries 0 to count-1 of Colour, in order. Build writes them without their alpha byte.
QList<quint32> Palette(int count)
{
    QList<quint32> palette;
    for (int i = 0; i < count; ++i)
        palette << Colour(i);
    return palette;
}

// Expected pixels, rows from the top separated by spaces: a hex digit is
// that entry of the palette, 'k' opaque black, '.' fully transparent.
QList<quint32> Picture(const char* rows)
{
    // Pixels come out row after row from the top. The height is this count divided by
    // PictureWidth, which measures only the first row, so every row must be as long.
    QList<quint32> pixels;
    for (const char* c = rows; *c; ++c) {
        if (*c == ' ')
            continue;
        if (*c == '.')
            pixels << Clear;
        else if (*c == 'k')
            pixels << Black;
        else
            pixels << Colour(QByteArray(1, *c).toInt(nullptr, 16));
    }
    return pixels;
}

int PictureWidth(const char* rows)
{
    const char* space = std::strchr(rows, ' ');
    // Gives the first row's length: the characters before the first space, or the whole string for
    // a single row.
    return space ? int(space - rows) : int(std::strlen(rows));
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    // Each value is truncated to a char, which keeps its low eight bits.
    for (int v : values)
        b += char(v);
    return b;
}

// Uncompressed rows in file order, each padded to a whole 32-bit word.
QByteArray Rows(std::initializer_list<std::initializer_list<int>> rows)
{
    QByteArray all;
    for (const auto& row : rows) {
        QByteArray bytes = Bytes(row);
        // Pads with zero bytes: a 9-byte row becomes 12, and an 8-byte row stays 8.
        bytes.resize((bytes.size() + 3) / 4 * 4, '\0');
        all += bytes;
    }
    return all;
}

void Put(QByteArray& b, int at, quint32 value, int size = 4)
{
    // Writes the low size bytes of value, little-endian: Put(b, 0, 0x0102, 2) gives 02 01. The
    // array must already reach at + size.
    for (int i = 0; i < size; ++i)
        b[at + i] = char((value >> (8 * i)) & 0xFF);
}

// Takes the file by value and returns the patched copy, so one base file serves many refused
// cases. With a 40-byte header the offsets used are 10 for the pixel offset, 18 width, 22 height,
// 26 planes, 28 bits, 30 compression, 46 colours used and 54 the first mask.
QByteArray Patched(QByteArray file, int at, quint32 value, int size = 4)
{
    Put(file, at, value, size);
    return file;
}

// A bitmap file from its parts. The header's size picks its layout: 12 for
// OS/2 1.x (16-bit sizes, three-byte palette entries), 16 and 64 for OS/2
// 2.x, 40, 52, 56, 108 and 124 for Windows. The masks go into the header
// where it has room for them, else right after it; the pixels right after
// the palette.
struct File {
    int header = 40;
    int width = 1;
    int height = 1;
    int bits = 24;
    quint32 compression = Rgb;
    QList<quint32> palette {};
    int colorsUsed = -1;     // -1: the palette's length
    QList<quint32> masks {}; // red, green, blue, alpha
    QByteArray pixels {};

    QByteArray Build() const
    {
        // Zero-filled to the header's size, so every field not written below reads as zero.
        QByteArray info(header, '\0');
        Put(info, 0, quint32(header));
        // The 12-byte header holds width and height in 16 bits, so only their low 16 bits are
        // written.
        if (header == 12) {
            Put(info, 4, quint32(width), 2);
            Put(info, 6, quint32(height), 2);
            Put(info, 8, 1, 2);
            Put(info, 10, quint32(bits), 2);
        } else {
            Put(info, 4, quint32(width));
            Put(info, 8, quint32(height));
            Put(info, 12, 1, 2);
            Put(info, 14, quint32(bits), 2);
            // The 16-byte OS/2 header ends after the bit count and has no compression field. The
            // image size needs 24 bytes and the colour count 36.
            if (header >= 20)
                Put(info, 16, compression);
            if (header >= 24)
                Put(info, 20, quint32(pixels.size()));
            // colorsUsed can claim more entries than the palette actually written; the rows with a
            // palette cut short rely on this.
            if (header >= 36)
                Put(info, 32, quint32(colorsUsed < 0 ? palette.size() : colorsUsed));
        }
        QByteArray extra;
        // Below 52 bytes, each mask is appended after the header in the order given. From 52 up,
        // it goes at offset 40 + 4i only if it fits, so a 52-byte header keeps red, green and blue
        // but drops alpha, while 56, 108 and 124 keep all four.
        for (int i = 0; i < masks.size(); ++i) {
            if (header < 52) {
                extra += QByteArray(4, '\0');
                Put(extra, 4 * i, masks[i]);
            } else if (44 + 4 * i <= header) {
                Put(info, 40 + 4 * i, masks[i]);
            }
        }
        // Entries are written blue, green, red, with a zero fourth byte except in the 12-byte
        // header; the alpha of Colour is not written.
        for (quint32 c : palette) {
            extra += char(c & 0xFF);
            extra += char((c >> 8) & 0xFF);
            extra += char((c >> 16) & 0xFF);
            if (header != 12)
                extra += '\0';
        }
        QByteArray file(14, '\0');
        file[0] = 'B';
        file[1] = 'M';
        // The pixel offset follows the headers, masks and palette: 54 for a 40-byte header alone,
        // 62 with a two-entry palette.
        const int offBits = 14 + header + int(extra.size());
        // The file size goes at offset 2 and the pixel offset at 10, both as 32 bits.
        Put(file, 2, quint32(offBits + pixels.size()));
        Put(file, 10, quint32(offBits));
        return file + info + extra + pixels;
    }
};

bmp::Result Decode(const QByteArray& file)
{
    return bmp::Decode(reinterpret_cast<const std::uint8_t*>(file.constData()),
                       std::size_t(file.size()));
}

QString Hex(quint32 v) { return QString("%1").arg(v, 8, 16, QChar('0')); }

// As Picture writes them where every pixel has a letter there, else in hex.
QString Dump(const QList<quint32>& pixels, int width)
{
    // The eighteen colours Picture can name, in the same order as names, so a pixel's index in
    // letters is its letter's index in names.
    const QList<quint32> letters = Picture("0123456789abcdef.k");
    const QString names = "0123456789abcdef.k";
    // Letters are used only when every pixel has one. Otherwise every pixel is printed in hex,
    // with rows separated by a slash.
    const bool lettered = std::all_of(pixels.begin(), pixels.end(),
                                      [&letters](quint32 p) { return letters.contains(p); });
    QStringList rows;
    for (int at = 0; at < pixels.size(); at += width) {
        QStringList row;
        // The last row may be short when the count is not a multiple of width.
        for (int x = at; x < std::min<int>(at + width, int(pixels.size())); ++x)
            row << (lettered ? QString(names[letters.indexOf(pixels[x])]) : Hex(pixels[x]));
        rows << row.join(lettered ? "" : " ");
    }
    return rows.join(lettered ? " " : " / ");
}

// Where the pixels differ from what is wanted, or empty.
QString Mismatch(int width, int height, const QList<quint32>& got, int wantWidth,
                 const QList<quint32>& want)
{
    // A zero width gives zero height rather than a division by zero.
    const int wantHeight = wantWidth ? int(want.size()) / wantWidth : 0;
    if (width != wantWidth || height != wantHeight)
        return QString("size %1x%2, expected %3x%4")
            .arg(width)
            .arg(height)
            .arg(wantWidth)
            .arg(wantHeight);
    // Only the first differing pixel is named, with both images dumped whole beside it.
    for (int i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            return QString("at %1,%2: %3, expected %4; got %5, expected %6")
                .arg(i % width)
                .arg(i / width)
                .arg(Hex(got[i]), Hex(want[i]), Dump(got, width), Dump(want, width));
    return {};
}

// Picks the window's pixels row by row from a full picture; the window must lie inside it.
QList<quint32> Crop(const QList<quint32>& pixels, int width, const bmp::Window& w)
{
    QList<quint32> part;
    for (int y = w.top; y < w.top + w.height; ++y)
        for (int x = w.left; x < w.left + w.width; ++x)
            part << pixels[y * width + x];
    return part;
}

// Rows into a buffer that starts as a pattern, so that a pixel the decoder
// leaves unwritten shows.
class PatternSink final : public bmp::RowSink {
public:
    // Sized to the window only, unlike ShortcutSink, which holds the whole image.
    PatternSink(const bmp::Window& window, quint32 pattern)
        : pixels(window.width * window.height, pattern), window_(window)
    {}
    std::uint32_t* Begin(int y) override
    {
        // Records every row the decoder begins, so the test can count them.
        rows << y;
        // Rows are offset by the window's top, and the pointer is the start of that row of the
        // window.
        return pixels.data() + (y - window_.top) * window_.width;
    }
    QList<quint32> pixels;
    QList<int> rows;

private:
    bmp::Window window_;
};

// Takes every row in the form it may come in (runs, the file's bytes, the
// file's indices) and rebuilds the pixels from it.
class ShortcutSink final : public bmp::RowSink {
public:
    // Every pixel starts as 0x5A5A5A5A, which no expected picture contains, so any pixel not
    // rebuilt from a delivered row shows as a mismatch.
    ShortcutSink(int width, int height) : pixels(width * height, 0x5A5A5A5Au), width_(width) {}
    std::uint32_t* Begin(int y) override { return pixels.data() + y * width_; }
    // Each Takes method returns true, so the decoder may hand rows in that form to the matching
    // End method below.
    bool TakesRuns() const override { return true; }
    void EndRuns(int y, const bmp::Run* runs, std::size_t count) override
    {
        // The row is first cleared to transparent, so pixels between runs end up transparent, as
        // the expected pictures have them.
        std::fill_n(Begin(y), width_, Clear);
        // Within a run from from to to, pixels alternate between argb and next. A run from 2 to 5
        // sets x 2 and 4 to argb and x 3 to next, the way an RLE4 run alternates its two indices.
        for (std::size_t i = 0; i < count; ++i)
            for (int x = runs[i].from; x < runs[i].to; ++x)
                Begin(y)[x] = (x - runs[i].from) % 2 ? runs[i].next : runs[i].argb;
    }
    bool TakesBytes() const override { return true; }
    void EndBytes(int y, const std::uint8_t* bgr) override
    {
        // Three bytes per pixel, blue first, each made opaque.
        for (int x = 0; x < width_; ++x, bgr += 3)
            Begin(y)[x] = Black | quint32(bgr[2]) << 16 | quint32(bgr[1]) << 8 | bgr[0];
    }
    bool TakesIndices() const override { return true; }
    void EndIndices(int y, const std::uint8_t* indices, const std::uint32_t* palette) override
    {
        // Each index is looked up directly in the palette the decoder passes.
        for (int x = 0; x < width_; ++x)
            Begin(y)[x] = palette[indices[x]];
    }
    QList<quint32> pixels;

private:
    int width_;
};

void Row(const char* name, const File& file, const char* picture, bool transparent)
{
    // The width column is taken from the picture string itself, so it always agrees with the
    // picture.
    QTest::newRow(name) << file.Build() << PictureWidth(picture) << Picture(picture) << transparent;
}

void Row(const char* name, const File& file, int width, const QList<quint32>& pixels,
         bool transparent)
{
    // For direct colours, where the pixels are given in full ARGB.
    QTest::newRow(name) << file.Build() << width << pixels << transparent;
}

} // namespace

class TestBmpDecode : public QObject {
    Q_OBJECT

private slots:
    void palettePictures_data()
    {
        Columns();
        PaletteRows();
    }
    void palettePictures() { Check(); }

    void directColours_data()
    {
        Columns();
        DirectRows();
    }
    void directColours() { Check(); }

    // The same through the plain loop alone, as on a processor without the
    // byte shuffle.
    void directColoursWithoutTheByteShuffle_data() { directColours_data(); }
    void directColoursWithoutTheByteShuffle()
    {
        // The setting is global, so Restore turns it back on in its destructor. This also happens
        // when a failing check returns from Check early, so later tests still run with the shuffle
        // on.
        bmp::UseByteShuffle(false);
        struct Restore {
            ~Restore() { bmp::UseByteShuffle(true); }
        } restore;
        Check();
    }

    void rlePictures_data()
    {
        Columns();
        RleRows();
    }
    void rlePictures() { Check(); }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");
        // A 2x2 24-bit file: rows of six bytes padded to eight, sixteen bytes in all.
        const QByteArray rgb24 =
            File {.width = 2, .height = 2, .pixels = QByteArray(16, '\0')}.Build();
        // One 4-pixel 8-bit row over a two-colour palette.
        const QByteArray pal8 =
            File {.width = 4, .bits = 8, .palette = Palette(2), .pixels = Rows({{0, 1, 0, 1}})}
                .Build();
        // A 2x2 RLE8 file: a run of two of index 1, then end of bitmap.
        const File rle {.width = 2,
                        .height = 2,
                        .bits = 8,
                        .compression = Rle8,
                        .palette = Palette(2),
                        .pixels = Bytes({2, 1, 0, 1})};
        const QByteArray rle8 = rle.Build();
        // A 1x1 32-bit file with three masks after the 40-byte header; red's mask sits at offset
        // 54.
        const File masked {.width = 1,
                           .bits = 32,
                           .compression = BitFields,
                           .masks = {0xFF0000, 0xFF00, 0xFF},
                           .pixels = Rows({{0, 0, 0, 0}})};
        const QByteArray bitFields = masked.Build();
        // One 24-bit pixel under a 64-byte OS/2 2.x header.
        const QByteArray os2 = File {.header = 64, .width = 1, .pixels = Rows({{0, 0, 0}})}.Build();
        auto row = [](const char* name, const QByteArray& file, const char* error) {
            QTest::newRow(name) << file << QString(error);
        };
        row("not BM", Patched(rgb24, 0, 'B' | 'A' << 8, 2), "not a bitmap file");
        // 25 bytes cannot hold the 14-byte file header plus even the 12-byte header.
        row("shorter than the smallest header", rgb24.left(25), "not a bitmap file");
        // These 44 bytes hold only 30 of the 40 header bytes.
        row("header past the end of the file", rgb24.left(14 + 30),
            "header past the end of the file");
        row("unknown header size", Patched(rgb24, 14, 20), "unknown header size");
        row("two planes", Patched(rgb24, 26, 2, 2), "planes is not 1");
        row("width zero", Patched(rgb24, 18, 0), "width or height not positive");
        row("height zero", Patched(rgb24, 22, 0), "width or height not positive");
        row("negative width", Patched(rgb24, 18, quint32(-2)), "width or height not positive");
        // Built on the RLE8 file, whose pixel data is only its short stream whatever the width
        // claims.
        row("a row too wide to hold", Patched(rle8, 18, quint32(bmp::MaxWidth + 1)),
            "more pixels than we decode");
        row("more pixels than a whole decode holds", Patched(Patched(rle8, 18, 8192), 22, 8193),
            "more pixels than we decode");
        // The bit count is at 28 in two bytes, and 3 is not a count the decoder reads.
        row("bit count 3", Patched(rgb24, 28, 3, 2), "bit count");
        row("RLE8 with 4 bits", Patched(rle8, 28, 4, 2), "RLE with the wrong bit count");
        // Compression at 30 is set to RLE4, while the bit count stays 8.
        row("RLE4 with 8 bits", Patched(rle8, 30, Rle4), "RLE with the wrong bit count");
        // In the OS/2 2.x header, code 4 is RLE24, which needs 24 bits.
        row("OS/2 RLE24 with 8 bits", Patched(Patched(os2, 28, 8, 2), 30, Os2Rle24),
            "RLE24 with the wrong bit count");
        row("bit fields with 24 bits", Patched(bitFields, 28, 24, 2),
            "bit fields need 16 or 32 bits");
        row("embedded JPEG", Patched(rgb24, 30, Jpeg), "embedded JPEG or PNG");
        row("embedded PNG", Patched(rgb24, 30, Png), "embedded JPEG or PNG");
        row("unknown compression", Patched(rgb24, 30, 9), "unknown compression");
        // Code 3 means bit fields in a Windows header but is refused in an OS/2 2.x header.
        row("OS/2 Huffman", Patched(Patched(os2, 28, 1, 2), 30, 3), "unknown compression");
        // A negative height makes the rows top-down, which RLE refuses.
        row("RLE top-down", Patched(rle8, 22, quint32(-2)), "RLE cannot be top-down");
        // The red mask at 54 becomes 0xF0F000, whose set bits are not contiguous.
        row("a bit-field mask with a gap", Patched(bitFields, 54, 0xF0F000),
            "bit-field mask with a gap");
        // 50 lies inside the 54 bytes of headers.
        row("pixel offset inside the headers", Patched(rgb24, 10, 50),
            "pixel offset inside the headers");
        // 256 colours are counted, and the pixel offset is moved past 256 four-byte entries, to 54
        // + 1024, beyond the file's end.
        row("palette past the end of the file", Patched(Patched(pal8, 46, 256), 10, 54 + 1024),
            "palette past the end of the file");
        row("an absurd palette size", Patched(pal8, 46, 70000), "absurd palette size");
        // Rows are eight bytes, so cutting three bytes leaves only five of the last row's six
        // pixel bytes.
        row("24-bit, the last row a byte short", rgb24.chopped(3),
            "pixels past the end of the file");
        // The height is raised to 2 while the file holds one row.
        row("8-bit, a row missing", Patched(pal8, 22, 2), "pixels past the end of the file");
        // Drops the whole four-byte stream, leaving the pixel offset at the file's end.
        row("RLE with no pixels at all", rle8.left(rle8.size() - 4),
            "pixels past the end of the file");
        // Leaves only the count 2, without its index.
        row("RLE cut inside a run", rle8.chopped(3), "read past the end of the file");
        // Announces an absolute run of five indices but holds only one, and a zero.
        row("RLE cut inside an absolute run",
            File {.width = 5,
                  .bits = 8,
                  .compression = Rle8,
                  .palette = Palette(2),
                  .pixels = Bytes({0, 5, 1, 0})}
                .Build(),
            "read past the end of the file");
        // Keeps the first run, then adds a delta escape with only one of its two bytes.
        row("RLE cut inside a delta", rle8.chopped(2) + Bytes({0, 2, 1}),
            "read past the end of the file");
        // The run fills the only row, then the stream ends with neither end of line nor end of
        // bitmap. Compare the stream that stops after an end of line, which decodes.
        row("RLE whose last row ends without an end of line",
            File {.width = 2,
                  .bits = 8,
                  .compression = Rle8,
                  .palette = Palette(2),
                  .pixels = Bytes({2, 1})}
                .Build(),
            "read past the end of the file");
    }
    void refused()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        const bmp::Result r = Decode(file);
        QVERIFY2(!r.ok, "decoded");
        // The reason must match word for word.
        QCOMPARE(QString::fromStdString(r.error), error);
        // A refusal leaves no pixels behind.
        QVERIFY(r.image.pixels.empty());
    }

    // Every picture above again, streamed a piece at a time, in parts, over
    // patterns, and into a sink that takes each row in the shortest form it
    // can: the same pixels, every one written.
    void streamedInPartsAndInEveryForm_data()
    {
        Columns();
        PaletteRows();
        DirectRows();
        RleRows();
    }
    void streamedInPartsAndInEveryForm()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(QList<quint32>, pixels);
        QFETCH(bool, transparent);
        // The height comes from the picture, since the table holds only the width.
        const int height = int(pixels.size()) / width;
        // The windows are the whole image, the top-left quarter rounded up, a window starting a
        // third of the way in, and the last pixel. For a 5x3 picture these are 0,0 5x3; 0,0 3x2;
        // 1,1 3x2; and 4,2 1x1.
        const QList<bmp::Window> windows {
            {0, 0, width, height},
            {0, 0, (width + 1) / 2, (height + 1) / 2},
            {width / 3, height / 3, (width + 1) / 2, (height + 1) / 2},
            {width - 1, height - 1, 1, 1}};
        for (const bmp::Window& window : windows) {
            // Under the zero pattern an unwritten pixel looks the same as an expected Clear one,
            // so the other two patterns are what catch missing writes in transparent areas.
            for (const quint32 pattern : {0x00000000u, 0xFFFFFFFFu, 0x5A17C3E9u}) {
                // Exactly what is asked for, or 64 bytes more.
                TrickleInput input(file.constData(), std::size_t(file.size()),
                                   pattern == 0 ? 0 : 64);
                PatternSink sink(window, pattern);
                const bmp::Outcome outcome = bmp::Stream(input, sink, window);
                QVERIFY2(outcome.ok, outcome.error.c_str());
                // The sink must have begun exactly one row per row of the window.
                QCOMPARE(sink.rows.size(), window.height);
                const QString diff = Mismatch(window.width, window.height, sink.pixels,
                                              window.width, Crop(pixels, width, window));
                QVERIFY2(diff.isEmpty(),
                         qPrintable(QString("window %1,%2 %3x%4 over %5: %6")
                                        .arg(window.left)
                                        .arg(window.top)
                                        .arg(window.width)
                                        .arg(window.height)
                                        .arg(Hex(pattern), diff)));
                // Transparency is compared only for the whole image; a part's flag is not checked
                // here.
                if (window.width == width && window.height == height)
                    QCOMPARE(outcome.transparent, transparent);
            }
        }
        // No window is passed this time, so the sink takes the whole image in whatever forms the
        // decoder hands it.
        bmp::MemoryInput input(reinterpret_cast<const std::uint8_t*>(file.constData()),
                               std::size_t(file.size()));
        ShortcutSink sink(width, height);
        const bmp::Outcome outcome = bmp::Stream(input, sink);
        QVERIFY2(outcome.ok, outcome.error.c_str());
        const QString diff = Mismatch(width, height, sink.pixels, width, pixels);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(outcome.transparent, transparent);
    }

    void openTellsWhatTheHeadersPromise_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("topDown");
        QTest::addColumn<bool>("mayBeTransparent");
        QTest::newRow("bottom-up 24-bit")
            << File {.width = 3, .height = 2, .pixels = QByteArray(24, '\0')}.Build() << false
            << false;
        QTest::newRow("top-down 24-bit")
            << File {.width = 3, .height = -2, .pixels = QByteArray(24, '\0')}.Build() << true
            << false;
        // The stream is only an end of bitmap; what counts here is the promise the headers make.
        QTest::newRow("RLE8") << File {.width = 3,
                                       .height = 2,
                                       .bits = 8,
                                       .compression = Rle8,
                                       .palette = Palette(2),
                                       .pixels = Bytes({0, 1})}
                                     .Build()
                              << false << true;
        // Four masks in a 124-byte header, the fourth one an alpha mask.
        QTest::newRow("32-bit with an alpha mask")
            << File {.header = 124,
                     .width = 3,
                     .height = 2,
                     .bits = 32,
                     .compression = BitFields,
                     .masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                     .pixels = QByteArray(24, '\0')}
                   .Build()
            << false << true;
        // Plain 32-bit with no masks: its fourth byte is unused, so no transparency is promised.
        QTest::newRow("32-bit without one")
            << File {.width = 3, .height = 2, .bits = 32, .pixels = QByteArray(24, '\0')}.Build()
            << false << false;
        QTest::newRow("64-bit")
            << File {.width = 3, .height = 2, .bits = 64, .pixels = QByteArray(48, '\0')}.Build()
            << false << true;
    }
    void openTellsWhatTheHeadersPromise()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, topDown);
        QFETCH(bool, mayBeTransparent);
        bmp::MemoryInput input(reinterpret_cast<const std::uint8_t*>(file.constData()),
                               std::size_t(file.size()));
        bmp::Info info;
        // Open fills info from the headers. Width and height come back as 3 and 2 for every row,
        // and the height stays positive even for the top-down file.
        const bmp::Outcome outcome = bmp::Open(input, &info);
        QVERIFY2(outcome.ok, outcome.error.c_str());
        QCOMPARE(info.width, 3);
        QCOMPARE(info.height, 2);
        QCOMPARE(info.topDown, topDown);
        QCOMPARE(info.mayBeTransparent, mayBeTransparent);
    }

    void aCancelledStreamDeliversNothing()
    {
        const QByteArray file =
            File {.width = 2, .height = 2, .pixels = QByteArray(16, '\0')}.Build();
        bmp::MemoryInput input(reinterpret_cast<const std::uint8_t*>(file.constData()),
                               std::size_t(file.size()));
        PatternSink sink({0, 0, 2, 2}, 0);
        // The flag is set before the call, and the checks below require that no row was begun.
        const std::atomic<bool> cancel {true};
        const bmp::Outcome outcome = bmp::Stream(input, sink, {}, &cancel);
        QVERIFY(!outcome.ok);
        QVERIFY(outcome.cancelled);
        QVERIFY(sink.rows.isEmpty());
    }

private:
    static void PaletteRows()
    {
        // Rows are stored bottom first. The top row is the second one, 0x35 0x80, whose first
        // eleven bits are 00110101100; the bottom row, 0xCA 0x60, gives 11001010011.
        Row("1-bit, eleven wide",
            {.width = 11,
             .height = 2,
             .bits = 1,
             .palette = Palette(2),
             .pixels = Rows({{0xCA, 0x60}, {0x35, 0x80}})},
            "00110101100 11001010011", false);
        // 0xA0 gives the bits 1 0 1, and index 1 lies past the single entry, so it is black.
        Row("1-bit, an index past a one-colour palette",
            {.width = 3, .bits = 1, .palette = Palette(1), .pixels = Rows({{0xA0}})}, "k0k", false);
        // 0x1B packs 0, 1, 2 and 3 at two bits each, and 0x80 gives 2.
        Row("2-bit", {.width = 5, .bits = 2, .palette = Palette(4), .pixels = Rows({{0x1B, 0x80}})},
            "01232", false);
        // The high nibble comes first: the top row, 0x12 0x30, reads 1 2 3, and the bottom row,
        // 0xF0 0x70, reads f 0 7.
        Row("4-bit, odd width",
            {.width = 3,
             .height = 2,
             .bits = 4,
             .palette = Palette(16),
             .pixels = Rows({{0xF0, 0x70}, {0x12, 0x30}})},
            "123 f07", false);
        // A colour count of zero means every colour the bit count allows.
        Row("4-bit, no count of colours: all sixteen",
            {.width = 2,
             .bits = 4,
             .palette = Palette(16),
             .colorsUsed = 0,
             .pixels = Rows({{0xE5}})},
            "e5", false);
        // Twenty entries are written and counted, but only the first sixteen can be indexed with
        // four bits.
        Row("4-bit, more colours counted than sixteen",
            {.width = 2, .bits = 4, .palette = Palette(20), .pixels = Rows({{0x0F}})}, "0f", false);
        Row("8-bit, odd width",
            {.width = 3,
             .height = 2,
             .bits = 8,
             .palette = Palette(256),
             .pixels = Rows({{10, 11, 12}, {1, 2, 3}})},
            "123 abc", false);
        // Index 3 and index 200 both lie past the three entries.
        Row("8-bit, indices past a short palette are black",
            {.width = 4, .bits = 8, .palette = Palette(3), .pixels = Rows({{0, 2, 3, 200}})},
            "02kk", false);
        // Only the counted entries are colours, even though four are written.
        Row("8-bit, indices past the colours counted are black, though more follow",
            {.width = 4,
             .bits = 8,
             .palette = Palette(4),
             .colorsUsed = 2,
             .pixels = Rows({{0, 1, 2, 3}})},
            "01kk", false);
        // Four colours are counted, but the pixels start 62 bytes in, right after two entries, so
        // indices 2 and 3 come out black.
        Row("8-bit, a palette cut short by the pixels' offset",
            {.width = 4,
             .bits = 8,
             .palette = Palette(2),
             .colorsUsed = 4,
             .pixels = Rows({{0, 1, 2, 3}})},
            "01kk", false);
        Row("8-bit, top-down",
            {.width = 2,
             .height = -2,
             .bits = 8,
             .palette = Palette(16),
             .pixels = Rows({{1, 2}, {3, 4}})},
            "12 34", false);
        Row("8-bit, V4 header",
            {.header = 108,
             .width = 2,
             .bits = 8,
             .palette = Palette(16),
             .pixels = Rows({{2, 1}})},
            "21", false);
        // 0x40 gives the bits 0 1 0.
        Row("OS/2 1.x, 1-bit",
            {.header = 12, .width = 3, .bits = 1, .palette = Palette(2), .pixels = Rows({{0x40}})},
            "010", false);
        Row("OS/2 1.x, 4-bit, three-byte palette entries",
            {.header = 12,
             .width = 3,
             .height = 2,
             .bits = 4,
             .palette = Palette(16),
             .pixels = Rows({{0xF0, 0x70}, {0x12, 0x30}})},
            "123 f07", false);
        // The 12-byte header has no colour count, so the palette's length follows from the pixel
        // offset: 35 minus 26 bytes of headers leaves three three-byte entries, and index 3 is
        // black.
        Row("OS/2 1.x, 8-bit, a palette cut short by the pixels' offset",
            {.header = 12,
             .width = 3,
             .bits = 8,
             .palette = Palette(3),
             .pixels = Rows({{0, 2, 3}})},
            "02k", false);
        // Unlike the 12-byte header, this header's palette entries are four bytes.
        Row("OS/2 2.x, 64-byte header, four-byte palette entries",
            {.header = 64,
             .width = 2,
             .bits = 8,
             .palette = Palette(16),
             .pixels = Rows({{5, 10}})},
            "5a", false);
        // The 16-byte header ends before any colour count.
        Row("OS/2 2.x, 16-byte header, no count of colours",
            {.header = 16,
             .width = 2,
             .bits = 8,
             .palette = Palette(256),
             .pixels = Rows({{3, 12}})},
            "3c", false);
        // Nine 1-bit pixels take two bytes, padded to four; chopping two drops the last row's
        // padding. The top row, 0x55 0x80, reads 010101011.
        Row("1-bit, the last row's padding missing",
            {.width = 9,
             .height = 2,
             .bits = 1,
             .palette = Palette(2),
             .pixels = Rows({{0xFF, 0x00}, {0x55, 0x80}}).chopped(2)},
            "010101011 111111110", false);
    }

    static void DirectRows()
    {
        // Masks for red, green and blue, with alpha at 0xFF000000: the layout v5 writes.
        const QList<quint32> argb {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};
        auto v5 = [&argb](int width, std::initializer_list<int> bytes) {
            return File {.header = 124,
                         .width = width,
                         .bits = 32,
                         .compression = BitFields,
                         .masks = argb,
                         .pixels = Rows({bytes})};
        };
        // Without masks, a 16-bit pixel holds five bits each of red, green and blue, with the top
        // bit ignored, each scaled from 0..31 to 0..255. 0x4210 holds 16 in every channel, giving
        // 0x84, and 0x8001 holds blue 1, giving 8.
        Row("16-bit, 5-5-5 by default, each channel scaled",
            {.width = 5,
             .bits = 16,
             .pixels = Rows({{0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0x10, 0x42, 0x01, 0x80}})},
            5, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF848484, 0xFF000008}, false);
        // 0x0400 is green 32 of 63, giving 0x82; 0x8410 is red 16, green 32 and blue 16, giving 84
        // 82 84.
        Row("16-bit bit fields 5-6-5",
            {.width = 5,
             .bits = 16,
             .compression = BitFields,
             .masks = {0xF800, 0x07E0, 0x001F},
             .pixels = Rows({{0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00, 0x00, 0x04, 0x10, 0x84}})},
            5, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF008200, 0xFF848284}, false);
        // 0x7FFF is white, and 0x0421 holds 1 in each channel, giving 8.
        Row("16-bit bit fields 5-5-5",
            {.width = 3,
             .bits = 16,
             .compression = BitFields,
             .masks = {0x7C00, 0x03E0, 0x001F},
             .pixels = Rows({{0xE0, 0x03, 0xFF, 0x7F, 0x21, 0x04}})},
            3, {0xFF00FF00, 0xFFFFFFFF, 0xFF080808}, false);
        // A 52-byte header has room for the three masks at 40, 44 and 48.
        Row("16-bit bit fields in a 52-byte header",
            {.header = 52,
             .width = 2,
             .bits = 16,
             .compression = BitFields,
             .masks = {0xF800, 0x07E0, 0x001F},
             .pixels = Rows({{0xE0, 0x07, 0x00, 0xF8}})},
            2, {0xFF00FF00, 0xFFFF0000}, false);
        // Four bits per channel, scaled by 17. 0xF00F has alpha and blue at 15; 0x8F00 has alpha 8
        // and red 15, giving 0x88FF0000; and zero is fully clear.
        Row("16-bit alpha bit fields 4-4-4-4",
            {.width = 3,
             .bits = 16,
             .compression = AlphaBitFields,
             .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
             .pixels = Rows({{0x0F, 0xF0, 0x00, 0x8F, 0x00, 0x00}})},
            3, {0xFF0000FF, 0x88FF0000, Clear}, true);
        // When alpha is zero in every pixel, the image is read as having no alpha at all.
        Row("16-bit alpha bit fields, alpha zero everywhere: opaque",
            {.width = 2,
             .bits = 16,
             .compression = AlphaBitFields,
             .masks = {0x0F00, 0x00F0, 0x000F, 0xF000},
             .pixels = Rows({{0x00, 0x0F, 0xF0, 0x00}})},
            2, {0xFFFF0000, 0xFF00FF00}, false);
        // The file's first row is the bottom one, each pixel stored blue, green, red, so 1 2 3
        // becomes 0xFF030201.
        Row("24-bit, blue green red, rows padded",
            {.width = 3,
             .height = 2,
             .pixels = Rows({{1, 2, 3, 4, 5, 6, 7, 8, 9},
                             {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90}})},
            3, {0xFF302010, 0xFF605040, 0xFF908070, 0xFF030201, 0xFF060504, 0xFF090807}, false);
        // A negative height puts the first file row on top.
        Row("24-bit, top-down",
            {.width = 3,
             .height = -2,
             .pixels = Rows({{1, 2, 3, 4, 5, 6, 7, 8, 9},
                             {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90}})},
            3, {0xFF030201, 0xFF060504, 0xFF090807, 0xFF302010, 0xFF605040, 0xFF908070}, false);
        // Rows wide enough for the byte shuffle, four pixels a load, and each
        // of its ends: eight at a step, four, and the plain loop's tail. Every
        // byte differs, so a byte taken from the wrong place shows.
        for (const int width : {6, 7, 10, 17}) {
            QByteArray bytes;
            QList<quint32> pixels;
            for (int y = 0; y < 2; ++y) {
                QByteArray row;
                // 37 is odd, so its multiples mod 256 repeat only after 256 bytes, more than the
                // 102 bytes of the widest case.
                for (int i = 0; i < 3 * width; ++i)
                    row += char((37 * (y * 3 * width + i) + 11) & 0xFF);
                // The expected colours are read from the same bytes: blue at 3x, green at 3x+1,
                // red at 3x+2.
                for (int x = 0; x < width; ++x)
                    pixels << (0xFF000000u | quint32(quint8(row[3 * x + 2])) << 16
                               | quint32(quint8(row[3 * x + 1])) << 8 | quint8(row[3 * x]));
                row.resize((row.size() + 3) / 4 * 4, '\0');
                bytes.prepend(row); // bottom-up: the file's first row is the lowest
            }
            QTest::addRow("24-bit, rows of %d pixels", width)
                << File {.width = width, .height = 2, .pixels = bytes}.Build() << width << pixels
                << false;
        }
        // A one-pixel row pads three bytes to four, and chopped(1) drops the last row's padding
        // byte.
        Row("24-bit, the last row's padding missing",
            {.width = 1, .height = 2, .pixels = Rows({{1, 2, 3}, {4, 5, 6}}).chopped(1)}, 1,
            {0xFF060504, 0xFF030201}, false);
        // Without masks the fourth byte is ignored and the pixel is opaque, even when that byte is
        // 0x7F.
        Row("32-bit, the fourth byte unused",
            {.width = 2,
             .bits = 32,
             .pixels = Rows({{0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x7F}})},
            2, {0xFF302010, 0xFF605040}, false);
        // The masks are written, but with compression Rgb the alpha mask goes unused.
        Row("32-bit in a V5 header without bit fields: its alpha mask unused",
            {.header = 124,
             .width = 1,
             .bits = 32,
             .masks = argb,
             .pixels = Rows({{0x10, 0x20, 0x30, 0x80}})},
            1, {0xFF302010}, false);
        // Red's mask covers the lowest byte, so 0x10 becomes red.
        Row("32-bit bit fields, red and blue swapped",
            {.width = 1,
             .bits = 32,
             .compression = BitFields,
             .masks = {0x000000FF, 0x0000FF00, 0x00FF0000},
             .pixels = Rows({{0x10, 0x20, 0x30, 0x40}})},
            1, {0xFF102030}, false);
        // Ten bits per channel, scaled to eight. 0x3FF80001 holds red 1023, green 512 and blue 1,
        // giving FF 80 00; 0x000FFE01 holds green 1023 and blue 513, giving 00 FF 80.
        Row("32-bit bit fields 10-10-10",
            {.width = 2,
             .bits = 32,
             .compression = BitFields,
             .masks = {0x3FF00000, 0x000FFC00, 0x000003FF},
             .pixels = Rows({{0x01, 0x00, 0xF8, 0x3F, 0x01, 0xFE, 0x0F, 0x00}})},
            2, {0xFFFF8000, 0xFF00FF80}, false);
        // After a 40-byte header all four masks, alpha included, are appended. The word 0x10203040
        // then gives alpha 40, red 30, green 20 and blue 10.
        Row("32-bit alpha bit fields after a 40-byte header",
            {.width = 1,
             .bits = 32,
             .compression = AlphaBitFields,
             .masks = {0x0000FF00, 0x00FF0000, 0xFF000000, 0x000000FF},
             .pixels = Rows({{0x40, 0x30, 0x20, 0x10}})},
            1, {0x40302010}, true);
        // A 56-byte header holds the alpha mask at 52, and it is used under plain bit fields.
        Row("32-bit alpha mask in a 56-byte header",
            {.header = 56,
             .width = 1,
             .bits = 32,
             .compression = BitFields,
             .masks = argb,
             .pixels = Rows({{0x10, 0x20, 0x30, 0x40}})},
            1, {0x40302010}, true);
        // A single half-transparent pixel makes the image transparent.
        Row("32-bit alpha in a V5 header", v5(2, {0x10, 0x20, 0x30, 0x80, 0x40, 0x50, 0x60, 0xFF}),
            2, {0x80302010, 0xFF605040}, true);
        Row("32-bit alpha zero everywhere: opaque",
            v5(2, {0x10, 0x20, 0x30, 0x00, 0x40, 0x50, 0x60, 0x00}), 2, {0xFF302010, 0xFF605040},
            false);
        // With alpha 255 in every pixel, the image is not called transparent.
        Row("32-bit alpha full everywhere: not transparent", v5(1, {0x10, 0x20, 0x30, 0xFF}), 1,
            {0xFF302010}, false);
        // Linear light in s2.13: 8192 is 1.0; colours through the sRGB curve,
        // alpha as it is; below 0 and above 1 clamped.
        Row("64-bit",
            {.width = 3,
             .bits = 64,
             .pixels = Rows({{0x00, 0x20, 0x00, 0x10, 0x00, 0x00, 0x00, 0x20, // 1, .5, 0, 1
                              0x10, 0x00, 0x9C, 0xFF, 0x28, 0x23, 0x00, 0x10, // 16, -100, 9000, .5
                              0x00, 0x04, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00}})}, // .125, .25, 0, 0
            3, {0xFF00BCFF, 0x80FF0006, 0x00008963}, true);
        // Blue .125, green .25 and red 1 give 63, 89 and FF, and alpha zero everywhere reads as
        // opaque.
        Row("64-bit, alpha zero everywhere: opaque",
            {.width = 1,
             .bits = 64,
             .pixels = Rows({{0x00, 0x04, 0x00, 0x08, 0x00, 0x20, 0x00, 0x00}})},
            1, {0xFFFF8963}, false);
    }

    // Streams of (count, value) runs and escapes after a zero: 0 end of
    // line, 1 end of bitmap, 2 delta (right, up), 3 or more an absolute run
    // padded to a whole 16-bit word. Rows are stored bottom first.
    static void RleRows()
    {
        const QList<quint32> p = Palette(16);
        // The helpers build RLE8 and RLE4 files over the sixteen-colour palette, with the given
        // stream as their pixels.
        auto rle8 = [&p](int width, int height, std::initializer_list<int> stream) {
            return File {.width = width,
                         .height = height,
                         .bits = 8,
                         .compression = Rle8,
                         .palette = p,
                         .pixels = Bytes(stream)};
        };
        auto rle4 = [&p](int width, int height, std::initializer_list<int> stream) {
            return File {.width = width,
                         .height = height,
                         .bits = 4,
                         .compression = Rle4,
                         .palette = p,
                         .pixels = Bytes(stream)};
        };
        // A run of four of index 1 fills the bottom row; after the end of line, two of 2 and two
        // of 3 fill the top.
        Row("RLE8 runs, end of line, end of bitmap", rle8(4, 2, {4, 1, 0, 0, 2, 2, 2, 3, 0, 1}),
            "2233 1111", false);
        // Three indices take three bytes, so a zero pads them to four before the next run.
        Row("RLE8 absolute run of odd length, padded", rle8(5, 1, {0, 3, 4, 5, 6, 0, 2, 7, 0, 1}),
            "45677", false);
        // Four indices already fill two words, so no padding follows.
        Row("RLE8 absolute run of even length, unpadded",
            rle8(5, 1, {0, 4, 1, 2, 3, 4, 1, 5, 0, 1}), "12345", false);
        // The delta moves two to the right from column 1, leaving columns 1 and 2 transparent.
        Row("RLE8 delta within a row", rle8(5, 1, {1, 1, 0, 2, 2, 0, 2, 2, 0, 1}), "1..22", true);
        // A delta of 2 right and 1 up from column 1 lands at column 3 of the middle row; the end
        // of line then moves to the start of the top row.
        Row("RLE8 delta up a row keeps the column",
            rle8(5, 3, {1, 1, 0, 2, 2, 1, 2, 2, 0, 0, 5, 3, 0, 1}), "33333 ...22 1....", true);
        // The delta reaches column 3, just past the last pixel, and the end of line still moves up
        // one row.
        Row("RLE8 delta to the row's very end", rle8(3, 2, {1, 1, 0, 2, 2, 0, 0, 0, 3, 2, 0, 1}),
            "222 1..", true);
        // After a delta past the row's end, even the runs that follow the end of line land
        // nowhere.
        Row("RLE8 delta out of the image: nothing more lands",
            rle8(3, 2, {1, 1, 0, 2, 5, 0, 2, 2, 0, 0, 3, 3, 0, 1}), "... 1..", true);
        // Moving five rows up leaves the two-row image, so the last run is dropped.
        Row("RLE8 delta past the top row", rle8(2, 2, {1, 1, 0, 2, 0, 5, 2, 2, 0, 1}), ".. 1.",
            true);
        Row("RLE8 early end of line: the rest of the row transparent",
            rle8(4, 2, {2, 1, 0, 0, 4, 2, 0, 1}), "2222 11..", true);
        Row("RLE8 early end of bitmap: the rest transparent", rle8(4, 2, {2, 1, 0, 1}), ".... 11..",
            true);
        // The five-pixel run keeps three, and the next run, which lies wholly past the end, is
        // dropped rather than wrapped.
        Row("RLE8 runs past the row's end are cut off", rle8(3, 2, {5, 1, 2, 4, 0, 0, 3, 2, 0, 1}),
            "222 111", false);
        // Five indices, an odd count, take one pad byte before the end of bitmap; only the first
        // three land.
        Row("RLE8 absolute run past the row's end is cut off",
            rle8(3, 1, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}), "123", false);
        // Three rows, but the stream has one run, one end of line and no end of bitmap: the rest
        // stays transparent, unlike the refused stream that ends mid-row.
        Row("RLE8 stream that stops after an end of line", rle8(3, 3, {3, 1, 0, 0}), "... ... 111",
            true);
        // The delta moves up one row from past the row's end; the end of line then moves on to the
        // top row, leaving the middle row empty.
        Row("RLE8 after a run past the row's end, a delta straight up",
            rle8(3, 3, {0, 5, 1, 2, 3, 4, 5, 0, 0, 2, 0, 1, 0, 0, 3, 6, 0, 1}), "666 ... 123",
            true);
        // Both rows are filled, so the missing end of bitmap changes nothing.
        Row("RLE8 last end of line with no end of bitmap", rle8(2, 2, {2, 1, 0, 0, 2, 2, 0, 0}),
            "22 11", false);
        // A run of index 5, then an absolute run of 0, 1 and 9, under a three-colour palette.
        Row("RLE8 indices past the palette are black",
            {.width = 5,
             .bits = 8,
             .compression = Rle8,
             .palette = Palette(3),
             .pixels = Bytes({2, 5, 0, 3, 0, 1, 9, 0, 0, 1})},
            "kk01k", false);
        // Index 1 falls at even offsets and 2 at odd ones.
        Row("RLE4 run alternates its two indices", rle4(5, 1, {5, 0x12, 0, 1}), "12121", false);
        // Padding counts bytes, not indices: three indices take two bytes and need no pad, five
        // take three bytes and get one, and four take two.
        Row("RLE4 absolute runs of odd and even length",
            rle4(12, 1, {0, 3, 0x34, 0x50, 0, 5, 0x67, 0x89, 0xA0, 0, 0, 4, 0xBC, 0xDE, 0, 1}),
            "3456789abcde", false);
        // A run of two 1s, then a delta of 1 right and 1 up, lands at column 3 of the top row.
        Row("RLE4 delta", rle4(5, 2, {2, 0x11, 0, 2, 1, 1, 2, 0x22, 0, 1}), "...22 11...", true);
        // The runs 3,4 and 5,6 each alternate their two indices.
        Row("RLE4 early end of line and end of bitmap", rle4(4, 3, {2, 0x34, 0, 0, 3, 0x56, 0, 1}),
            ".... 565. 34..", true);
        // Seven alternating indices in three columns keep 1 2 1.
        Row("RLE4 run past the row's end is cut off", rle4(3, 1, {7, 0x12, 0, 1}), "121", false);
        // Five indices in three bytes keep the first three, and the three bytes are padded to a
        // whole word.
        Row("RLE4 absolute run past the row's end is cut off",
            rle4(3, 1, {0, 5, 0x12, 0x34, 0x50, 0, 0, 1}), "123", false);
        // Runs of three bytes, blue green red, after their count.
        Row("OS/2 RLE24",
            {.header = 64,
             .width = 5,
             .height = 2,
             .bits = 24,
             .compression = Os2Rle24,
             .pixels =
                 Bytes({2, 0x10, 0x00, 0x01}) // its green and red also read as an end of bitmap
                 + Bytes({0, 3, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0})
                 + Bytes({0, 0, 5, 0xAA, 0xBB, 0xCC, 0, 1})},
            5,
            {0xFFCCBBAA, 0xFFCCBBAA, 0xFFCCBBAA, 0xFFCCBBAA, 0xFFCCBBAA, 0xFF010010, 0xFF010010,
             0xFF030201, 0xFF060504, 0xFF090807},
            false);
    }

    // These four columns are shared by the three picture tables and by the streaming test, which
    // fetches the same names.
    static void Columns()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<quint32>>("pixels");
        QTest::addColumn<bool>("transparent");
    }

    static void Check()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(QList<quint32>, pixels);
        QFETCH(bool, transparent);
        // A whole decode in one call; every pixel and the transparency flag must match the row.
        const bmp::Result r = Decode(file);
        QVERIFY2(r.ok, r.error.c_str());
        // Copied into a QList so that Mismatch can compare it with the expected picture.
        const QList<quint32> got(r.image.pixels.begin(), r.image.pixels.end());
        const QString diff = Mismatch(r.image.width, r.image.height, got, width, pixels);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
        QCOMPARE(r.image.hasAlpha, transparent);
    }
};

// No application object is constructed here, unlike the corpus test's own main.
QTEST_APPLESS_MAIN(TestBmpDecode)
#include "tst_bmpdecode.moc"
