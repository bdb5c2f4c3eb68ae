#pragma once

// Lets assistive technology see the toolkit's own controls (the window,
// images, buttons drawn by the game) as what they are, with their names and
// presses. Qt asks the factories installed last first, and installs its own
// with the application: this goes after the QApplication exists.
void InstallControlAccessibility();
