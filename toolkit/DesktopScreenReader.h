#pragma once

class QDBusConnection;

// Whether the desktop says a screen reader runs, asked of its accessibility
// bus launcher (org.a11y.Bus) on `bus` and never starting one. No launcher,
// or one that does not answer in half a second: no.
bool DesktopScreenReaderOn(const QDBusConnection& bus);
