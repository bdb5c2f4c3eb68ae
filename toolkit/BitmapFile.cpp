#include "toolkit/BitmapFile.h"

#include "bmp/Decoder.h"
#include "bmp/Fit.h"
#include "toolkit/Exceptions.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A running sum of the bytes read, 16 at a time as two 64-bit words, and a
// sum of its running totals, which a word moved elsewhere changes too
// (Fletcher's checksum). Tells a file rewritten in place from the one first
// read, not a forgery; at a third of a hash's instructions a byte, in every
// first reading of a picture (startup_harness --exact).
class ReadSum {
public:
    void Add(const std::uint8_t* bytes, std::size_t n)
    {
        std::size_t i = 0;
#ifdef __SSE2__
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums_));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums_ + 2));
        auto block = [&](std::size_t at) {
            a = _mm_add_epi64(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + at)));
            b = _mm_add_epi64(b, a);
        };
        for (; i + 64 <= n; i += 64) {
            block(i);
            block(i + 16);
            block(i + 32);
            block(i + 48);
        }
        for (; i + 16 <= n; i += 16)
            block(i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums_), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums_ + 2), b);
#endif
        for (; i < n; i += 16) {
            std::uint64_t words[2] = {};
            std::memcpy(words, bytes + i, std::min<std::size_t>(16, n - i));
            Block(words);
        }
        // The lengths too: pieces of other sizes are other readings.
        std::uint64_t length[2] = {n, 0};
        Block(length);
    }
    bool operator==(const ReadSum&) const = default;

private:
    void Block(const std::uint64_t* words)
    {
        sums_[0] += words[0];
        sums_[1] += words[1];
        sums_[2] += sums_[0];
        sums_[3] += sums_[1];
    }
    std::uint64_t sums_[4] = {};
};

// Reads the file through one buffer, reused from read to read. A file is not
// mapped: where another program cuts it short while it is read, a mapping's
// reader is killed (SIGBUS), while a read comes back short and the picture is
// refused.
class FileInput final : public bmp::Input {
public:
    explicit FileInput(QFile& file) : file_(file) {}
    // Asked once, when the file is opened: QFile asks the system every time.
    std::uint64_t Size() const override { return size_; }
    void Opened()
    {
        size_ = std::uint64_t(std::max<qint64>(file_.size(), 0));
        // A resource lies in the program itself, where nothing can cut it
        // short, and has no handle to read through.
        if (file_.handle() < 0 && size_ > 0)
            map_ = file_.map(0, qint64(size_));
    }

    // A reading from its start, nothing at hand.
    void Begin()
    {
        have_ = 0;
        digest_ = {};
    }
    // The buffer given back between readings: a game keeps its picture open.
    void End()
    {
        buffer_.reset();
        capacity_ = have_ = 0;
    }
    // Of every byte read from the file since Begin, in order.
    const ReadSum& Digest() const { return digest_; }

    const std::uint8_t* Fetch(std::uint64_t at, std::size_t count, std::size_t ahead,
                              std::size_t* got) override
    {
        const std::uint64_t size = Size();
        if (at > size || count > size - at)
            return nullptr;
        if (map_) {
            *got = std::size_t(size - at);
            return map_ + at;
        }
        if (at >= start_ && at - start_ <= have_ && count <= have_ - (at - start_)) {
            *got = have_ - std::size_t(at - start_);
            return buffer_.get() + (at - start_);
        }
        const std::size_t want =
            std::size_t(std::min<std::uint64_t>(std::max(count, ahead), size - at));
        have_ = 0;
        if (capacity_ < want) {
            // Left unset: the read fills what is used (a zeroed buffer cost
            // 0.5 M instructions to the first frame, startup_harness --exact).
            buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(want);
            capacity_ = want;
        }
        // One call per piece: a cut hops from row to row.
        const ssize_t read = ::pread(file_.handle(), buffer_.get(), want, off_t(at));
        if (read < ssize_t(count))
            return nullptr;
        digest_.Add(buffer_.get(), std::size_t(read));
        start_ = at;
        have_ = std::size_t(read);
        *got = have_;
        return buffer_.get();
    }

private:
    QFile& file_;
    std::uint64_t size_ = 0;
    ReadSum digest_;
    const std::uint8_t* map_ = nullptr;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t capacity_ = 0;
    std::uint64_t start_ = 0;
    std::size_t have_ = 0;
};

// Rows straight into an image's scan lines.
class ImageSink final : public bmp::RowSink {
public:
    ImageSink(QImage& image, int top)
        : bits_(image.bits()), stride_(image.bytesPerLine()), top_(top)
    {}
    std::uint32_t* Begin(int y) override
    {
        return reinterpret_cast<std::uint32_t*>(bits_ + std::ptrdiff_t(y - top_) * stride_);
    }

private:
    uchar* bits_;
    qsizetype stride_;
    int top_;
};

// What a file's status says of its content, compared to tell it was written
// since it was opened.
struct Status {
    off_t size = 0;
    timespec modified {};

