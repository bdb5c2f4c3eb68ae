#pragma once
#include <memory>

class QApplication;
class QTranslator;

// What the start-up settings leave for the application to own.
struct TStartup {
    // Null where a QApplication was there already (tests make their own).
    std::unique_ptr<QApplication> application;
    // Qt's own texts in the player's language; null where none is needed.
    std::unique_ptr<QTranslator> qtTranslator;
};

// The process-wide settings the game runs with, made once, by TApplication,
// around the making of Qt's application object (argc must outlive it).
TStartup ApplyStartupSettings(int& argc, char** argv, const char* desktopEntry);
