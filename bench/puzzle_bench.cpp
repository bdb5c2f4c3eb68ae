// What a player waits for inside a running game, each beside a floor: work
// that any implementation must do, written here with none of the code it
// judges, so that a ratio can show waste. Also resident memory over a
// thousand games and with each large picture on the board. Then some of the
// same at twice the scale, in a child process started with QT_SCALE_FACTOR=2
// (Qt reads it once, when the application is made); its drag steps are set
// beside this process's.
// Runs on Qt's offscreen platform.
//
//   puzzle_bench [--no-memory] [--no-scale-2] [benchmark options]   times, faults, memory
//   puzzle_bench --exact [--no-scale-2]          instructions, under callgrind
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QWindow>

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int Square = 512;
constexpr int WindowWidth = 776, WindowHeight = 591;

// The window's device pixel ratio, known once it shows; the floors that write
// pixels write as many as the screen holds.
double Ratio = 1;
int Device(int logical) { return qRound(logical * Ratio); }

struct Picture {
    const char* name; // in the table
    QString path;
    bool hostile = false; // claims far more than its bytes hold
};

struct Bench {
    RecordingUI ui;
    FakeClock clock;
    std::unique_ptr<GameFolder> folder;
    std::unique_ptr<TForm1> form;
    QString small;   // 512 x 512, 24-bit: the square's own size, nothing to scale
    Picture builtIn; // the first level's picture, as the game starts with it
    std::vector<Picture> large;
    std::vector<Picture> hostile; // at most 64 KiB each
    QString current;
    int timestamp = 1000;
};
Bench* B = nullptr;

QRgb Gradient(int x, int y) { return qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256); }

QList<QRgb> Palette256()
{
    QList<QRgb> palette;
    for (int i = 0; i < 256; ++i)
        palette.push_back(qRgb(i, (i * 3) % 256, 255 - i));
    return palette;
}

QByteArray MakeBmp8(int side)
{
    QByteArray rows(qsizetype(side) * side, '\0');
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            rows[qsizetype(y) * side + x] = char((x / 3 + y / 5 + (x ^ y)) & 0xFF);
    return MakeBmp(side, side, 8, 0, Palette256(), rows);
}

// Runs of uneven length, as a drawing saved with RLE8 has.
QByteArray MakeRle8(int side)
{
    QByteArray stream;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side;) {
            const int run = std::min(side - x, 3 + (x * 13 + y * 7) % 61);
            stream.append(char(run)).append(char((x / 16 + y / 16) & 0xFF));
            x += run;
        }
        stream.append('\0').append('\0'); // end of line
    }
    stream.append('\0').append('\1'); // end of bitmap
    return MakeBmp(side, side, 8, 1, Palette256(), stream);
}

struct Made {
    const char* name;
    const char* file;
    std::function<QByteArray()> make;
};

const std::vector<Made>& LargeKinds()
{
    static const std::vector<Made> made = {
        {"4096x4096 24-bit", "4096x4096-24.bmp", [] { return MakeBmp24(4096, 4096, Gradient); }},
        {"6000x4000 24-bit", "6000x4000-24.bmp", [] { return MakeBmp24(6000, 4000, Gradient); }},
        {"4096x4096 8-bit", "4096x4096-8.bmp", [] { return MakeBmp8(4096); }},
        {"4096x4096 RLE8", "4096x4096-rle8.bmp", [] { return MakeRle8(4096); }},
    };
    return made;
}

// The fit's own pictures, of the sizes the game fits at start-up.
const std::vector<Made>& FitKinds()
{
    static const std::vector<Made> made = {
        {"1024x1024 24-bit", "1024x1024-24.bmp", [] { return MakeBmp24(1024, 1024, Gradient); }},
        {"1024x1024 8-bit", "1024x1024-8.bmp", [] { return MakeBmp8(1024); }},
    };
    return made;
}

// Files of at most 64 KiB whose headers claim up to the decoder's limit of
// pixels, the data skipping most of them: by an end of bitmap, deltas, ends
// of line, or by stopping early.
QByteArray MakeHostile(int width, int height, int bits, const QByteArray& stream)
{
    QList<QRgb> palette = Palette256();
    palette.resize(bits == 4 ? 16 : 256);
    return MakeBmp(width, height, bits, bits == 4 ? 2 : 1, palette, stream);
}

QByteArray Repeated(const QByteArray& piece, int times)
{
    QByteArray all;
    for (int i = 0; i < times; ++i)
        all += piece;
    return all;
}

