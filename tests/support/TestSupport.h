#pragma once
// Shared pieces of the test programs: recorders for the modal boxes, a clock
// the test sets, bitmap files made on the spot, and a look inside the window.
#include "window/BuiltInPictures.h"
#include "window/TForm1.h"

#include <QApplication>
#include <QByteArray>
#include <QColor>
#include <QTemporaryDir>
#include <QtTest>
#include <QWindow>

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// Answers every modal box at once and keeps what it was shown.
class RecordingUI final : public TModalUI {
public:
    struct Box {
        String caption;
        String text;
    };
    std::vector<Box> errors;
    std::vector<Box> messages;
    std::deque<std::optional<String>> fileAnswers; // nullopt = cancel
    int fileDialogs = 0;

    RecordingUI() { SetModalUI(this); }
    ~RecordingUI() override { SetModalUI(nullptr); }

    void ErrorBox(const String& caption, const String& text) override
    {
        errors.push_back({caption, text});
    }
    void Message(const String& caption, const String& text) override
    {
        messages.push_back({caption, text});
    }
    bool OpenFile(TOpenPictureDialog&, String& fileName) override;
};

class FakeClock final : public TSystemClock {
public:
    TDateTime now = 46000.5;
    std::uint32_t tick = 1000;
    std::int64_t monotonic = 0;

    FakeClock() { SetSystemClock(this); }
    ~FakeClock() override { SetSystemClock(nullptr); }

    TDateTime Now() override { return now; }
    std::uint32_t TickCount() override { return tick++; } // a new seed for every game
    std::int64_t MonotonicMs() override { return monotonic; }
};

// A 24-bit bottom-up Windows bitmap of the given pixels.
QByteArray MakeBmp24(int width, int height, const std::function<QRgb(int x, int y)>& pixel);
void WriteFile(const QString& path, const QByteArray& bytes);
// An opaque picture shrunk to width x height by its definition: each pixel
// the mean of the source pixels it covers, weighted by the area covered,
// rounded; RGB32.
QImage AreaMean(const QImage& source, int width, int height);
// A bitmap of any kind, from its parts: 40-byte header, palette, pixel bytes
// (uncompressed rows or an RLE stream) as given.
QByteArray MakeBmp(int width, int height, int bits, quint32 compression, const QList<QRgb>& palette,
                   const QByteArray& pixels, quint32 colorsUsed = 0);
QByteArray Bytes(std::initializer_list<int> values);

// What a path may name besides a file: a named pipe (opening it to read waits
// for a writer), a bound local socket (it cannot be opened), and a link to
// /dev/zero (a character device that never ends).
enum class SpecialFile { Fifo, Socket, CharDevice };
// Makes one at path; false where the system refuses.
bool MakeSpecialFile(const QString& path, SpecialFile kind);

// The tile frame's colour, as CutTile draws it.
constexpr QRgb TileFrameRgb = 0xFFC0C0C0u;

// A folder that stands in for the program's own: the built-in pictures
// copied into it, and the application told that it runs from there.
class GameFolder {
public:
    GameFolder();
    ~GameFolder();
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString picture(int level) const;
    bool ok() const { return dir_.isValid(); }

private:
    QTemporaryDir dir_;
};

// The centre of a cell of the board on screen, in window coordinates.
QPoint CellCentre(TForm1& f, int cell);

// The window's private board state, for checking what the player sees.
struct TForm1Inspector {
    static TStringList& Tiles(TForm1& f) { return *f.Tiles; }
    static int BlankIndex(TForm1& f) { return f.BlankIndex; }
    static void SetBlankIndex(TForm1& f, int b) { f.BlankIndex = b; }
    static int Cuts(TForm1& f) { return f.Cuts; }
    static std::array<std::int32_t, 4> Neighbours(TForm1& f) { return f.Neighbours; }
    static bool Finished(TForm1& f) { return f.Finished; }
    static String PictureFile(TForm1& f) { return f.PictureFile; }
    static int LastLevel(TForm1& f) { return f.LastLevel; }
    static TDateTime StartTime(TForm1& f) { return f.StartTime; }
    static bool Dragging(TForm1& f) { return f.Dragging; }
    static bool DropPending(TForm1& f) { return f.DropPending; }
    static void FindNeighbours(TForm1& f) { f.FindNeighbours(); }
    static void SwapTiles(TForm1& f, int a, int b) { f.SwapTiles(a, b); }
    static void ShowTileOrder(TForm1& f) { f.ShowTileOrder(); }
    static void CheckFinished(TForm1& f) { f.CheckFinished(); }

    static TControl* Tile(TForm1& f, int cell)
    {
        return static_cast<TControl*>(f.Tiles->GetObject(cell));
    }
    static QStringList Labels(TForm1& f);
    // Every tile home, blank tile in the last cell (hidden in slide mode).
    static void PutInOrder(TForm1& f);
};

// Everything of a game the player could notice, to compare before and after.
struct GameSnapshot {
    QStringList labels;
    std::vector<QRect> places;
    std::vector<bool> visible;
    std::vector<const TObject*> tiles;
    int cuts = 0, blank = 0;
    QImage square, preview;
    String order, picture;
    bool timer = false;
    TDateTime start = 0;
    int choice1 = 0, choice2 = 0;

    static GameSnapshot Of(TForm1& f);
    bool operator==(const GameSnapshot&) const = default;
};

// The lists' items by what they choose. ComboBox2 lists the built-in
// pictures, then [自行選檔]; ComboBox1 the tiles per side, smallest first.
constexpr int PictureCount = int(BuiltInPictures.size());
constexpr int OwnFileItem = PictureCount;
constexpr std::array<int, 4> CutsChoices {3, 4, 5, 9};
constexpr int CutsItem(int n)
{
    for (std::size_t i = 0; i < CutsChoices.size(); ++i)
        if (CutsChoices[i] == n)
            return int(i);
    return -1;
}

// Selects an item with the keyboard, the way a player does, so that the
// list raises its change event.
void ChooseWithKeyboard(TComboBox* box, int index);

// The test program's main: Qt on the offscreen platform and our application.
#define PUZZLE_TEST_MAIN(TestClass)                                                                \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                        \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                               \
        QApplication qt(argc, argv);                                                               \
        TApplication application(argc, argv);                                                      \
        application.Title = QStringLiteral("test title");                                          \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
