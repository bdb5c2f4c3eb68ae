// Qt's own texts (the picture dialog's, the boxes' buttons) follow the
// player's language. The language is read once, as the application starts,
// so every case starts the program anew with its own LANG.
#include "toolkit/Dialogs.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdio>

namespace {

constexpr const char* ChildVariable = "PUZZLE_LANGUAGE_CHILD";

QString ButtonText(QDialogButtonBox* buttons, QDialogButtonBox::StandardButton which)
{
    QPushButton* b = buttons ? buttons->button(which) : nullptr;
    return b ? b->text() : QStringLiteral("(none)");
}

QString LabelText(QWidget* dialog, const char* name)
{
    auto* label = dialog->findChild<QLabel*>(QLatin1String(name));
    return label ? label->text() : QStringLiteral("(none)");
}

// The child: opens the real picture dialog and the real message box, prints
// their texts one a line, and closes each as a player would.
int ShowTexts(int argc, char** argv)
{
    TApplication application(argc, argv);
    QStringList texts;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog)
            return;
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        texts << LabelText(dialog, "lookInLabel") << LabelText(dialog, "fileNameLabel")
              << ButtonText(buttons, QDialogButtonBox::Open)
              << ButtonText(buttons, QDialogButtonBox::Cancel);
        static_cast<QDialog*>(dialog)->reject();
    });
    TOpenPictureDialog picture(&application);
    picture.Execute();
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        texts << ButtonText(box->findChild<QDialogButtonBox*>(), QDialogButtonBox::Ok);
        box->accept();
    });
    ShowMessage(QStringLiteral("message"));
    std::fputs(qPrintable(texts.join(QLatin1Char('\n'))), stdout);
    return 0;
}

} // namespace

class tst_language : public QObject {
    Q_OBJECT
private slots:
    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");    // LANGUAGE, the list of languages, if any
        QTest::addColumn<QString>("translation"); // the file the row needs, or none
        QTest::addColumn<QStringList>("texts");   // look in, file name, open, cancel, OK
        const QStringList english = {"Look in:", "File &name:", "&Open", "Cancel", "OK"};
        const QStringList chinese = {"尋找於：", "檔名(&N)：", "開啟(&O)", "取消", "確定"};
        const QStringList german = {"Suchen in:", "Datei&name:", "&Öffnen", "Abbrechen", "OK"};
        QTest::newRow("zh_TW") << "zh_TW.UTF-8"
                               << ""
                               << "qtbase_zh_TW" << chinese;
        QTest::newRow("de_DE") << "de_DE.UTF-8"
                               << ""
                               << "qtbase_de" << german;
        QTest::newRow("en_US") << "en_US.UTF-8"
                               << ""
                               << "" << english;
        QTest::newRow("C") << "C"
                           << ""
                           << "" << english;
        // Welsh: Qt has no translation for it.
        QTest::newRow("no translation") << "cy_GB.UTF-8"
                                        << ""
                                        << "" << english;
        // The whole list counts, in its order: the first language Qt has
        // texts in, or English where it comes before any such.
        QTest::newRow("an unknown language, then German") << "en_US.UTF-8"
                                                          << "xx:de"
                                                          << "qtbase_de" << german;
        QTest::newRow("Welsh, then Chinese") << "en_US.UTF-8"
                                             << "cy:zh_TW"
                                             << "qtbase_zh_TW" << chinese;
        QTest::newRow("German, then Chinese") << "zh_TW.UTF-8"
                                              << "de:zh_TW"
                                              << "qtbase_de" << german;
        QTest::newRow("English, then German") << "de_DE.UTF-8"
                                              << "en:de"
                                              << "" << english;
        QTest::newRow("an unknown language, English, then German") << "de_DE.UTF-8"
                                                                   << "xx:en_GB:de"
                                                                   << "" << english;
        QTest::newRow("only languages without texts") << "de_DE.UTF-8"
                                                      << "xx:cy"
                                                      << "" << english;
    }

    void qtTextsFollowTheLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, translation);
        QFETCH(QStringList, texts);
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!translation.isEmpty() && !QFile::exists(folder + '/' + translation + ".qm"))
            QSKIP(qPrintable(QStringLiteral("%1.qm is not in %2 (qt6-translations-l10n)")
                                 .arg(translation, folder)));

        QTemporaryDir runtime; // for Qt, which warns without one
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), lang);
        if (!language.isEmpty())
            env.insert(QStringLiteral("LANGUAGE"), language);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        env.insert(QLatin1String(ChildVariable), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(String::fromUtf8(child.readAllStandardOutput()).split('\n'), texts);
        // A language without a translation says nothing about it either; the
        // offscreen platform's own remark aside.
        QStringList errors = String::fromUtf8(child.readAllStandardError()).split('\n');
        errors.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
        errors.removeAll(QString());
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return ShowTexts(argc, argv);
    QCoreApplication app(argc, argv);
    tst_language test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_language.moc"
