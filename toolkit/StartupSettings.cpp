#include "toolkit/StartupSettings.h"

#include <QAccessible>
#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QThreadPool>
#include <QTranslator>

#include <clocale>
#include <cstring>
#include <langinfo.h>

#include <malloc.h>

namespace {

std::unique_ptr<QTranslator> QtTranslation()
{
    // English needs no file, and skipping it spares the start-up the look-up.
    const QStringList languages = QLocale().uiLanguages();
    const QLocale::Language first =
        languages.isEmpty() ? QLocale::C : QLocale(languages.front()).language();
    if (first == QLocale::C || first == QLocale::English)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    // No translation for the language: Qt's English, without a word.
    if (!translator->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    QCoreApplication::installTranslator(translator.get());
    return translator;
}

} // namespace

TStartup ApplyStartupSettings(int& argc, char** argv, const char* desktopEntry)
{
    TStartup startup;
    // Each game's few megabytes reused, not mapped afresh (570 page faults a
    // game): bench rows NewGame/N3/4096x4096 8-bit/scaled and RLE8/scaled.
    mallopt(M_MMAP_THRESHOLD, 16 << 20);
    mallopt(M_TRIM_THRESHOLD, 32 << 20);
    // Wayland desktops find a window's launcher and icon by this name.
    if (desktopEntry)
        QGuiApplication::setDesktopFileName(QString::fromUtf8(desktopEntry));
    if (!QApplication::instance())
        startup.application = std::make_unique<QApplication>(argc, argv);
    // Xlib writes the legacy title (WM_NAME) in the C library's character
    // set, where Qt (before 6.5) takes all 8-bit text for UTF-8.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");
    // The file dialog and the boxes' buttons in the player's language.
    startup.qtTranslator = QtTranslation();
    // The accessibility bridge may fork libdbus: cheaper now, while the
    // process is small, than at the first caption (90 page faults).
    QAccessible::isActive();
    // Qt's painting waits for pieces given to the global pool, and a thread
    // that cannot start (address space used up) hangs the window: one small
    // thread, started now and never retired.
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    pool->setStackSize(256 * 1024);
    pool->start([] {});
    return startup;
}
