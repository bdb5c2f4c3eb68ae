#pragma once
// A control's font as a layout names it, and the installed face that shows it.
#include "toolkit/Graphics.h"
#include "toolkit/String.h"

#include <QFont>

struct TFont {
    String Name = QStringLiteral("MS Sans Serif");
    int Height = -11; // negative: character height in pixels
    TColor Color = clWindowText;
};

// The Qt font for a layout font. Where the named family is not installed,
// an installed family of the same kind (fixed-pitch or not) stands in.
QFont ResolveFont(const TFont& font);