const std::vector<Made>& HostileKinds()
{
    static const std::vector<Made> made = {
        {"1x268M RLE8, end of bitmap", "hostile-tall-rle8.bmp",
         [] {
             const QByteArray endOfBitmap = Bytes({0, 1});
             return MakeHostile(1, 1 << 28, 8, endOfBitmap);
         }},
        {"4Mx64 RLE8, runs", "hostile-wide-rle8.bmp",
         [] {
             // Each row: 96 runs of 255 pixels, then an end of line.
             return MakeHostile(1 << 22, 64, 8,
                                Repeated(Repeated(Bytes({255, 7}), 96) + Bytes({0, 0}), 64)
                                    + Bytes({0, 1}));
         }},
        {"500x512K RLE4, runs and deltas", "hostile-tall-rle4.bmp",
         [] {
             // A row of two runs, then 20 rows up: 126,000 rows in 60 KB.
             return MakeHostile(500, 1 << 19, 4,
                                Repeated(Bytes({255, 0x12, 245, 0x34, 0, 0, 0, 2, 0, 20}), 6'000)
                                    + Bytes({0, 1}));
         }},
        {"16384x16384 RLE8, ends of line", "hostile-eol-rle8.bmp",
         [] {
             // A run and an empty row, 10,000 times, then nothing.
             return MakeHostile(16384, 16384, 8, Repeated(Bytes({4, 9, 0, 0, 0, 0}), 10'000));
         }},
        {"65536x4096 RLE8, cut short", "hostile-short-rle8.bmp",
         [] {
             const QByteArray runs = Repeated(Bytes({200, 3, 0, 0}), 100);
             return MakeHostile(65536, 4096, 8, runs);
         }},
    };
    return made;
}

QString LargePath(const Made& m)
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/bench-pictures/")
        + QString::fromLatin1(m.file);
}

// --make-pictures: writes the large pictures that are missing.
int MakePictures()
{
    QDir().mkpath(QCoreApplication::applicationDirPath() + QStringLiteral("/bench-pictures"));
    for (const auto* kinds : {&LargeKinds(), &FitKinds(), &HostileKinds()})
        for (const Made& m : *kinds)
            if (!QFile::exists(LargePath(m)))
                WriteFile(LargePath(m), m.make());
    return 0;
}

// The large pictures live in the build folder, made once. A child process
// makes them: freeing tens of megabytes here would leave malloc serving the
// games below from recycled memory, which a player's fresh game never is.
std::vector<Picture> MadePictures(const std::vector<Made>& kinds, bool hostile)
{
    std::vector<Picture> pictures;
    bool missing = false;
    for (const Made& m : kinds)
        pictures.push_back({m.name, LargePath(m), hostile});
    for (const auto* all : {&LargeKinds(), &FitKinds(), &HostileKinds()})
        for (const Made& m : *all)
            missing = missing || !QFile::exists(LargePath(m));
    if (missing)
        QProcess::execute(QCoreApplication::applicationFilePath(),
                          {QStringLiteral("--make-pictures")});
    return pictures;
}

long MinorFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts the minor page faults of a timing loop: first touches of fresh
// memory, which do not move with the machine's load as the times do.
class FaultCount {
public:
    explicit FaultCount(benchmark::State& state) : state_(state), start_(MinorFaults()) {}
    ~FaultCount()
    {
        state_.counters["faults"] =
            benchmark::Counter(double(MinorFaults() - start_), benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& state_;
    long start_;
};

// ---- Floors: plain loops over plain buffers, no Qt, no game, no decoder ----

// Reading the picture file once, through one reused 1 MiB buffer, summing
// the bytes so that nothing is skipped: no decoder can do with less.
std::uint64_t ReadFloor(const QString& path)
{
    static std::vector<unsigned char> buffer(1 << 20);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return 0;
    std::uint64_t sum = 0;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
        for (size_t i = 0; i < got; ++i)
            sum += buffer[i];
    std::fclose(file);
    return sum;
}

void ReadWhole(const QString& path, std::vector<unsigned char>& into)
{
    static std::vector<unsigned char> buffer(1 << 20);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "rb");
    if (!file)
        return;
    for (size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), file)) > 0;)
        into.insert(into.end(), buffer.begin(), buffer.begin() + std::ptrdiff_t(got));
    std::fclose(file);
}

// The square's own floor: writing its 512 x 512 pixels once (in device
// pixels: 1024 x 1024 at scale 2), and cutting the N x N tiles out of it with
// plain row copies.
void SquareFloor(int n)
{
    const int square = Device(Square);
    static std::vector<std::uint32_t> pixels(std::size_t(square) * square),
        tiles(std::size_t(square) * square);
    std::uint32_t* s = pixels.data();
    for (int i = 0; i < square * square; ++i)
        s[i] = 0xFF000000u | std::uint32_t(i * 2654435761u >> 8);
    const int side = square / n;
    std::uint32_t* out = tiles.data();
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column)
            for (int y = 0; y < side; ++y, out += side)
                std::memcpy(out, s + (row * side + y) * square + column * side,
                            side * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(tiles.data());
    benchmark::ClobberMemory();
}

void NewGameFloorWork(const QString& file, int n)
{
    benchmark::DoNotOptimize(ReadFloor(file));
    SquareFloor(n);
}

