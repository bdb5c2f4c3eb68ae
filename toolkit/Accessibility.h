#pragma once
#include "toolkit/Controls.h"

// Lets assistive technology see the toolkit's own controls (the window,
// images, buttons drawn by the game) as what they are, with their names and
// presses. Qt asks the factories installed last first, and installs its own
// with the application: this goes after the QApplication exists.
void InstallControlAccessibility();

// Whether a screen reader listens to the program now: Qt's accessibility is
// on and the desktop says a screen reader runs.
bool AssistiveTechnologyActive();

// Asks the desktop whether a screen reader runs; a stand-in may answer
// instead (a test has no desktop). Null: the desktop again.
using TScreenReaderQuery = bool (*)();
void SetScreenReaderQuery(TScreenReaderQuery query);

// Tells assistive technology `text` once, politely, from `control`'s window,
// without moving the focus; nothing on the window changes for the eye.
// Nothing while no assistive technology listens or the window is not shown.
void Announce(TControl* control, const String& text);
// The same from a window that is no control (a box of the toolkit's).
void AnnounceFrom(QWidget* window, const String& text);

// A place on a window that only assistive technology perceives: read as its
// accessible name where it stands, never drawn, never taking the mouse or
// the focus, with no action.
class TAccessibleMark : public TControl {
public:
    explicit TAccessibleMark(TComponent* owner);
};

// Whether a modal box (a message, the file dialog) holds the input that
// would reach `widget`: assistive technology is then refused as the mouse is.
bool BlockedByModalBox(const QWidget* widget);
