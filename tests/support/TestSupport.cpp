/*
 * Implements the shared test helpers: the recorder's queued file answers, special files made with
 * POSIX calls, bitmap files assembled byte by byte, a temporary folder that the application takes
 * as its own, inspection and snapshots of the window's board, keyboard choice in lists and a
 * reference area-mean downscale. GameFolder points the application's executable name into its
 * temporary folder while it lives and clears the name when destroyed.
 */
#include "tests/support/TestSupport.h"

#include "rules/Geometry.h"
#include "window/BuiltInPictures.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <algorithm>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

bool RecordingUI::OpenFile(TOpenPictureDialog&, String& fileName)
{
    // Every call is counted, answered or not; an empty queue and a queued nullopt both mean
    // cancel, but only the nullopt is used up.
    ++fileDialogs;
    if (fileAnswers.empty())
        return false;
    const std::optional<String> answer = fileAnswers.front();
    fileAnswers.pop_front();
    if (!answer)
        return false;
    fileName = *answer;
    return true;
}

bool MakeSpecialFile(const QString& path, SpecialFile kind)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case SpecialFile::Fifo: return ::mkfifo(name.constData(), 0644) == 0;
    case SpecialFile::Socket: {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address is zero-initialised, so refusing a name that fills sun_path keeps a
        // terminating zero after it.
        if (name.size() >= qsizetype(sizeof address.sun_path))
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The socket's name stays in the folder when the socket is closed.
        const bool bound =
            fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }
    case SpecialFile::CharDevice: return QFile::link(QStringLiteral("/dev/zero"), path);
    }
    return false;
}

QByteArray MakeBmp24(int width, int height, const std::function<QRgb(int, int)>& pixel)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and takes 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    const quint32 dataSize = static_cast<quint32>(stride * height);
    QByteArray b;
    auto u16 = [&b](quint32 v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    auto u32 = [&](quint32 v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // A 14-byte file header and a 40-byte info header, 54 bytes before the pixels: file size,
    // reserved, pixel offset, header size, width, height, one plane, 24 bits, no compression, data
    // size, 2835 pixels per metre each way, and no palette counts.
    b.append("BM");
    u32(54 + dataSize);
    u32(0);
    u32(54);
    u32(40);
    u32(static_cast<quint32>(width));
    u32(static_cast<quint32>(height));
    u16(1);
    u16(24);
    u32(0);
    u32(dataSize);
    u32(2835);
    u32(2835);
    u32(0);
    u32(0);
    // The last row is written first, which a positive height calls for; each pixel goes blue,
    // green, red.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = pixel(x, y);
            b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c)));
        }
        b.append(QByteArray(stride - width * 3, '\0'));
    }
    return b;
}

static void Put32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