// For an RLE8 file, a floor that grows with its runs rather than its bytes:
// the file read whole into a reused buffer and each run's colour added once
// per pixel it stands for (count x colour), with no window and no scaling.
std::uint64_t WalkRunsFloor(const QString& path)
{
    static std::vector<unsigned char> file;
    file.clear();
    ReadWhole(path, file);
    if (file.size() < 54 + 1024)
        return 0;
    std::uint32_t offset, palette[256];
    std::memcpy(&offset, file.data() + 10, 4);
    std::memcpy(palette, file.data() + 54, sizeof palette);
    std::uint64_t sum = 0;
    const unsigned char* p = file.data() + std::min<std::size_t>(offset, file.size());
    const unsigned char* end = file.data() + file.size();
    while (end - p >= 2) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count) {
            sum += std::uint64_t(count) * palette[value];
        } else if (value >= 3) { // literal pixels, padded to a word
            const std::size_t n = std::min<std::size_t>(value, std::size_t(end - p));
            for (std::size_t i = 0; i < n; ++i)
                sum += palette[p[i]];
            p += std::min<std::size_t>((n + 1) & ~std::size_t(1), std::size_t(end - p));
        } else if (value == 2) {
            p += std::min<std::ptrdiff_t>(2, end - p); // a delta
        }
    }
    return sum;
}

// The window, 776 x 591 (in device pixels), as a plain pixel buffer for the
// floors that draw.
std::uint32_t* Frame()
{
    static std::vector<std::uint32_t> frame(std::size_t(Device(WindowWidth))
                                            * Device(WindowHeight));
    return frame.data();
}

// A drag step must at least draw the held tile at its new place and what it
// uncovered at the old one: two tile-sized plain copies into the window.
void DragFloorWork(int n, int step)
{
    const int square = Device(Square), width = Device(WindowWidth);
    static std::vector<std::uint32_t> tile(std::size_t(square) * square, 0xFF808080u);
    const int side = square / n;
    const int dx = (step & 1) ? Device(9) : 0, dy = (step & 1) ? Device(6) : 0;
    std::uint32_t* frame = Frame();
    for (int copy = 0; copy < 2; ++copy)
        for (int y = 0; y < side; ++y)
            std::memcpy(frame + (Device(50) + y + (copy ? dy : 0)) * width + (copy ? dx : 0),
                        tile.data() + y * side, side * sizeof(std::uint32_t));
    benchmark::ClobberMemory();
}

// One second of the clock must at least format the time once and fill the
// clock's area of the window once.
void ClockFloorWork(int second, int width, int height)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", second / 3600 % 24, second / 60 % 60,
                  second % 60);
    benchmark::DoNotOptimize(text);
    std::uint32_t* frame = Frame();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame[(18 + y) * WindowWidth + 406 + x] =
                0xFF000000u | std::uint32_t(text[(x / 8) % 8]);
    benchmark::ClobberMemory();
}

// ---- Figures: the game, driven through the window's own events ----

// What the event loop draws next: the updates the step left pending.
void Draw() { QCoreApplication::sendPostedEvents(); }

void NewGame(int n) { ChooseWithKeyboard(B->form->ComboBox1, CutsItem(n)); }

// The board as the case wants it: its picture, scaling and size.
void Prepare(const QString& picture, bool autoScale, int n)
{
    B->form->CheckBox4->SetChecked(autoScale);
    if (B->current != picture) {
        B->ui.fileAnswers.push_back(picture);
        ChooseWithKeyboard(B->form->ComboBox2, OwnFileItem);
        B->current = picture;
        if (!B->ui.errors.empty() || TForm1Inspector::PictureFile(*B->form) != picture) {
            std::fprintf(stderr, "the game refused %s\n", qPrintable(picture));
            std::exit(1);
        }
    }
    NewGame(n);
    Draw();
}

struct NewGameCase {
    int n;
    const Picture* picture; // null: the 512 x 512 one
    bool autoScale;
    const QString& File() const { return picture ? picture->path : B->small; }
    bool IsRle8() const { return picture && std::strstr(picture->name, "RLE8"); }
    bool IsHostile() const { return picture && picture->hostile; }
    std::string Name() const
    {
        std::string name = "N";
        name += std::to_string(n);
        name += '/';
        name += picture ? picture->name : "512x512 24-bit";
        name += autoScale ? "/scaled" : "/copied";
        return name;
    }
};

void NewGameFigure(benchmark::State& state, NewGameCase c)
{
    Prepare(c.File(), c.autoScale, c.n);
    FaultCount faults(state);
    for (auto _ : state) {
        NewGame(c.n);
        Draw();
    }
}

void NewGameFloor(benchmark::State& state, NewGameCase c)
{
    FaultCount faults(state);
    for (auto _ : state)
        NewGameFloorWork(c.File(), c.n);
}

void NewGameRunsFloor(benchmark::State& state, NewGameCase c)
{
    FaultCount faults(state);
    for (auto _ : state) {
        benchmark::DoNotOptimize(WalkRunsFloor(c.File()));
        SquareFloor(c.n);
    }
}

