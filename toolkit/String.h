#pragma once
// The game's text type. Qt's implicitly shared string plays the part of the
// class library's reference-counted string; the game sees nothing else of Qt.
#include <QString>

using String = QString;

// Decimal text of a number, as tile labels and messages need it.
String IntToStr(int value);
