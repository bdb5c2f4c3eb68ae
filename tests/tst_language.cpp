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
#include <QTranslator>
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

// What the child printed, and what it wrote to its error output, with the
// offscreen platform's own remark left out.
struct ChildRun {
    QStringList texts;
    QStringList errors;
};

ChildRun RunChild(const QString& lang, const QString& language)
{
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
    ChildRun run;
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        run.errors << QStringLiteral("the child did not end well (%1)").arg(child.exitCode());
        return run;
    }
    run.texts = String::fromUtf8(child.readAllStandardOutput()).split('\n');
    run.errors = String::fromUtf8(child.readAllStandardError()).split('\n');
    run.errors.removeAll(QStringLiteral("This plugin does not support propagateSizeHints()"));
    run.errors.removeAll(QString());
    return run;
}

// The child's texts as catalogue `translation` of the installed Qt has them:
// Qt's English texts change between versions, and a catalogue may lack a new
// one, which the player then sees in English.
QStringList CatalogueTexts(const QStringList& english, const QString& translation)
{
    // Where Qt looks each text up: look in, file name, open, cancel, OK.
    static const char* const contexts[] = {"QFileDialog", "QFileDialog", "QFileDialog",
                                           "QPlatformTheme", "QPlatformTheme"};
    QTranslator catalogue;
    if (english.size() != int(std::size(contexts))
        || !catalogue.load(translation, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return {};
    QStringList texts;
    for (int i = 0; i < english.size(); ++i) {
        const QString text = catalogue.translate(contexts[i], english[i].toUtf8().constData());
        texts << (text.isEmpty() ? english[i] : text);
    }
    return texts;
}

} // namespace

class tst_language : public QObject {
    Q_OBJECT

    QStringList english_; // this Qt's own texts, untranslated

private slots:
    void initTestCase()
    {
        const ChildRun run = RunChild(QStringLiteral("C.UTF-8"), QString());
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join('\n')));
        english_ = run.texts;
        QCOMPARE(english_.size(), 5);
        // Qt 6.11 gave the first a mnemonic ("&Look in:").
        QVERIFY(QStringList({"Look in:", "&Look in:"}).contains(english_[0]));
        QCOMPARE(english_.mid(1), QStringList({"File &name:", "&Open", "Cancel", "OK"}));
    }

    void qtTextsFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("language");    // LANGUAGE, the list of languages, if any
        QTest::addColumn<QString>("translation"); // the catalogue the texts come from, or none
        QTest::newRow("zh_TW") << "zh_TW.UTF-8"
                               << ""
                               << "qtbase_zh_TW";
        QTest::newRow("de_DE") << "de_DE.UTF-8"
                               << ""
                               << "qtbase_de";
        QTest::newRow("en_US") << "en_US.UTF-8"
                               << ""
                               << "";
        QTest::newRow("C") << "C"
                           << ""
                           << "";
        // Welsh: Qt has no translation for it.
        QTest::newRow("no translation") << "cy_GB.UTF-8"
                                        << ""
                                        << "";
        // The whole list counts, in its order: the first language Qt has
        // texts in, or English where it comes before any such.
        QTest::newRow("an unknown language, then German") << "en_US.UTF-8"
                                                          << "xx:de"
                                                          << "qtbase_de";
        QTest::newRow("Welsh, then Chinese") << "en_US.UTF-8"
                                             << "cy:zh_TW"
                                             << "qtbase_zh_TW";
        QTest::newRow("German, then Chinese") << "zh_TW.UTF-8"
                                              << "de:zh_TW"
                                              << "qtbase_de";
        QTest::newRow("English, then German") << "de_DE.UTF-8"
                                              << "en:de"
                                              << "";
        QTest::newRow("an unknown language, English, then German") << "de_DE.UTF-8"
                                                                   << "xx:en_GB:de"
                                                                   << "";
        QTest::newRow("only languages without texts") << "de_DE.UTF-8"
                                                      << "xx:cy"
                                                      << "";
    }

    void qtTextsFollowTheLanguage()
    {
        QFETCH(QString, lang);
        QFETCH(QString, language);
        QFETCH(QString, translation);
        const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
        if (!translation.isEmpty() && !QFile::exists(folder + '/' + translation + ".qm"))
            QSKIP(qPrintable(QStringLiteral("%1.qm is not in %2 (qt6-translations-l10n)")
                                 .arg(translation, folder)));
        QStringList texts = english_;
        if (!translation.isEmpty()) {
            texts = CatalogueTexts(english_, translation);
            // A catalogue that gave nothing would make this row English.
            QVERIFY2(!texts.isEmpty() && texts != english_, qPrintable(translation));
        }

        const ChildRun run = RunChild(lang, language);
        QCOMPARE(run.texts, texts);
        // A language without a translation, or a locale the system has not
        // generated, says nothing about it either.
        QVERIFY2(run.errors.isEmpty(), qPrintable(run.errors.join('\n')));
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