// Free-move mode, the mouse held down on the first cell's tile.
QPoint StartDrag(int n)
{
    TForm1& f = *B->form;
    Prepare(B->small, true, n);
    QWindow* window = f.Widget()->windowHandle();
    if (!f.CheckBox3->Checked())
        QTest::mouseClick(window, Qt::LeftButton, {},
                          QPoint(f.CheckBox3->Left() + 6, f.CheckBox3->Top() + 8));
    const int side = Square / n;
    const QPoint at(side / 2, 50 + side / 2);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    Draw();
    return at;
}

void EndDrag(const QPoint& at)
{
    QTest::mouseRelease(B->form->Widget()->windowHandle(), Qt::LeftButton, {}, at);
    Draw();
}

// One mouse move while a tile is held, back and forth a few pixels as a hand
// does, delivered at once, and what it leaves to draw.
void DragStep(const QPoint& at, int step)
{
    QWindow* window = B->form->Widget()->windowHandle();
    const QPoint to = at + ((step & 1) ? QPoint(9, 6) : QPoint(-9, -6));
    qt_handleMouseEvent(window, to, window->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                        QEvent::MouseMove, Qt::NoModifier, ++B->timestamp);
    Draw();
}

void DragFigure(benchmark::State& state, int n)
{
    const QPoint at = StartDrag(n);
    int step = 0;
    for (auto _ : state)
        DragStep(at, step++);
    EndDrag(at);
}

void DragFloor(benchmark::State& state, int n)
{
    int step = 0;
    for (auto _ : state)
        DragFloorWork(n, step++);
}

// One second of the running clock: three ticks of the 333 ms timer, as it
// fires them, with the drawing each leaves.
void ClockSecond()
{
    for (int tick = 0; tick < 3; ++tick) {
        B->clock.monotonic += tick == 2 ? 334 : 333;
        B->form->Timer1->Trigger();
        Draw();
    }
}

void ClockFloor()
{
    const TLabel& label = *B->form->Label2;
    ClockFloorWork(int(B->clock.monotonic / 1000), label.Width(), label.Height());
}

// "kind/case"; built by appending, which keeps GCC 12's -Wrestrict quiet.
std::string Named(const char* kind, const std::string& what)
{
    std::string name(kind);
    name += '/';
    name += what;
    return name;
}

long StatusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

struct Median {
    double ms = 0, faults = 0;
};
using Medians = std::map<std::string, Median>;

// Medians of the repetitions, in milliseconds, and their faults, by name.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    MedianCollector() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    Medians medians;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                Median& m = medians[r.run_name.function_name];
                m.ms = r.GetAdjustedRealTime() * 1000.0
                    / benchmark::GetTimeUnitMultiplier(r.time_unit);
                const auto f = r.counters.find("faults");
                m.faults = f == r.counters.end() ? 0 : f->second.value;
            }
        ConsoleReporter::ReportRuns(runs);
    }
};

bool ShowWindow(Bench& bench)
{
    bench.folder = std::make_unique<GameFolder>();
    bench.small = bench.folder->path(QStringLiteral("small.bmp"));
    WriteFile(bench.small, MakeBmp24(Square, Square, Gradient));
    bench.form = std::make_unique<TForm1>(Application);
    bench.form->Show();
    if (!QTest::qWaitForWindowExposed(bench.form->Widget())) {
        std::fprintf(stderr, "the window never showed\n");
        return false;
    }
    Ratio = bench.form->Widget()->devicePixelRatioF();
    return true;
}

// --peak [FILE scaled|copied]: a fresh game, with FILE on the board if given;
// prints the process's peak resident memory in kB.
int PeakChild(int argc, char** argv, int at)
{
    Bench bench;
    B = &bench;
    if (!ShowWindow(bench))
        return 1;
    if (at + 2 < argc)
        Prepare(QString::fromLocal8Bit(argv[at + 1]), std::strcmp(argv[at + 2], "scaled") == 0, 3);
    else
        Draw();
    std::printf("%ld\n", StatusKb("VmHWM"));
    bench.form.reset();
    return 0;
}