    static Status Of(int fd)
    {
        struct stat s {};
        if (::fstat(fd, &s) != 0)
            return Status {-1, {}};
        return Status {s.st_size, s.st_mtim};
    }
    bool operator==(const Status& o) const
    {
        return size == o.size && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

} // namespace

struct BitmapFile::Private {
    QFile file;
    FileInput input {file};
    bmp::Info info;
    Status opened;
    // The bytes each window's first reading took: the same window of the
    // same file takes the same bytes, so a reading that takes others has
    // found the file rewritten in place, in a moment its status may not show.
    struct Taken {
        bmp::Window window;
        ReadSum digest;
    };
    std::vector<Taken> taken;

    explicit Private(const QString& path) : file(path) {}

    // Refuses a file written since it was opened (one replaced by another
    // file leaves ours as it was, open).
    void CheckUnchanged() const
    {
        if (file.handle() >= 0 && !(Status::Of(file.handle()) == opened))
            throw EInvalidGraphic();
    }
    void CheckTaken(const bmp::Window& window)
    {
        const auto same = [&](const Taken& t) {
            return t.window.left == window.left && t.window.top == window.top
                && t.window.width == window.width && t.window.height == window.height;
        };
        const auto it = std::find_if(taken.begin(), taken.end(), same);
        if (it == taken.end())
            taken.push_back({window, input.Digest()});
        else if (it->digest != input.Digest())
            throw EInvalidGraphic();
    }

    // An image the decoder may fill; its format follows what the file can hold.
    QImage Blank(int width, int height, QImage::Format transparent) const
    {
        QImage image(width, height, info.mayBeTransparent ? transparent : QImage::Format_RGB32);
        if (image.isNull())
            throw EInvalidGraphic(); // no memory for it
        return image;
    }

    // False when cancel was set while it ran.
    bool Stream(bmp::RowSink& sink, QImage& image, const bmp::Window& window = {},
                const std::atomic<bool>* cancel = nullptr)
    {
        CheckUnchanged();
        input.Begin();
        const bmp::Outcome outcome = bmp::Stream(input, sink, window, cancel);
        input.End();
        if (outcome.cancelled)
            return false;
        if (!outcome.ok)
            throw EInvalidGraphic();
        CheckTaken(window);
        // Nothing was transparent after all: say so, without touching a pixel.
        if (info.mayBeTransparent && !outcome.transparent)
            image.reinterpretAsFormat(QImage::Format_RGB32);
        return true;
    }
};

namespace {

// Opens so that opening cannot wait: a named pipe would hold the caller
// until some program opened it for writing. Only a regular file goes on; what
// opens as anything else (a pipe, a device) holds no bitmap. What the system
// will not open (a missing or unreadable file, a socket) and a folder cannot
// be opened.
bool OpenRegularFile(QFile& file, const String& fullPath)
{
    const int fd = ::open(QFile::encodeName(fullPath).constData(),
                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat status {};
    if (::fstat(fd, &status) != 0 || S_ISDIR(status.st_mode)) {
        ::close(fd);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(fd);
        throw EInvalidGraphic();
    }
    // Reads of a regular file never wait: the flag may stay.
    return file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle);
}

} // namespace

BitmapFile::BitmapFile(const String& fileName)
{
    const QFileInfo info(fileName);
    const String fullPath = info.absoluteFilePath();
    auto d = std::make_unique<Private>(fullPath);
    // A resource lies in the program itself and has no path of the system's.
    const bool opened = fullPath.startsWith(QLatin1Char(':'))
        ? !info.isDir() && d->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)
        : OpenRegularFile(d->file, fullPath);
    if (!opened)
        throw EFOpenError(fullPath);
    d->input.Opened();
    if (d->file.handle() >= 0)
        d->opened = Status::Of(d->file.handle());
    const bool ok = bmp::Open(d->input, &d->info).ok;
    d->input.End();
    if (!ok)
        throw EInvalidGraphic();
    d_ = std::move(d);
}

BitmapFile::~BitmapFile() = default;

int BitmapFile::Width() const { return d_->info.width; }

int BitmapFile::Height() const { return d_->info.height; }

QImage BitmapFile::Whole()
{
    // The one place that holds every pixel at once.
    if ((long long)Width() * Height() > bmp::MaxPixels)
        throw EInvalidGraphic();
    QImage image = d_->Blank(Width(), Height(), QImage::Format_ARGB32);
    ImageSink sink(image, 0);
    d_->Stream(sink, image);
    return image;
}

QImage BitmapFile::Fit(int width, int height, const std::atomic<bool>* cancel)
{
    QImage image = d_->Blank(width, height, QImage::Format_ARGB32_Premultiplied);
    bmp::FitSink fit(Width(), Height(), d_->info.mayBeTransparent, width, height,
                     reinterpret_cast<std::uint32_t*>(image.bits()), image.bytesPerLine() / 4);
    return d_->Stream(fit, image, {}, cancel) ? image : QImage();
}

QImage BitmapFile::Cut(const QRect& rect)
{
    const QRect part = rect.intersected(QRect(0, 0, Width(), Height()));
    if (part.isEmpty())
        return QImage();
    QImage image = d_->Blank(part.width(), part.height(), QImage::Format_ARGB32);
    ImageSink sink(image, part.top());
    d_->Stream(sink, image, bmp::Window {part.left(), part.top(), part.width(), part.height()});
    return image;
}

QImage LoadBitmapFile(const String& fileName) { return BitmapFile(fileName).Whole(); }
