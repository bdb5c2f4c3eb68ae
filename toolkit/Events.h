#pragma once
// The mouse, notification and drop events the toolkit raises, and the state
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
// A file dropped on a form: its full path.
using TDropFileEvent = std::function<void(TObject* Sender, const String& FileName)>;