double PeakMb(const QStringList& arguments)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), QStringList {"--peak"} + arguments);
    if (!child.waitForFinished(120'000) || child.exitCode() != 0)
        return -1;
    return child.readAllStandardOutput().trimmed().toLong() / 1024.0;
}

// ---- Instructions, under callgrind ----

struct ExactCase {
    std::string name, floor;
    int steps;
};

// A picture fitted into a square, as the game fits its square and preview:
// a loaded file, read row by row into the fit, or (inMemory > 0) the file
// first drawn into a square of that side, whose pixels are then fitted.
struct FitCase {
    std::string name;
    QString file;
    int side;     // of the source, in pixels (every source here is square)
    int inMemory; // 0: the file itself
    int into;
    double target; // instructions per source pixel
};

// builtIn: the first level's picture (empty where only the names are wanted).
std::vector<FitCase> FitCases(const QString& builtIn)
{
    const QString rgb = LargePath(FitKinds()[0]), pal = LargePath(FitKinds()[1]);
    const QString bigRgb = LargePath(LargeKinds()[0]), bigPal = LargePath(LargeKinds()[2]);
    return {
        {"Fit/built-in 1024 24-bit into 512 (2x2)", builtIn, 1024, 0, 512, 8},
        {"Fit/built-in 1024 24-bit into 1024", builtIn, 1024, 0, 1024, 8},
        {"Fit/1024 24-bit into 400", rgb, 1024, 0, 400, 8},
        {"Fit/4096 24-bit into 512", bigRgb, 4096, 0, 512, 8},
        {"Fit/4096 24-bit into 1024", bigRgb, 4096, 0, 1024, 8},
        {"Fit/square 512 into preview 200", rgb, 512, 512, 200, 8},
        {"Fit/square 1024 into preview 400", rgb, 1024, 1024, 400, 8},
        {"Fit/1024 8-bit into 512", pal, 1024, 0, 512, 12},
        {"Fit/1024 8-bit into 400", pal, 1024, 0, 400, 12},
        {"Fit/4096 8-bit into 512", bigPal, 4096, 0, 512, 12},
        {"Fit/4096 8-bit into 1024", bigPal, 4096, 0, 1024, 12},
    };
}

// Under valgrind: each figure and floor in a dump of its own, collected only
// while it runs, after a few warm-up steps.
void ExactChild(Bench& bench, const std::vector<ExactCase>& cases)
{
    auto measure = [](const std::string& name, int steps, const std::function<void(int)>& step,
                      int warmUps = 3) {
        for (int i = 0; i < warmUps; ++i)
            step(i);
        CALLGRIND_TOGGLE_COLLECT;
        for (int i = 0; i < steps; ++i)
            step(i);
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(name.c_str());
    };
    for (const int n : {3, 9}) {
        const QPoint at = StartDrag(n);
        measure(cases[n == 3 ? 0 : 1].name, cases[0].steps, [&](int i) { DragStep(at, i); });
        EndDrag(at);
        measure(cases[n == 3 ? 0 : 1].floor, cases[0].steps, [n](int i) { DragFloorWork(n, i); });
    }
    if (Ratio != 1) // the clock is counted at scale 1 only
        return;
    Prepare(bench.small, true, 3);
    measure(cases[2].name, cases[2].steps, [](int) { ClockSecond(); });
    measure(cases[2].floor, cases[2].steps, [](int) { ClockFloor(); });

    MadePictures(FitKinds(), false); // made if missing
    for (const FitCase& c : FitCases(bench.folder->picture(0))) {
        TBitmap file, square;
        file.LoadFromFile(c.file);
        const TBitmap* source = &file;
        if (c.inMemory) {
            square.SetSize(c.inMemory, c.inMemory);
            square.Canvas()->StretchDraw(Rect(0, 0, c.inMemory, c.inMemory), &file);
            source = &square;
        }
        measure(
            c.name, 1, [&](int) { benchmark::DoNotOptimize(source->Fitted(c.into, c.into)); }, 1);
    }
}

// Starts this program again with QT_SCALE_FACTOR=2 in its environment.
void StartAtScale2(QProcess& child, const QString& program, const QStringList& arguments)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    child.setProcessEnvironment(environment);
    child.start(program, arguments);
}

// Outside valgrind: runs this program under callgrind (at scale 2 if asked),
// then reads its dumps: instructions by case, empty when the run failed.
std::map<std::string, double> ExactCounts(bool atScale2)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("callgrind.out"));
    const QStringList arguments = {
        QStringLiteral("--tool=callgrind"), QStringLiteral("--collect-atstart=no"),
        QStringLiteral("--callgrind-out-file=") + out, QCoreApplication::applicationFilePath(),
        QStringLiteral("--exact")};
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (atScale2)
        StartAtScale2(child, QStringLiteral("valgrind"), arguments);
    else
        child.start(QStringLiteral("valgrind"), arguments);
    std::map<std::string, double> counts;
    if (!child.waitForFinished(600'000) || child.exitCode() != 0) {
        std::fprintf(stderr, "callgrind run failed (is valgrind installed?)\n");
        return counts;
    }
    // Each dump names its case in "desc: Trigger: Client Request: NAME" and
    // holds its instruction count in "summary:" (or "totals:").
    for (const QFileInfo& dump : QDir(dir.path()).entryInfoList({"callgrind.out.*"}, QDir::Files)) {
        std::ifstream in(dump.filePath().toStdString());
        std::string line, name;
        double total = -1;
        const std::string trigger = "desc: Trigger: Client Request: ";
        while (std::getline(in, line)) {
            if (line.rfind(trigger, 0) == 0)
                name = line.substr(trigger.size());
            else if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
                total = std::stod(line.substr(line.find(' ') + 1));
        }
        if (!name.empty() && total >= 0)
            counts[name] = total;
    }
    return counts;
}

