#pragma once
// The mouse, notification, screen and drop events the toolkit raises, and the state
// of the buttons and modifier keys they carry.
#include "toolkit/String.h"

#include <functional>

class TObject;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

// Modifier keys and buttons held, plus the double-click mark.
using TShiftState = unsigned;
constexpr TShiftState ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32,
                      ssDouble = 64;

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
// A form moved to a screen of another resolution, in dots per inch (96 at a
// scale of 1).
using TMonitorDpiChangedEvent = std::function<void(TObject* Sender, int OldDPI, int NewDPI)>;
// A file dropped on a form: its full path.
using TDropFileEvent = std::function<void(TObject* Sender, const String& FileName)>;