static void Put16(QByteArray& b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

QByteArray MakeBmp(int width, int height, int bits, quint32 compression, const QList<QRgb>& palette,
                   const QByteArray& pixels, quint32 colorsUsed)
{
    // Zero-filled first, so the reserved, resolution and important-colour fields stay 0.
    QByteArray b(54, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // Each palette entry takes four bytes, so a 16-colour palette puts the pixels at 54 + 64 =
    // 118.
    const int offBits = 54 + 4 * int(palette.size());
    Put32(b, 2, quint32(offBits + pixels.size()));
    Put32(b, 10, quint32(offBits));
    Put32(b, 14, 40);
    Put32(b, 18, quint32(width));
    Put32(b, 22, quint32(height));
    Put16(b, 26, 1);
    Put16(b, 28, quint16(bits));
    Put32(b, 30, compression);
    Put32(b, 34, quint32(pixels.size()));
    Put32(b, 46, colorsUsed ? colorsUsed : quint32(palette.size()));
    for (QRgb c : palette)
        b.append(char(qBlue(c))).append(char(qGreen(c))).append(char(qRed(c))).append('\0');
    return b + pixels;
}

QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // On failure QVERIFY2 returns from this function alone, naming the path, and nothing is
    // written.
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

GameFolder::GameFolder()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    for (const TBuiltInPicture& picture : BuiltInPictures) {
        const QString file = QString::fromUtf8(picture.file);
        // Each built-in picture is copied from the test binary's directory into the temporary
        // folder under the same name.
        QFile::copy(bin.filePath(file), dir_.filePath(file));
    }
    // The application takes this folder as its own through an executable path inside it; the
    // destructor clears it again.
    Application->SetExeName(dir_.filePath(QStringLiteral("picture-puzzle")));
}

GameFolder::~GameFolder() { Application->SetExeName(QString()); }

QPoint CellCentre(TForm1& f, int cell)
{
    const int n = TForm1Inspector::Cuts(f), side = rules::TileSide(n);
    // The board starts at BoardTop; e.g. n = 3, cell 5 is column 2, row 1, so x = 2 * side + side
    // / 2 and y = BoardTop + side + side / 2.
    return QPoint(cell % n * side + side / 2, rules::BoardTop + cell / n * side + side / 2);
}

QString GameFolder::picture(int level) const
{
    return dir_.filePath(QString::fromUtf8(BuiltInPictures[size_t(level)].file));
}

QStringList TForm1Inspector::Labels(TForm1& f)
{
    QStringList out;
    for (int i = 0; i < f.Tiles->Count(); ++i)
        out << f.Tiles->Get(i);
    return out;
}

void TForm1Inspector::PutInOrder(TForm1& f)
{
    TStringList& tiles = *f.Tiles;
    // For each cell i the tile labelled i + 1 is found at i or later and swapped in, so the labels
    // end up 1 to count and the last cell holds the last label, which becomes the blank.
    for (int i = 0; i < tiles.Count(); ++i)
        for (int j = i; j < tiles.Count(); ++j)
            if (tiles.Get(j) == QString::number(i + 1))
                f.SwapTiles(i, j);
    f.BlankIndex = tiles.Count() - 1;
    // Neighbours depend on BlankIndex, so they are found after it is set.
    f.FindNeighbours();
}

GameSnapshot GameSnapshot::Of(TForm1& f)
{
    GameSnapshot s;
    TStringList& tiles = TForm1Inspector::Tiles(f);
    for (int i = 0; i < tiles.Count(); ++i) {
        // Each label string carries its tile control as the list's object.
        auto* tile = static_cast<TControl*>(tiles.GetObject(i));
        s.labels << tiles.Get(i);
        s.places.emplace_back(tile->Left(), tile->Top(), tile->Width(), tile->Height());
        s.visible.push_back(tile->Visible());
        s.tiles.push_back(tile);
    }
    s.cuts = TForm1Inspector::Cuts(f);
    s.blank = TForm1Inspector::BlankIndex(f);
    s.square = f.Image1->Picture()->Graphic()->Image();
    s.preview = f.Image2->Picture()->Graphic()->Image();
    s.order = f.Label3->Caption();
    s.picture = TForm1Inspector::PictureFile(f);
    s.timer = f.Timer1->Enabled();
    s.start = TForm1Inspector::StartTime(f);
    s.choice1 = f.ComboBox1->ItemIndex();
    s.choice2 = f.ComboBox2->ItemIndex();
    return s;
}

void ChooseWithKeyboard(TComboBox* box, int index)
{
    // From code first (no change event), then one step by key.
    box->SetItemIndex(index > 0 ? index - 1 : 1);
    // Index 0 starts at item 1 and goes up one; index k starts at k - 1 and goes down one, landing
    // on the target either way.
    QTest::keyClick(box->Widget(), index > 0 ? Qt::Key_Down : Qt::Key_Up);
}

QImage AreaMean(const QImage& source, int width, int height)
{
    // How much of source pixel i lies in output pixel o, in units of
    // 1 / (source x target).
    auto overlap = [](int source, int target, int o, int i) {
        // Both sizes go on a common grid: output pixel o spans [o * source, (o + 1) * source) and
        // source pixel i spans [i * target, (i + 1) * target); for 3 to 2, output 0 is [0, 3) and
        // source 1 is [2, 4), an overlap of 1.
        const qint64 from = std::max(qint64(o) * source, qint64(i) * target);
        const qint64 to = std::min(qint64(o + 1) * source, qint64(i + 1) * target);
        return std::max<qint64>(0, to - from);
    };
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    QImage out(width, height, QImage::Format_RGB32);
    for (int oy = 0; oy < height; ++oy)
        for (int ox = 0; ox < width; ++ox) {
            quint64 sums[3] = {}, total = 0;
            // Scanning starts at the first source row that can overlap and stops at the first that
            // doesn't, since overlapping rows are consecutive; columns below do the same.
            for (int sy = oy * rgb.height() / height; sy < rgb.height(); ++sy) {
                const qint64 wy = overlap(rgb.height(), height, oy, sy);
                if (wy == 0)
                    break;
                for (int sx = ox * rgb.width() / width; sx < rgb.width(); ++sx) {
                    const qint64 wx = overlap(rgb.width(), width, ox, sx);
                    if (wx == 0)
                        break;
                    const QRgb p = rgb.pixel(sx, sy);
                    sums[0] += quint64(wx * wy) * quint64(qRed(p));
                    sums[1] += quint64(wx * wy) * quint64(qGreen(p));
                    sums[2] += quint64(wx * wy) * quint64(qBlue(p));
                    total += quint64(wx * wy);
                }
            }
            // Adding half the total rounds each mean to the nearest value.
            out.setPixel(ox, oy,
                         qRgb(int((sums[0] + total / 2) / total),
                              int((sums[1] + total / 2) / total),
                              int((sums[2] + total / 2) / total)));
        }
    return out;
}