int Exact(const std::vector<ExactCase>& cases, bool scale2)
{
    auto counts = ExactCounts(false);
    if (counts.empty())
        return 1;
    std::printf("\n%-28s %16s %16s %8s\n", "case (per step)", "instructions", "floor", "ratio");
    for (const ExactCase& c : cases) {
        if (!counts.count(c.name) || !counts.count(c.floor)) {
            std::printf("%-28s missing from callgrind's dumps\n", c.name.c_str());
            continue;
        }
        const double figure = counts[c.name] / c.steps, floor = counts[c.floor] / c.steps;
        std::printf("%-28s %16.0f %16.0f %7.1fx\n", c.name.c_str(), figure, floor, figure / floor);
    }
    std::printf("\n%-44s %16s %10s  %s\n", "fit (whole read and fit)", "instructions", "per pixel",
                "target (per source pixel)");
    for (const FitCase& c : FitCases({})) {
        if (!counts.count(c.name)) {
            std::printf("%-44s missing from callgrind's dumps\n", c.name.c_str());
            continue;
        }
        const double perPixel = counts[c.name] / (double(c.side) * c.side);
        std::printf("%-44s %16.0f %10.2f  %g%s\n", c.name.c_str(), counts[c.name], perPixel,
                    c.target, perPixel <= c.target ? "" : "  MISSED");
    }
    if (!scale2)
        return 0;
    // The drag steps again at twice the scale, each held to 2 x its count at
    // scale 1 (floors in device pixels).
    auto counts2 = ExactCounts(true);
    if (counts2.empty())
        return 1;
    std::printf("\n%-28s %16s %16s %8s %16s %8s  %s\n", "at scale 2 (per step)", "instructions",
                "floor", "ratio", "at scale 1", "ratio", "target");
    for (const ExactCase& c : cases) {
        if (!counts2.count(c.name) || !counts2.count(c.floor) || !counts.count(c.name))
            continue;
        const double figure = counts2[c.name] / c.steps, floor = counts2[c.floor] / c.steps,
                     at1 = counts[c.name] / c.steps;
        std::printf("%-28s %16.0f %16.0f %7.1fx %16.0f %7.2fx  2x%s\n", c.name.c_str(), figure,
                    floor, figure / floor, at1, figure / at1, figure / at1 <= 2 ? "" : "  MISSED");
    }
    return 0;
}

// Figure and floor side by side, each the median of seven runs.
void Settle(benchmark::internal::Benchmark* b, benchmark::TimeUnit unit)
{
    b->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime()->MinTime(0.2)->Unit(unit);
}

void RegisterNewGame(const NewGameCase& c)
{
    Settle(benchmark::RegisterBenchmark(Named("NewGame", c.Name()).c_str(), NewGameFigure, c),
           benchmark::kMillisecond);
    if (c.IsHostile()) // held to the built-in picture's game instead
        return;
    Settle(benchmark::RegisterBenchmark(Named("NewGameFloor", c.Name()).c_str(), NewGameFloor, c),
           benchmark::kMillisecond);
    if (c.IsRle8() && c.autoScale)
        Settle(benchmark::RegisterBenchmark(Named("NewGameRunsFloor", c.Name()).c_str(),
                                            NewGameRunsFloor, c),
               benchmark::kMillisecond);
}

std::string DragName(int n)
{
    std::string name = "N";
    name += std::to_string(n);
    return name;
}

void RegisterDrag(int n)
{
    Settle(benchmark::RegisterBenchmark(Named("Drag", DragName(n)).c_str(), DragFigure, n),
           benchmark::kMicrosecond);
    Settle(benchmark::RegisterBenchmark(Named("DragFloor", DragName(n)).c_str(), DragFloor, n),
           benchmark::kMicrosecond);
}

// A row of figure, floor and ratio. target: a ratio to the floor; or, with
// ms set, the figure's own time.
void Row(const Medians& m, const std::string& name, const std::string& floorName, double target,
         const std::string& shown = {}, bool ms = false)
{
    const auto f = m.find(name), g = m.find(floorName);
    if (f == m.end() || g == m.end())
        return;
    const double ratio = f->second.ms / g->second.ms;
    const std::string limit = target > 0 ? std::to_string(int(target)) + (ms ? " ms" : "x") : "-";
    const bool met = target <= 0 || (ms ? f->second.ms : ratio) < target;
    std::printf("%-40s %11.3f %11.3f %7.2fx %9.1f %9.1f  %s%s\n",
                (shown.empty() ? name : shown).c_str(), f->second.ms, g->second.ms, ratio,
                f->second.faults, g->second.faults, limit.c_str(), met ? "" : "  MISSED");
}

void PrintHeader(const char* title)
{
    std::printf("\n%-40s %11s %11s %8s %9s %9s  %s\n", title, "figure ms", "floor ms", "ratio",
                "faults", "floor's", "target");
}

