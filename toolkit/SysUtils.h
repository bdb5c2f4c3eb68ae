#pragma once
#include "toolkit/String.h"

#include <cstdint>

class QLocale;

// Days since 1899-12-30; the fraction is the time of day.
using TDateTime = double;

// Where the time comes from. Tests install their own so that nothing waits
// on a real clock.
class TSystemClock {
public:
    virtual ~TSystemClock();
    virtual TDateTime Now() = 0;            // local wall-clock date and time
    virtual std::uint32_t TickCount() = 0;  // milliseconds, wraps like the OS counter
    virtual std::int64_t MonotonicMs() = 0; // never jumps with clock changes
};

// Installs a clock (nullptr restores the system's). The caller keeps ownership.
void SetSystemClock(TSystemClock* clock);

TDateTime Now();
std::uint32_t GetTickCount();
std::int64_t MonotonicMs();

// "hh:nn:ss" of a span of days: rounded to the millisecond, sign and whole
// days dropped, joined by the regional time separator.
String FormatElapsed(TDateTime span);
// The one character between hours and minutes in the locale's short time
// format, ':' where there is no such single character. Without a locale,
// the default one (the user's, unless the program set another).
String TimeSeparator();
String TimeSeparator(const QLocale& locale);

// The directory part of a path, its trailing separator kept.
String ExtractFilePath(const String& path);

// The runtime's seedable generator, reseeded for every shuffle.
void RandSeed(std::uint32_t seed);
// Uniform in [0, range); range must be positive.
int Random(int range);
