// The bitmap decoder against the public BMP conformance suite: every good
// file pixel-exact, every questionable one we accept matching one of its
// renderings, every bad one refused or fully defined.
#include "bmp/Decoder.h"
#include "tests/support/TrickleInput.h"

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

// Every suite path is built from this, so the suite is found only through the environment
// variable; main checks for its g folder before any test runs.
QString SuiteDir()
{
    return qEnvironmentVariable("PUZZLE_SHARED_DIR") + QStringLiteral("/bmpsuite");
}

// The whole file is read into memory and decoded in one call. A file that cannot be opened yields
// a default-constructed Result, with no error text.
bmp::Result DecodeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    return bmp::Decode(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       size_t(bytes.size()));
}

// File name -> reference renderings, from the suite's own table.
QMap<QString, QStringList> References()
{
    // Without the page the map comes back empty, which initTestCase then reports as a failed
    // parse.
    QFile f(SuiteDir() + "/html/bmpsuite.html");
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString html = QString::fromUtf8(f.readAll());
    QMap<QString, QStringList> refs;
    // A row's first cell must name a .bmp under g, q, b or x. The second cell is skipped, and the
    // third is captured lazily up to its first closing tag, so only that cell's images are taken.
    // The pattern is compiled once, on the first call.
    static const QRegularExpression row(
        "<tr>\\s*<td[^>]*>([gqbx]/[^<]+\\.bmp)</td>\\s*<td>[^<]*</td>\\s*<td[^>]*>(.*?)</td>",
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression img("src=\"([^\"]+)\"");
    for (auto m = row.globalMatch(html); m.hasNext();) {
        const auto match = m.next();
        QStringList list;
        // Every image source in the third cell is one allowed rendering. A row without any gives
        // an empty list, and a name listed twice keeps its last row.
        for (auto i = img.globalMatch(match.captured(2)); i.hasNext();)
            list << i.next().captured(1);
        refs[match.captured(1)] = list;
    }
    return refs;
}

// Where they differ, or empty when every pixel agrees. Fully transparent
// pixels agree whatever colour they carry.
QString Difference(const bmp::Image& ours, const QImage& reference)
{
    // Converting to ARGB32 lets each scan line be read as QRgb values in the same 0xAARRGGBB
    // layout as the decoder's pixels, whatever format the reference loaded in.
    const QImage ref = reference.convertToFormat(QImage::Format_ARGB32);
    // A size mismatch is reported before any pixel is compared, because the loops below index both
    // images with the decoder's width and height.
    if (ref.width() != ours.width || ref.height() != ours.height)
        return QString("size %1x%2, reference %3x%4")
            .arg(ours.width)
            .arg(ours.height)
            .arg(ref.width())
            .arg(ref.height());
    int wrong = 0;
    QString first;
    for (int y = 0; y < ours.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(ref.constScanLine(y));
        for (int x = 0; x < ours.width; ++x) {
            // Indices are formed in size_t, so a large width times height cannot overflow int.
            const QRgb a = ours.pixels[size_t(y) * size_t(ours.width) + size_t(x)], b = line[x];
            if (a == b || (qAlpha(a) == 0 && qAlpha(b) == 0))
                continue;
            // Only the first mismatch is described, but every differing pixel is counted: two
            // wrong pixels, the first at 3,0, give "2 pixels differ, first at 3,0: ...".
            if (!wrong++)
                first = QString("at %1,%2: %3 vs %4")
                            .arg(x)
                            .arg(y)
                            .arg(a, 8, 16, QChar('0'))
                            .arg(b, 8, 16, QChar('0'));
        }
    }
    return wrong ? QString("%1 pixels differ, first %2").arg(wrong).arg(first) : QString();
}

// Empty when the image matches one of the renderings the suite allows.
QString DifferenceFromAll(const bmp::Image& ours, const QStringList& references)
{
    // Returns at the first reference that matches. Only when all fail are every reference's
    // differences reported, and an empty list also counts as no match.
    QStringList differences;
    for (const QString& ref : references) {
        // A reference that fails to load is a null image of size 0x0, so it shows up as a size
        // mismatch.
        const QString diff = Difference(ours, QImage(SuiteDir() + "/html/" + ref));
        if (diff.isEmpty())
            return {};
        differences << ref + ": " + diff;
    }
    return "matches no reference; " + differences.join("; ");
}

// Rows into a buffer that starts as a pattern: a pixel the decoder leaves
// unwritten keeps it.
class PatternSink final : public bmp::RowSink {
public:
    // The buffer covers only the window, not the whole image, and every pixel starts as the
    // pattern.
    PatternSink(const bmp::Window& window, std::uint32_t pattern)
        : window_(window), pixels_(size_t(window.width) * size_t(window.height), pattern)
    {}
    // y is in image coordinates, so the window's top is subtracted to reach the buffer row.
    // delivered counts each call and is later checked against the window's height.
    std::uint32_t* Begin(int y) override
    {
        ++delivered;
        return pixels_.data() + size_t(y - window_.top) * size_t(window_.width);
    }
    // Where it differs from the whole image's part, or empty.
    QString Against(const bmp::Image& whole) const
    {
        // Maps each window pixel back by the window's left and top to the same place in the whole
        // decode; only the first difference is returned.
        for (int y = 0; y < window_.height; ++y)
            for (int x = 0; x < window_.width; ++x) {
                const std::uint32_t a = pixels_[size_t(y) * size_t(window_.width) + size_t(x)];
                const std::uint32_t b = whole.pixels[size_t(window_.top + y) * size_t(whole.width)
                                                     + size_t(window_.left + x)];
                if (a != b)
                    return QString("at %1,%2: %3, whole %4")
                        .arg(window_.left + x)
                        .arg(window_.top + y)
                        .arg(a, 8, 16)
                        .arg(b, 8, 16);
            }
        return {};
    }
    bool AnyTranslucent() const
    {
        // Any alpha other than 255 counts, including a pattern pixel the decoder left unwritten.
        return std::any_of(pixels_.begin(), pixels_.end(),
                           [](std::uint32_t p) { return p >> 24 != 255; });
    }
    int delivered = 0;

private:
    bmp::Window window_;
    std::vector<std::uint32_t> pixels_;
};

} // namespace

