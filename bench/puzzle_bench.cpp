// What a player waits for inside a running game, each beside its floor: a
// new game against the bare pixel work it needs, a drag step against a plain
// repaint of the same window, and resident memory over a thousand games.
// Runs on Qt's offscreen platform.
#include "tests/support/TestSupport.h"
#include "toolkit/BitmapFile.h"

#include <QFile>
#include <QPainter>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

namespace {

struct Bench {
    RecordingUI ui;
    FakeClock clock;
    std::unique_ptr<GameFolder> folder;
    std::unique_ptr<TForm1> form;
    QString small, large; // 512 x 512 and 4096 x 4096 pictures
    QString current;
    int timestamp = 1000;
};
Bench* B = nullptr;

QRgb Gradient(int x, int y)
{
    return qRgb(x * 7 % 256, y * 5 % 256, (x ^ y) % 256);
}

int ItemOfCuts(int n)
{
    return n == 3 ? 0 : n == 4 ? 1 : n == 5 ? 2 : 3;
}

// What the event loop would draw next (the pending update), then one forced
// full repaint: the same for figure and floor. Forcing first would merge the
// two, and Qt then redraws every opaque tile, which no player ever waits for.
void Repaint()
{
    QCoreApplication::sendPostedEvents();
    B->form->Widget()->repaint();
}

void NewGame(int n)
{
    ChooseWithKeyboard(B->form->ComboBox1, ItemOfCuts(n));
}

// The board as the case wants it: its picture, scaling and size.
void Prepare(const QString& picture, bool autoScale, int n)
{
    if (!QFile::exists(picture)) // made when first wanted: the large one takes a while
        WriteFile(picture, picture == B->large ? MakeBmp24(4096, 4096, Gradient)
                                               : MakeBmp24(512, 512, Gradient));
    B->form->CheckBox4->SetChecked(autoScale);
    if (B->current != picture) {
        B->ui.fileAnswers.push_back(picture);
        ChooseWithKeyboard(B->form->ComboBox2, 3);
        B->current = picture;
    }
    NewGame(n);
    Repaint();
}

// The pixels of a new game with no control in sight: decode, fit into the
// square, the preview, and one framed copy per tile.
void PixelWork(const QString& file, int n, bool autoScale)
{
    const QImage picture = LoadBitmapFile(file);
    QImage square(512, 512, QImage::Format_RGB32);
    square.fill(Qt::white);
    {
        QPainter p(&square);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        if (autoScale)
            p.drawImage(QPoint(0, 0), picture.size() == square.size()
                                          ? picture
                                          : picture.scaled(512, 512, Qt::IgnoreAspectRatio,
                                                           Qt::SmoothTransformation));
        else
            p.drawImage(QPoint(0, 0), picture, QRect(0, 0, 512, 512));
    }
    QImage preview = square.scaled(200, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    benchmark::DoNotOptimize(preview.constBits());
    const int side = 512 / n;
    for (int row = 0; row < n; ++row)
        for (int column = 0; column < n; ++column) {
            QImage tile = square.copy(column * side, row * side, side, side);
            QPainter p(&tile);
            p.setPen(QColor(0xC0, 0xC0, 0xC0));
            p.drawRect(0, 0, side - 1, side - 1);
            p.end();
            benchmark::DoNotOptimize(tile.constBits());
        }
}

struct NewGameCase {
    int n;
    bool large;
    bool autoScale;
    std::string Name() const
    {
        std::string name = "N";
        name += std::to_string(n);
        name += large ? "/4096" : "/512";
        name += autoScale ? "/scaled" : "/copied";
        return name;
    }
};

void NewGameFigure(benchmark::State& state, NewGameCase c)
{
    Prepare(c.large ? B->large : B->small, c.autoScale, c.n);
    for (auto _ : state) {
        NewGame(c.n);
        Repaint();
    }
}

void NewGameFloor(benchmark::State& state, NewGameCase c)
{
    const QString& file = c.large ? B->large : B->small;
    Prepare(file, c.autoScale, c.n); // the repaint draws a board of the same size
    for (auto _ : state) {
        PixelWork(file, c.n, c.autoScale);
        Repaint();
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
    const int side = 512 / n;
    const QPoint at(side / 2, 50 + side / 2);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    Repaint();
    return at;
}

void EndDrag(const QPoint& at)
{
    QTest::mouseRelease(B->form->Widget()->windowHandle(), Qt::LeftButton, {}, at);
    Repaint();
}

void DragFigure(benchmark::State& state, int n)
{
    const QPoint at = StartDrag(n);
    QWindow* window = B->form->Widget()->windowHandle();
    int step = 0;
    for (auto _ : state) {
        // Back and forth a few pixels, as a hand does; delivered at once.
        const QPoint to = at + ((step++ & 1) ? QPoint(9, 6) : QPoint(-9, -6));
        qt_handleMouseEvent(window, to, window->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            QEvent::MouseMove, Qt::NoModifier, ++B->timestamp);
        Repaint();
    }
    EndDrag(at);
}

void DragFloor(benchmark::State& state, int n)
{
    const QPoint at = StartDrag(n);
    for (auto _ : state)
        Repaint();
    EndDrag(at);
}

// "kind/case"; built by appending, which keeps GCC 12's -Wrestrict quiet.
std::string Named(const char* kind, const std::string& what)
{
    std::string name(kind);
    name += '/';
    name += what;
    return name;
}

long ResidentKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Medians of the repetitions, in milliseconds, by benchmark name.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ms;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                ms[r.run_name.function_name] =
                    r.GetAdjustedRealTime() * 1000.0 / benchmark::GetTimeUnitMultiplier(r.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qt(argc, argv);
    TApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    // For profiling one timing alone: --no-memory skips the thousand games.
    bool memory = true;
    for (int i = 1; i < argc; ++i)
        memory = memory && std::strcmp(argv[i], "--no-memory") != 0;

    Bench bench;
    B = &bench;
    bench.folder = std::make_unique<GameFolder>();
    bench.small = bench.folder->path(QStringLiteral("small.bmp"));
    bench.large = bench.folder->path(QStringLiteral("large.bmp"));

    bench.form = std::make_unique<TForm1>(Application);
    bench.form->Show();
    if (!QTest::qWaitForWindowExposed(bench.form->Widget())) {
        std::fprintf(stderr, "the window never showed\n");
        return 1;
    }

    // Memory first, before the timings below have played their own games.
    static const int cycle[] = {3, 4, 5, 9};
    long afterFirst = 0, afterThousand = 0;
    if (memory) {
        NewGame(3);
        Repaint();
        afterFirst = ResidentKb("VmRSS");
        for (int game = 1; game < 1000; ++game) {
            NewGame(cycle[game % 4]);
            Repaint();
        }
        afterThousand = ResidentKb("VmRSS");
    }

    std::vector<NewGameCase> cases;
    for (const bool large : {false, true})
        for (const bool autoScale : {true, false})
            for (const int n : {3, 4, 5, 9})
                cases.push_back({n, large, autoScale});
    // Figure and floor side by side, each the median of seven runs.
    auto settle = [](benchmark::internal::Benchmark* b, benchmark::TimeUnit unit) {
        b->Repetitions(7)->ReportAggregatesOnly(true)->UseRealTime()->MinTime(0.2)->Unit(unit);
    };
    for (const NewGameCase& c : cases) {
        settle(benchmark::RegisterBenchmark(Named("NewGame", c.Name()).c_str(), NewGameFigure, c),
               benchmark::kMillisecond);
        settle(benchmark::RegisterBenchmark(Named("NewGameFloor", c.Name()).c_str(), NewGameFloor, c),
               benchmark::kMillisecond);
    }
    for (const int n : {3, 9}) {
        const std::string name = std::string(1, 'N') + std::to_string(n);
        settle(benchmark::RegisterBenchmark(Named("Drag", name).c_str(), DragFigure, n),
               benchmark::kMicrosecond);
        settle(benchmark::RegisterBenchmark(Named("DragFloor", name).c_str(), DragFloor, n),
               benchmark::kMicrosecond);
    }

    MedianCollector reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-28s %12s %12s %8s %8s\n", "case", "figure (ms)", "floor (ms)", "ratio", "target");
    auto row = [&](const std::string& name, const std::string& floorName, double target) {
        const auto f = reporter.ms.find(name), g = reporter.ms.find(floorName);
        if (f == reporter.ms.end() || g == reporter.ms.end())
            return;
        const double ratio = f->second / g->second;
        std::printf("%-28s %12.3f %12.3f %7.2fx %6.2fx%s\n", name.c_str(), f->second, g->second,
                    ratio, target, ratio <= target ? "" : "  MISSED");
    };
    for (const NewGameCase& c : cases)
        row(Named("NewGame", c.Name()), Named("NewGameFloor", c.Name()), 3.0);
    for (const int n : {3, 9})
        row(Named("Drag", std::string(1, 'N') + std::to_string(n)),
            Named("DragFloor", std::string(1, 'N') + std::to_string(n)), 1.5);

    const double grownMb = (afterThousand - afterFirst) / 1024.0;
    if (memory)
        std::printf("\nresident memory after the first new game: %.1f MB; after 1000: %.1f MB; "
                    "growth %+.2f MB (target within 1 MB)%s\n",
                    afterFirst / 1024.0, afterThousand / 1024.0, grownMb,
                    grownMb <= 1.0 ? "" : "  MISSED");

    bench.form.reset();
    return 0;
}