// A large picture's game within 4 x the reading floor; a game from the
// built-in picture (or one of the square's own size) with 9 x 9 tiles
// within one frame. An RLE file's few bytes make its reading floor tiny
// beside the runs that must still be parsed: it is held to the floor that
// pays for every run instead.
void NewGameRows(const Medians& m, const std::vector<NewGameCase>& cases)
{
    for (const NewGameCase& c : cases) {
        if (c.IsHostile())
            continue;
        const bool ownSize = !c.picture || c.picture == &B->builtIn;
        double target = 0;
        if (ownSize && c.n == 9)
            target = 16;
        else if (!ownSize && c.autoScale && !c.IsRle8())
            target = 4;
        Row(m, Named("NewGame", c.Name()), Named("NewGameFloor", c.Name()), target, {}, ownSize);
    }
    for (const NewGameCase& c : cases)
        if (c.IsRle8() && c.autoScale)
            Row(m, Named("NewGame", c.Name()), Named("NewGameRunsFloor", c.Name()), 12,
                Named("NewGame", c.Name()) + " (runs)");
    // A small file that claims a huge picture: within 4 x the built-in
    // picture's game at N = 9, whatever its header says.
    const std::string builtIn = Named("NewGame", NewGameCase {9, &B->builtIn, true}.Name());
    bool first = true;
    for (const NewGameCase& c : cases) {
        if (!c.IsHostile())
            continue;
        if (first)
            std::printf("%-40s %11s %11s\n", "files of 64 KiB at most", "", "built-in");
        first = false;
        Row(m, Named("NewGame", c.Name()), builtIn, 4);
    }
}

// The hostile files' games, at N = 9, scaled and copied.
void AddHostileCases(std::vector<NewGameCase>& cases)
{
    for (const Picture& p : B->hostile)
        for (const bool autoScale : {true, false})
            cases.push_back({9, &p, autoScale});
}

// At scale 2: the built-in picture's games and the large pictures' scaled
// ones, and the drag steps.
std::vector<NewGameCase> Scale2Cases()
{
    std::vector<NewGameCase> cases;
    for (const int n : {3, 9})
        cases.push_back({n, &B->builtIn, true});
    for (const Picture& p : B->large)
        cases.push_back({3, &p, true});
    AddHostileCases(cases);
    return cases;
}

// Registers the new-game cases and the drag steps (N = 3, 9), runs what the
// options select, and gives their medians.
Medians RunCases(const std::vector<NewGameCase>& cases)
{
    for (const NewGameCase& c : cases)
        RegisterNewGame(c);
    for (const int n : {3, 9})
        RegisterDrag(n);
    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.medians;
}

// --medians-to FILE, in the child at scale 2: runs its cases and writes their
// medians to FILE, one "name<TAB>ms<TAB>faults" a line.
int Scale2Child(const char* file)
{
    if (Ratio != 2) {
        std::fprintf(stderr, "the window's device pixel ratio is %g, not 2\n", Ratio);
        return 1;
    }
    const Medians medians = RunCases(Scale2Cases());
    std::ofstream out(file);
    for (const auto& [name, median] : medians)
        out << name << '\t' << median.ms << '\t' << median.faults << '\n';
    return out ? 0 : 1;
}