class TestBmpCorpus : public QObject {
    Q_OBJECT
    QMap<QString, QStringList> refs;

private slots:
    void initTestCase()
    {
        refs = References();
        // The table lists many more than eighty files, so a count at or below that is taken as a
        // failed parse rather than a small suite.
        QVERIFY2(refs.size() > 80, "the suite's table did not parse");
    }

    void goodFilesArePixelExact_data() { Files("g"); }
    void goodFilesArePixelExact()
    {
        QFETCH(QString, name);
        const bmp::Result r = DecodeFile(SuiteDir() + "/" + name);
        // A good file must decode, and the decoder's own message is printed when it does not.
        QVERIFY2(r.ok, qPrintable(QString::fromStdString(r.error)));
        // Every good file needs at least one rendering, or DifferenceFromAll could never pass it.
        QVERIFY(!refs.value(name).isEmpty());
        const QString diff = DifferenceFromAll(r.image, refs.value(name));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void questionableFilesWeReadMatchAReference_data() { Files("q"); }
    void questionableFilesWeReadMatchAReference()
    {
        QFETCH(QString, name);
        const bmp::Result r = DecodeFile(SuiteDir() + "/" + name);
        // A refused questionable file is skipped, not failed, because refusing it is allowed.
        if (!r.ok)
            QSKIP(qPrintable("refused: " + QString::fromStdString(r.error)));
        // The expected failures below match data tags, which Files sets to the bare file name
        // while name also holds the folder. Each one covers only the check that follows it, and
        // Continue lets the test run on.
        const QString diff = DifferenceFromAll(r.image, refs.value(name));
        // Known and accepted: each fails if it ever starts to match.
        QEXPECT_FAIL("rgb24prof2.bmp", "embedded colour profiles are not applied", Continue);
        QEXPECT_FAIL("rgb32-111110.bmp",
                     "the rendering cuts the 11-bit red where we round it; "
                     "one level apart in 128 pixels",
                     Continue);
        QEXPECT_FAIL("rgba64.bmp",
                     "one colour of the rendering lies a level off the "
                     "sRGB value of its s2.13 sample; 96 pixels",
                     Continue);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    void badFilesAreRefusedOrDefined_data() { Files("b"); }
    void badFilesAreRefusedOrDefined()
    {
        QFETCH(QString, name);
        const bmp::Result r = DecodeFile(SuiteDir() + "/" + name);
        // An accepted bad file must still hold exactly width times height pixels; its size is
        // logged, so accepted bad files show in the output.
        if (r.ok) {
            QCOMPARE(r.image.pixels.size(), size_t(r.image.width) * size_t(r.image.height));
            qInfo("%s decodes (%dx%d)", qPrintable(name), r.image.width, r.image.height);
        } else {
            // A refusal must carry a reason.
            QVERIFY(!r.error.empty());
        }
    }

    // Every file the whole decode reads, streamed again a piece at a time
    // over two patterns, whole and in parts: the same pixels, all written.
    void streamedOverTwoPatternsIsTheWholeImage_data()
    {
        // Only the first call adds the name column; the later folders add rows to the same table.
        Files("g");
        Files("q", false);
        Files("b", false);
    }
    void streamedOverTwoPatternsIsTheWholeImage()
    {
        QFETCH(QString, name);
        QFile f(SuiteDir() + "/" + name);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const bmp::Result whole = bmp::Decode(
            reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size()));
        // Streaming is checked only where the whole decode succeeds, since the whole image is the
        // reference it is compared with.
        if (!whole.ok)
            QSKIP("refused whole");
        const int w = whole.image.width, h = whole.image.height;
        // The windows are the whole image, the top-left quarter rounded up, an inner region and
        // the last pixel. For 127x64 these are 0,0 127x64; 0,0 64x32; 42,16 63x32; and 126,63 1x1.
        const QList<bmp::Window> windows {{0, 0, w, h},
                                          {0, 0, (w + 1) / 2, (h + 1) / 2},
                                          {w / 3, h / 4, w / 2, h / 2},
                                          {w - 1, h - 1, 1, 1}};
        for (const bmp::Window& window : windows) {
            // A decoded pixel cannot equal all three patterns, so a pixel the decoder leaves
            // unwritten differs from the whole image under at least one of them.
            for (const std::uint32_t pattern : {0x00000000u, 0xFFFFFFFFu, 0x5A17C3E9u}) {
                // Each run gets a fresh input and sink, so nothing left from an earlier window or
                // pattern can hide a missing write.
                TrickleInput input(bytes.constData(), std::size_t(bytes.size()));
                PatternSink sink(window, pattern);
                const bmp::Outcome outcome = bmp::Stream(input, sink, window);
                QVERIFY2(outcome.ok, outcome.error.c_str());
                // The number of Begin calls must equal the window's height.
                QCOMPARE(sink.delivered, window.height);
                // A part may be called transparent for the whole's sake, never opaque wrongly.
                if (window.width == w && window.height == h)
                    QCOMPARE(outcome.transparent, whole.image.hasAlpha);
                else if (sink.AnyTranslucent())
                    QVERIFY(outcome.transparent);
                const QString diff = sink.Against(whole.image);
                QVERIFY2(diff.isEmpty(),
                         qPrintable(QString("window %1,%2 %3x%4, over %5: %6")
                                        .arg(window.left)
                                        .arg(window.top)
                                        .arg(window.width)
                                        .arg(window.height)
                                        .arg(pattern, 8, 16)
                                        .arg(diff)));
            }
        }
    }

private:
    void Files(const QString& folder, bool columns = true)
    {
        // Only one set of columns may be added per data table, so later calls pass false.
        if (columns)
            QTest::addColumn<QString>("name");
        QDir dir(SuiteDir() + "/" + folder);
        // Rows are sorted by name. The bare file name is each row's tag, and folder/name is its
        // value, the path that is appended to SuiteDir.
        for (const QString& f : dir.entryList({"*.bmp"}, QDir::Files, QDir::Name))
            QTest::newRow(qPrintable(f)) << folder + "/" + f;
    }
};

// Without the suite nothing here runs: exit 77, which CTest reports as
// skipped rather than passed.
int main(int argc, char** argv)
{
    // This is checked before QCoreApplication is built, so a missing suite exits without running
    // any test.
    if (!QFileInfo(SuiteDir() + "/g").isDir()) {
        std::printf("skipped: the BMP suite is not at %s\n", qPrintable(SuiteDir()));
        return 77;
    }
    QCoreApplication qt(argc, argv);
    TestBmpCorpus test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_bmpcorpus.moc"
