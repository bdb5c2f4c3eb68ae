/*
 * Routes the game's time and randomness through process-wide state. Each time query goes to the
 * clock passed to SetSystemClock while one is set, otherwise to a real clock made on first use.
 * The random functions share one Mersenne Twister that RandSeed reseeds. Elapsed-time text is
 * built from whole milliseconds, joined by a separator read out of the locale's short time format,
 * with a colon as the fallback.
 */
#include "toolkit/SysUtils.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimeZone>

#include <cmath>
#include <random>

TSystemClock::~TSystemClock() = default;

namespace {

class RealClock final : public TSystemClock {
public:
    RealClock() { monotonic_.start(); }

    TDateTime Now() override
    {
        // Local time as its own calendar reading, so days line up with the
        // class library's date-time values.
        const QDateTime local = QDateTime::currentDateTime();
        const QTimeZone utc = QTimeZone::utc();
        // Both readings are taken as UTC so that no offset or daylight shift enters. For example,
        // noon on 1899-12-31 gives 1.5 days.
        const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), utc);
        const QDateTime asUtc(local.date(), local.time(), utc);
        return static_cast<double>(epoch.msecsTo(asUtc)) / 86'400'000.0;
    }

    std::uint32_t TickCount() override
    {
        // The cast keeps the low 32 bits of the epoch milliseconds, so the count wraps about every
        // 49.7 days.
        return static_cast<std::uint32_t>(QDateTime::currentMSecsSinceEpoch());
    }

    std::int64_t MonotonicMs() override { return monotonic_.elapsed(); }

private:
    QElapsedTimer monotonic_;
};

// Returns a reference to the pointer, so that SetSystemClock can assign it and Clock can read it.
TSystemClock*& InstalledClock()
{
    static TSystemClock* clock = nullptr;
    return clock;
}

TSystemClock& Clock()
{
    static RealClock real;
    TSystemClock* installed = InstalledClock();
    return installed ? *installed : real;
}

std::mt19937& Generator()
{
    // Default-seeded, so draws made before the first RandSeed are the same on every run.
    static std::mt19937 generator;
    return generator;
}

String TwoDigits(std::int64_t value)
{
    // Pads to at least two digits: 7 gives "07", while 123 stays "123".
    return String::number(value).rightJustified(2, QLatin1Char('0'));
}

} // namespace

void SetSystemClock(TSystemClock* clock) { InstalledClock() = clock; }

TDateTime Now() { return Clock().Now(); }

std::uint32_t GetTickCount() { return Clock().TickCount(); }

std::int64_t MonotonicMs() { return Clock().MonotonicMs(); }

String TimeSeparator() { return TimeSeparator(QLocale()); }

String TimeSeparator(const QLocale& locale)
{
    // Qt has no separate setting; the short time format carries it. Read it
    // as Qt does: 'quoted' text is literal, and '' is one quote mark.
    const String format = locale.timeFormat(QLocale::ShortFormat);
    const auto size = format.size();
    const QChar quote = QLatin1Char('\'');
    String between;
    bool afterHours = false;
    // Collects the text between the last hour field and the first minute field. Quoted runs add
    // their literal text.
    for (qsizetype i = 0; i < size;) {
        const QChar c = format[i];
        if (c == quote) {
            String text;
            qsizetype j = i + 1;
            // A pair of quote marks standing alone is one literal quote mark.
            if (j < size && format[j] == quote) {
                text = quote;
                ++j;
            } else {
                while (j < size) {
                    if (format[j] != quote) {
                        text += format[j++];
                    } else if (j + 1 < size && format[j + 1] == quote) {
                        text += quote;
                        j += 2;
                    } else {
                        ++j;
                        break;
                    }
                }
            }
            between += text;
            i = j;
            continue;
        }
        if (c == QLatin1Char('h') || c == QLatin1Char('H')) {
            afterHours = true;
            // A new hour run restarts the collection.
            between.clear();
            while (i < size && format[i] == c)
                ++i;
            continue;
        }
        if (c == QLatin1Char('m')) {
            // Only the first 'm' decides. "HH:mm" gives ":", but "HH 'h' mm" collects " h " and
            // falls back to a colon.
            if (afterHours && between.size() == 1 && !between[0].isLetterOrNumber()
                && !between[0].isSpace())
                return between;
            break;
        }
        between += c;
        ++i;
    }
    return QStringLiteral(":");
}

String FormatElapsed(TDateTime span)
{
    constexpr std::int64_t msPerDay = 86'400'000;
    // Rounds to the millisecond first. For example, 1.25 days is 108,000,000 ms, which the modulo
    // below cuts to 21,600,000 ms and formats as "06:00:00".
    std::int64_t ms = std::llround(span * static_cast<double>(msPerDay));
    if (ms < 0)
        ms = -ms;
    ms %= msPerDay;
    const String sep = TimeSeparator();
    return TwoDigits(ms / 3'600'000) + sep + TwoDigits(ms / 60'000 % 60) + sep
        + TwoDigits(ms / 1000 % 60);
}

String ExtractFilePath(const String& path)
{
    // With no slash, lastIndexOf gives -1 and the result is empty; "a/b.bmp" gives "a/".
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void RandSeed(std::uint32_t seed) { Generator().seed(seed); }

int Random(int range)
{
    // A plain modulo of the 31-bit draw, as the shuffle has always done; the
    // bias is below one in ten million for our boards.
    const std::uint32_t draw = Generator()() >> 1;
    return static_cast<int>(draw % static_cast<std::uint32_t>(range));
}
