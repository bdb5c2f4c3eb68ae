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
    // Qt's own texts (the file dialog, the boxes' buttons) in the first of
    // the player's languages that Qt has them in. English needs no file:
    // met first, it ends the search, which spares the start-up the look-up.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto translator = std::make_unique<QTranslator>();
    for (const QString& name : QLocale().uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English)
            return nullptr;
        // A language Qt does not know, or has no texts in: the next one.
        if (language.language() == QLocale::C
            || !translator->load(language, QStringLiteral("qtbase"), QStringLiteral("_"), folder))
            continue;
        QCoreApplication::installTranslator(translator.get());
        return translator;
    }
    return nullptr;
}

// Qt 6.8 and later switch a locale that is not UTF-8 (LANG=C, or a locale
// the system has not generated) to UTF-8 by themselves, and say so in four
// lines on every start; the game is the same either way, and a player can
// do nothing with them.
QtMessageHandler qtHandler = nullptr;
void WithoutLocaleNotice(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith(QLatin1String("Detected locale \"")))
        return;
    qtHandler(type, context, text);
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
    // Qt 6.8 and later paint in pieces on a thread pool of their own, and a
    // thread that cannot start there hangs the window as it would in the
    // global pool below (Qt 6.4's); this window's paints gain nothing from
    // it. A player's own setting stands.
    if (!qEnvironmentVariableIsSet("QT_NO_GUI_THREADPOOL"))
        qputenv("QT_NO_GUI_THREADPOOL", "1");
    if (!QApplication::instance()) {
        qtHandler = qInstallMessageHandler(WithoutLocaleNotice);
        startup.application = std::make_unique<QApplication>(argc, argv);
        qInstallMessageHandler(qtHandler);
    }
    // The same switch on Qt 6.4, which makes none:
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
