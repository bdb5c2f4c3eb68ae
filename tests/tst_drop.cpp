// A picture file dragged from elsewhere and dropped on the window, through
// the drag events the window system delivers.
#include "tests/support/GameFixture.h"

#include "toolkit/PictureDialog.h"

#include <QDialog>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <sys/stat.h>

using I = TForm1Inspector;

namespace {

// A source's data, counted each time the window asks for it; one that never
// answers gives nothing.
class CountingData final : public QMimeData {
public:
    explicit CountingData(bool answers = true) : answers_(answers) {}
    mutable int reads = 0;

protected:
    QVariant retrieveData(const QString& format, QMetaType type) const override
    {
        ++reads;
        return answers_ ? QMimeData::retrieveData(format, type) : QVariant();
    }

private:
    bool answers_;
};

// What the window answered to each part of one drag.
struct Answers {
    bool enter = false, move = false, drop = false;
    bool operator==(const Answers&) const = default;
};
constexpr Answers Taken {true, true, true};
constexpr Answers Refused {false, false, false};

char* toString(const Answers& a) // for QCOMPARE's message
{
    return qstrdup(QByteArray("enter ") + (a.enter ? "taken" : "refused") + ", move "
                   + (a.move ? "taken" : "refused") + ", drop " + (a.drop ? "taken" : "refused"));
}

// A drag from another program that enters the window at `at`, moves a
// little and is let go there, as the window system hands it to the window.
// The drop's own work, if any, is left waiting in the event queue.
Answers DragOnto(QWindow* window, const QPoint& at, const QMimeData& data,
                 Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction)
{
    Answers a;
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    a.enter = enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
    QDragMoveEvent move(at + QPoint(1, 1), offered, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &move);
    a.move = move.isAccepted() && move.dropAction() == Qt::CopyAction;
    QDropEvent drop(at + QPoint(1, 1), offered, &data, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    a.drop = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    return a;
}

QPoint CentreOf(const TControl* c)
{
    return QPoint(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
}

// Runs `act` once a modal window is open (within the nested loop that shows
// it), then closes that window.
void WhenModal(const std::function<void(QWidget* modal)>& act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        poll->stop();
        poll->deleteLater();
        act(modal);
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    poll->start();
}

} // namespace

class TestDrop : public GameFixture {
    Q_OBJECT

    // "@name" for a file in the game's folder, else the URL as it stands.
    QMimeData* Carrying(const QStringList& urls, const QString& text)
    {
        auto* data = new QMimeData;
        QList<QUrl> list;
        for (const QString& u : urls)
            list << (u.startsWith('@') ? QUrl::fromLocalFile(folder->path(u.mid(1))) : QUrl(u));
        if (!list.isEmpty())
            data->setUrls(list);
        if (!text.isEmpty())
            data->setText(text);
        return data;
    }
    QString Own() { return folder->path("own.bmp"); }

    QPoint Place(const QString& place)
    {
        TForm1& f = F();
        if (place == "a tile")
            return CellCentre(f, 4);
        if (place == "the blank cell")
            return CellCentre(f, I::BlankIndex(f));
        if (place == "the clock")
            return CentreOf(f.Label2);
        if (place == "the list of pictures")
            return CentreOf(f.ComboBox2);
        if (place == "a check box")
            return CentreOf(f.CheckBox4);
        if (place == "the preview")
            return CentreOf(f.Image2);
        if (place == "the bare window")
            return QPoint(650, 550);
        qFatal("no place %s", qPrintable(place));
    }

    // What choosing the file in the dialog shows, on a game of its own.
    std::vector<RecordingUI::Box> ErrorsOfTheDialogFor(const QString& path)
    {
        ui.errors.clear();
        ui.fileAnswers.push_back(path);
        ChooseWithKeyboard(F().ComboBox2, OwnFileItem);
        return ui.errors;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(ShowGame());
        const auto picture = [](int x, int y) { return qRgb(x % 256, y, 90); };
        WriteFile(Own(), MakeBmp24(300, 200, picture));
        WriteFile(folder->path("own.picture"), MakeBmp24(64, 48, picture));
        WriteFile(folder->path("bad.bmp"), "not a bitmap");
        WriteFile(folder->path("empty.bmp"), QByteArray());
        QVERIFY(QDir(folder->path(QString())).mkpath("pictures.bmp"));
        QVERIFY(MakeSpecialFile(folder->path("pipe.bmp"), SpecialFile::Fifo));
        QVERIFY(MakeSpecialFile(folder->path("socket.bmp"), SpecialFile::Socket));
        QVERIFY(MakeSpecialFile(folder->path("device.bmp"), SpecialFile::CharDevice));
    }
    void cleanupTestCase() { form.reset(); }
    void init()
    {
        QCoreApplication::processEvents(); // what a failed row left behind
        SetFreeMove(false);
        // Not the first of either list, so that a list left alone is seen.
        ChooseWithKeyboard(F().ComboBox1, CutsItem(4));
        ChooseWithKeyboard(F().ComboBox2, 1);
        QCOMPARE(I::LastLevel(F()), 1);
        F().OpenPictureDialog1->FileName.clear();
        ui.errors.clear();
        ui.fileAnswers.clear();
        clock.now += 0.001;
    }

    void aDrag_data()
    {
        QTest::addColumn<QStringList>("urls"); // "@name": a file in the game's folder
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("place");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("loads");
        const QStringList own {"@own.bmp"};
        for (const char* place : {"a tile", "the blank cell", "the clock", "the list of pictures",
                                  "a check box", "the preview", "the bare window"})
            QTest::addRow("a bitmap, over %s", place) << own << QString() << place << true << true;
        // As a name typed into the dialog: what the file holds decides.
        QTest::newRow("a bitmap of another name")
            << QStringList {"@own.picture"} << QString() << "a tile" << true << true;
        QTest::newRow("not a bitmap")
            << QStringList {"@bad.bmp"} << QString() << "a tile" << true << false;
        QTest::newRow("an empty file")
            << QStringList {"@empty.bmp"} << QString() << "the preview" << true << false;
        QTest::newRow("a bitmap beside the text of its path")
            << own << QStringLiteral("own.bmp") << "a tile" << true << true;

        QTest::newRow("two bitmaps")
            << QStringList {"@own.bmp", "@own.picture"} << QString() << "a tile" << false << false;
        QTest::newRow("the same bitmap twice")
            << QStringList {"@own.bmp", "@own.bmp"} << QString() << "a tile" << false << false;
        QTest::newRow("a folder") << QStringList {"@pictures.bmp"} << QString() << "a tile" << false
                                  << false;
        // Refused before anything opens them: opening a pipe waits for a writer.
        QTest::newRow("a named pipe")
            << QStringList {"@pipe.bmp"} << QString() << "a tile" << false << false;
        QTest::newRow("a socket") << QStringList {"@socket.bmp"} << QString() << "a tile" << false
                                  << false;
        QTest::newRow("a character device")
            << QStringList {"@device.bmp"} << QString() << "a tile" << false << false;
        QTest::newRow("a file that is not there")
            << QStringList {"@gone.bmp"} << QString() << "a tile" << false << false;
        QTest::newRow("a remote picture") << QStringList {"https://example.org/own.bmp"}
                                          << QString() << "a tile" << false << false;
        QTest::newRow("plain text") << QStringList() << QStringLiteral("/tmp/own.bmp")
                                    << "the bare window" << false << false;
    }
    void aDrag()
    {
        QFETCH(QStringList, urls);
        QFETCH(QString, text);
        QFETCH(QString, place);
        QFETCH(bool, taken);
        QFETCH(bool, loads);
        TForm1& f = F();
        if (text == "own.bmp")
            text = Own();
        const QString file = urls.isEmpty() ? QString() : folder->path(urls.front().mid(1));
        const std::unique_ptr<QMimeData> data(Carrying(urls, text));
        const GameSnapshot before = GameSnapshot::Of(f);
        const int dialogs = ui.fileDialogs;

        // Until the drop only the offer of URIs counts; the drop reads them.
        const bool offered = !urls.isEmpty();
        QCOMPARE(DragOnto(window, Place(place), *data), (Answers {offered, offered, taken}));
        QCoreApplication::processEvents();

        QCOMPARE(ui.fileDialogs, dialogs); // the dialog is never asked
        QCOMPARE(I::LastLevel(f), 1);
        if (!taken) {
            QCOMPARE(GameSnapshot::Of(f), before);
            QVERIFY(f.OpenPictureDialog1->FileName.isEmpty());
            QVERIFY(ui.errors.empty());
            return;
        }
        // The dialog offers the file next time, as after choosing it there.
        QCOMPARE(f.OpenPictureDialog1->FileName, file);
        if (loads) {
            QVERIFY(ui.errors.empty());
            const GameSnapshot after = GameSnapshot::Of(f);
            QCOMPARE(after.picture, file);
            QCOMPARE(after.choice2, OwnFileItem);
            QCOMPARE(after.choice1, CutsItem(4));
            QCOMPARE(after.cuts, 4);
            QCOMPARE(after.start, clock.now);
            QVERIFY(after.tiles != before.tiles);
            QVERIFY(after.square != before.square);
            // Cut again with another size: the dropped picture, as the
            // dialog's file would be.
            ChooseWithKeyboard(f.ComboBox1, CutsItem(3));
            QCOMPARE(I::PictureFile(f), file);
            QCOMPARE(I::Cuts(f), 3);
        } else {
            // The game stays exactly as it was, both lists on its choices,
            // and the box is the one the dialog's file shows.
            QCOMPARE(GameSnapshot::Of(f), before);
            QCOMPARE(ui.errors.size(), size_t(1));
            const RecordingUI::Box shown = ui.errors[0];
            QCOMPARE(shown.caption, QStringLiteral("test title"));
            const auto fromDialog = ErrorsOfTheDialogFor(file);
            QCOMPARE(fromDialog.size(), size_t(1));
            QCOMPARE(shown.caption, fromDialog[0].caption);
            QCOMPARE(shown.text, fromDialog[0].text);
        }
    }

    // Let go over the window, the file may already be gone (moved away, on
    // a medium taken out) by the time the game reads it.
    void aFileGoneBeforeItIsRead()
    {
        TForm1& f = F();
        const QString file = folder->path("brief.bmp");
        QVERIFY(QFile::copy(Own(), file));
        const std::unique_ptr<QMimeData> data(Carrying({"@brief.bmp"}, QString()));
        const GameSnapshot before = GameSnapshot::Of(f);
        QCOMPARE(DragOnto(window, CellCentre(f, 0), *data), Taken);
        QVERIFY(QFile::remove(file));
        QCoreApplication::processEvents();
        QCOMPARE(GameSnapshot::Of(f), before);
        QCOMPARE(ui.errors.size(), size_t(1));
        const RecordingUI::Box shown = ui.errors[0];
        const auto fromDialog = ErrorsOfTheDialogFor(file);
        QCOMPARE(fromDialog.size(), size_t(1));
        QCOMPARE(shown.text, fromDialog[0].text);
        QCOMPARE(shown.text, "Cannot open file " + file + ".");
    }

    // Asking a source for its data waits for its answer: the window asks
    // once, at the drop, and a source that never answers is a drop refused.
    void theDataIsReadOnlyAtTheDrop_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a bitmap") << QStringList {"@own.bmp"} << true << true;
        QTest::newRow("two bitmaps") << QStringList {"@own.bmp", "@own.picture"} << true << false;
        QTest::newRow("a folder") << QStringList {"@pictures.bmp"} << true << false;
        QTest::newRow("a remote picture")
            << QStringList {"https://example.org/own.bmp"} << true << false;
        QTest::newRow("a source that never answers") << QStringList {"@own.bmp"} << false << false;
    }
    void theDataIsReadOnlyAtTheDrop()
    {
        QFETCH(QStringList, urls);
        QFETCH(bool, answers);
        QFETCH(bool, taken);
        CountingData data(answers);
        QList<QUrl> list;
        for (const QString& u : urls)
            list << (u.startsWith('@') ? QUrl::fromLocalFile(folder->path(u.mid(1))) : QUrl(u));
        data.setUrls(list);
        data.reads = 0;
        const GameSnapshot before = GameSnapshot::Of(F());
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        const QPoint at = CellCentre(F(), 4);

        QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QVERIFY(enter.isAccepted());
        QCOMPARE(data.reads, 0);
        for (int step = 1; step <= 3; ++step) {
            QDragMoveEvent move(at + QPoint(step, step), offered, &data, Qt::LeftButton,
                                Qt::NoModifier);
            QApplication::sendEvent(window, &move);
            QVERIFY(move.isAccepted());
        }
        QCOMPARE(data.reads, 0);
        QDropEvent drop(at + QPoint(3, 3), offered, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        QCOMPARE(drop.isAccepted(), taken);
        QCOMPARE(data.reads, 1);
        QCoreApplication::processEvents();
        QCOMPARE(data.reads, 1); // the game's own work after the drop reads nothing more
        if (taken) {
            QCOMPARE(I::PictureFile(F()), Own());
        } else {
            QCOMPARE(GameSnapshot::Of(F()), before);
            QVERIFY(F().OpenPictureDialog1->FileName.isEmpty());
        }
        QVERIFY(ui.errors.empty());
    }

    // File URIs name a file of this machine only with no host, "localhost"
    // or the machine's own name; any other host is another machine's, even
    // where its path would read as a file here.
    void fileUris_data()
    {
        QTest::addColumn<QString>("uri"); // "@": the dropped file's path
        QTest::addColumn<bool>("taken");
        const QString host = QSysInfo::machineHostName();
        QTest::newRow("no host") << "file://@" << true;
        QTest::newRow("no authority") << "file:@" << true;
        QTest::newRow("localhost") << "file://localhost@" << true;
        QTest::newRow("localhost in capitals") << "FILE://LOCALHOST@" << true;
        if (!host.isEmpty()) {
            QTest::newRow("this machine") << "file://" + host + "@" << true;
            QTest::newRow("this machine in capitals") << "file://" + host.toUpper() + "@" << true;
        }
        QTest::newRow("another machine") << "file://elsewhere.example.org@" << false;
        // file://tmp/x is the file /x on the machine "tmp", not /tmp/x.
        QTest::newRow("a host that reads as the first folder") << "file:/@" << false;
        QTest::newRow("a host and a port") << "file://localhost:8080@" << false;
        QTest::newRow("a remote picture") << "sftp://localhost@" << false;
    }
    void fileUris()
    {
        QFETCH(QString, uri);
        QFETCH(bool, taken);
        const QString file = folder->path("with space%.bmp");
        if (!QFile::exists(file))
            QVERIFY(QFile::copy(Own(), file));
        const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(file, "/"));
        uri.replace('@', encoded);
        const QUrl url(uri, QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(uri + ": " + url.errorString()));
        QMimeData data;
        data.setUrls({url});
        const GameSnapshot before = GameSnapshot::Of(F());
        QCOMPARE(DragOnto(window, CellCentre(F(), 4), data), (Answers {true, true, taken}));
        QCoreApplication::processEvents();
        if (taken) {
            QCOMPARE(I::PictureFile(F()), file);
        } else {
            QCOMPARE(GameSnapshot::Of(F()), before);
            QVERIFY(F().OpenPictureDialog1->FileName.isEmpty());
        }
        QVERIFY(ui.errors.empty());
    }

    void theDialogOpensWhereTheDroppedFileIs()
    {
        const QString sub = folder->path("elsewhere");
        QVERIFY(QDir().mkpath(sub));
        const QString file = sub + "/far.bmp";
        QVERIFY(QFile::copy(Own(), file));
        const std::unique_ptr<QMimeData> data(new QMimeData);
        data->setUrls({QUrl::fromLocalFile(file)});
        QCOMPARE(DragOnto(window, CellCentre(F(), 2), *data), Taken);
        QCoreApplication::processEvents();
        QCOMPARE(I::PictureFile(F()), file);
        const auto box = CreatePictureDialog(*F().OpenPictureDialog1, nullptr);
        QCOMPARE(box->directory().absolutePath(), sub);
        QCOMPARE(box->selectedFiles(), QStringList({file}));
    }

    void nothingIsTakenWhileTheGameIsBusy_data()
    {
        QTest::addColumn<QString>("busy");
        QTest::newRow("a tile pressed") << "press";
        QTest::newRow("a tile dragged in free-move mode") << "drag";
        QTest::newRow("an error box open") << "box";
        QTest::newRow("the picture dialog open") << "dialog";
        QTest::newRow("the picture dialog opened before the drop's turn") << "late";
    }
    void nothingIsTakenWhileTheGameIsBusy()
    {
        QFETCH(QString, busy);
        TForm1& f = F();
        const std::unique_ptr<QMimeData> data(Carrying({"@own.bmp"}, QString()));
        Answers answers = Taken;
        bool unchanged = false;
        String pictureMeanwhile;
        const auto dragInNow = [&] {
            const GameSnapshot before = GameSnapshot::Of(f);
            answers = DragOnto(window, CellCentre(f, 1), *data);
            QCoreApplication::processEvents();
            unchanged = GameSnapshot::Of(f) == before;
            pictureMeanwhile = I::PictureFile(f);
        };
        const QPoint tile = CellCentre(f, 4);
        if (busy == "press" || busy == "drag") {
            SetFreeMove(busy == "drag");
            QTest::mousePress(window, Qt::LeftButton, {}, tile);
            if (busy == "drag") {
                QTest::mouseMove(window, tile + QPoint(20, 30));
                QVERIFY(I::Dragging(f));
            }
            dragInNow();
            QTest::mouseRelease(window, Qt::LeftButton, {}, tile + QPoint(20, 30));
        } else {
            // The real boxes, each in its own modal loop.
            SetModalUI(nullptr);
            WhenModal([&](QWidget*) { dragInNow(); });
            if (busy == "box") {
                const std::unique_ptr<QMimeData> bad(Carrying({"@bad.bmp"}, QString()));
                QCOMPARE(DragOnto(window, tile, *bad), Taken);
                QCoreApplication::processEvents(); // the box opens and closes
            } else {
                if (busy == "late")
                    QCOMPARE(DragOnto(window, tile, *data), Taken);
                ChooseWithKeyboard(f.ComboBox2, OwnFileItem); // the dialog opens and is cancelled
            }
            SetModalUI(&ui);
        }
        QCOMPARE(answers, Refused);
        QVERIFY(unchanged);
        QVERIFY(pictureMeanwhile != Own());
        QVERIFY(I::PictureFile(f) != Own());
        QVERIFY(f.OpenPictureDialog1->FileName != Own());
        // Once free, the same drag is taken.
        QCOMPARE(DragOnto(window, tile, *data), Taken);
        QCoreApplication::processEvents();
        QCOMPARE(I::PictureFile(f), Own());
        QVERIFY(ui.errors.empty());
    }

    // The form itself: the handler runs once the drop is answered, and what
    // it raises comes up as the standard error box.
    void theHandlerRunsAfterTheDropThroughTheDispatchPoint()
    {
        auto bare = std::make_unique<TForm>(nullptr);
        bare->SetWidth(200);
        bare->SetHeight(100);
        bare->Show();
        QVERIFY(QTest::qWaitForWindowExposed(bare->Widget()));
        QWindow* w = bare->Widget()->windowHandle();
        const std::unique_ptr<QMimeData> data(Carrying({"@own.bmp"}, QString()));
        QCOMPARE(DragOnto(w, QPoint(50, 50), *data), Refused); // no handler, no drop

        QStringList dropped;
        bare->OnDropFile = [&](TObject* sender, const String& name) {
            QVERIFY(sender == bare.get());
            dropped << name;
            throw Exception(QStringLiteral("The handler failed"));
        };
        QCOMPARE(DragOnto(w, QPoint(50, 50), *data, Qt::MoveAction), Refused); // only a copy
        QCOMPARE(DragOnto(w, QPoint(50, 50), *data), Taken);
        QVERIFY(dropped.isEmpty()); // not while the source waits for the answer
        QCoreApplication::processEvents();
        QCOMPARE(dropped, QStringList({Own()}));
        QCOMPARE(ui.errors.size(), size_t(1));
        QCOMPARE(ui.errors[0].caption, QStringLiteral("test title"));
        QCOMPARE(ui.errors[0].text, QStringLiteral("The handler failed."));

        // A form gone before its drop's turn hears nothing of it.
        QCOMPARE(DragOnto(w, QPoint(50, 50), *data), Taken);
        bare.reset();
        QCoreApplication::processEvents();
        QCOMPARE(dropped.size(), 1);
    }
};

PUZZLE_TEST_MAIN(TestDrop)
#include "tst_drop.moc"
