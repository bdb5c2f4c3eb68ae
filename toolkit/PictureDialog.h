#pragma once
// The file dialog behind TOpenPictureDialog, kept apart so that tests can
// build it without running it modally.
#include "toolkit/Dialogs.h"

#include <QFileDialog>

#include <memory>

// A non-native open dialog with the picture's filter, the last file chosen
// selected, and a pane that previews the selected bitmap scaled to fit.
std::unique_ptr<QFileDialog> CreatePictureDialog(const TOpenPictureDialog& dialog, QWidget* parent);

// The "description|pattern" filter as Qt writes it: "description" when it
// already names the pattern, else "description (pattern)".
QString QtNameFilter(const QString& filter);