Medians RunAtScale2(const QStringList& arguments)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("medians"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    StartAtScale2(child, QCoreApplication::applicationFilePath(),
                  QStringList {QStringLiteral("--medians-to"), file} + arguments);
    Medians medians;
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "the run at scale 2 failed\n");
        return medians;
    }
    std::ifstream in(file.toStdString());
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t'), tab2 = line.rfind('\t');
        if (tab == std::string::npos || tab2 == tab)
            continue;
        medians[line.substr(0, tab)] = {std::stod(line.substr(tab + 1, tab2 - tab - 1)),
                                        std::stod(line.substr(tab2 + 1))};
    }
    return medians;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    TApplication application(argc, argv);
    bool memory = true, exact = false, scale2 = true;
    const char* mediansTo = nullptr;
    QStringList passOn; // the benchmark options, for the run at scale 2
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--peak") == 0)
            return PeakChild(argc, argv, i);
        if (std::strcmp(argv[i], "--make-pictures") == 0)
            return MakePictures();
        if (std::strcmp(argv[i], "--medians-to") == 0 && i + 1 < argc) {
            mediansTo = argv[++i];
            continue;
        }
        const bool noMemory = std::strcmp(argv[i], "--no-memory") == 0;
        const bool noScale2 = std::strcmp(argv[i], "--no-scale-2") == 0;
        memory = memory && !noMemory;
        scale2 = scale2 && !noScale2;
        exact = exact || std::strcmp(argv[i], "--exact") == 0;
        if (!noMemory && !noScale2)
            passOn.push_back(QString::fromLocal8Bit(argv[i]));
    }

    const std::vector<ExactCase> exactCases = {
        {"Drag/N3", "DragFloor/N3", 200},
        {"Drag/N9", "DragFloor/N9", 200},
        {"ClockSecond", "ClockFloor", 100},
    };
    if (exact && !RUNNING_ON_VALGRIND)
        return Exact(exactCases, scale2);

    Bench bench;
    B = &bench;
    if (!ShowWindow(bench))
        return 1;
    if (exact) {
        ExactChild(bench, exactCases);
        bench.form.reset();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    bench.large = MadePictures(LargeKinds(), false);
    bench.hostile = MadePictures(HostileKinds(), true);
    bench.builtIn = {"built-in 1024x1024 24-bit", bench.folder->picture(0)};
    if (mediansTo) {
        const int result = Scale2Child(mediansTo);
        bench.form.reset();
        return result;
    }

    // Memory first, before the timings below have played their own games.
    static const int cycle[] = {3, 4, 5, 9};
    long afterFirst = 0, afterThousand = 0;
    if (memory) {
        NewGame(3);
        Draw();
        afterFirst = StatusKb("VmRSS");
        for (int game = 1; game < 1000; ++game) {
            NewGame(cycle[game % 4]);
            Draw();
        }
        afterThousand = StatusKb("VmRSS");
    }

    std::vector<NewGameCase> cases;
    for (const bool autoScale : {true, false})
        for (const int n : {3, 4, 5, 9})
            cases.push_back({n, nullptr, autoScale});
    for (const int n : {3, 9})
        cases.push_back({n, &bench.builtIn, true});
    for (const Picture& p : bench.large)
        for (const bool autoScale : {true, false})
            cases.push_back({3, &p, autoScale});
    AddHostileCases(cases);
    const Medians m = RunCases(cases);
    PrintHeader("case");
    NewGameRows(m, cases);
    for (const int n : {3, 9})
        Row(m, Named("Drag", DragName(n)), Named("DragFloor", DragName(n)), 0);

    // Without scaling, a large picture's game is held to the 512 x 512 one's.
    std::printf("\n%-40s %11s %11s %8s  %s\n", "copied, large against 512 x 512", "figure ms",
                "512 ms", "ratio", "target");
    const auto base = m.find(Named("NewGame", NewGameCase {3, nullptr, false}.Name()));
    for (const NewGameCase& c : cases) {
        const auto f = m.find(Named("NewGame", c.Name()));
        if (!c.picture || c.IsHostile() || c.autoScale || f == m.end() || base == m.end())
            continue;
        const double ratio = f->second.ms / base->second.ms;
        std::printf("%-40s %11.3f %11.3f %7.2fx  2x%s\n", c.Name().c_str(), f->second.ms,
                    base->second.ms, ratio, ratio <= 2 ? "" : "  MISSED");
    }

    // The same game at twice the scale: floors in device pixels, the drag
    // step also against its time at scale 1.
    if (scale2) {
        const Medians m2 = RunAtScale2(passOn);
        PrintHeader("at scale 2 (QT_SCALE_FACTOR=2)");
        NewGameRows(m2, Scale2Cases());
        for (const int n : {3, 9})
            Row(m2, Named("Drag", DragName(n)), Named("DragFloor", DragName(n)), 0);
        std::printf("\n%-40s %11s %11s %8s  %s\n", "drag step, scale 2 against scale 1",
                    "scale 2 us", "scale 1 us", "ratio", "target");
        for (const int n : {3, 9}) {
            const auto f = m2.find(Named("Drag", DragName(n))),
                       g = m.find(Named("Drag", DragName(n)));
            if (f == m2.end() || g == m.end())
                continue;
            const double ratio = f->second.ms / g->second.ms;
            std::printf("%-40s %11.1f %11.1f %7.2fx  2x%s\n", Named("Drag", DragName(n)).c_str(),
                        f->second.ms * 1000, g->second.ms * 1000, ratio,
                        ratio <= 2 ? "" : "  MISSED");
        }
    }

    if (memory) {
        const double grownMb = (afterThousand - afterFirst) / 1024.0;
        std::printf("\nresident memory after the first new game: %.1f MB; after 1000: %.1f MB; "
                    "growth %+.2f MB (target within 1 MB)%s\n",
                    afterFirst / 1024.0, afterThousand / 1024.0, grownMb,
                    grownMb <= 1.0 ? "" : "  MISSED");
        const double builtIn = PeakMb({});
        std::printf("\n%-40s %11s %11s  %s\n", "peak resident memory (VmHWM)", "MB", "beyond",
                    "target");
        std::printf("%-40s %11.1f\n", "the built-in picture", builtIn);
        std::vector<Picture> all = bench.large;
        all.insert(all.end(), bench.hostile.begin(), bench.hostile.end());
        for (const Picture& p : all)
            for (const char* mode : {"scaled", "copied"}) {
                const double peak = PeakMb({p.path, QString::fromLatin1(mode)});
                std::printf("%-40s %11.1f %+10.1f  +8 MB%s\n",
                            (std::string(p.name) + ", " + mode).c_str(), peak, peak - builtIn,
                            peak - builtIn <= 8 ? "" : "  MISSED");
            }
    }

    bench.form.reset();
    return 0;
}
