#include "toolkit/FileDrop.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QSysInfo>
#include <QUrl>
#include <QWidget>

namespace {

// A file URI names a file of this machine only with no host, "localhost" or
// the machine's own name; any other host is some other machine's, however
// its path reads here.
bool IsThisMachine(const QString& host)
{
    return host.isEmpty() || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || host.compare(QSysInfo::machineHostName(), Qt::CaseInsensitive) == 0;
}

// The one local regular file the drag carries; empty for anything else.
String OnlyLocalFile(const QMimeData* data)
{
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1)
        return String();
    const QUrl& url = urls.front();
    // Nor does a file URI have a user or a port.
    if (url.scheme() != QLatin1String("file") || !IsThisMachine(url.host())
        || !url.userInfo().isEmpty() || url.port() != -1)
        return String();
    const QFileInfo file(url.path(QUrl::FullyDecoded));
    return file.isAbsolute() && file.isFile() ? file.filePath() : String();
}

// Mid-press the board is half way through a move, and under a modal
// window the game waits for its answer: neither is the time for a new game.
bool Busy() { return TControl::MouseHeld() || QApplication::activeModalWidget(); }

class FileDropFilter final : public QObject {
public:
    explicit FileDropFilter(TForm* form) : QObject(form->Widget()), form_(form) {}

    bool eventFilter(QObject*, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        // Until the drop, a drag is judged by the kinds of data it offers:
        // asking for the data itself waits for the source, and one that
        // never answers would hold the window at every move. At the drop
        // it is read once.
        const QMimeData* data = drop->mimeData();
        // Only ever as a copy: told of a move, a file manager takes the file away.
        bool taken = data && data->hasUrls() && !Busy() && form_->OnDropFile
            && (drop->possibleActions() & Qt::CopyAction);
        String file;
        if (taken && type == QEvent::Drop) {
            file = OnlyLocalFile(data);
            taken = !file.isEmpty();
        }
        if (!taken) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        // After the drop has been answered: a box the game shows must not
        // keep the source waiting for the end of its drag.
        const auto deliver = [this, file] { Deliver(file); };
        if (type == QEvent::Drop)
            QMetaObject::invokeMethod(this, deliver, Qt::QueuedConnection);
        return true;
    }

private:
    void Deliver(const String& file)
    {
        if (Busy() || !form_->OnDropFile)
            return; // became busy since the drop
        Dispatch([&] { form_->OnDropFile(form_, file); });
    }

    TForm* form_; // lives as long as the widget we belong to
};

} // namespace

void AcceptFileDrops(TForm* form)
{
    QWidget* w = form->Widget();
    w->setAcceptDrops(true);
    w->installEventFilter(new FileDropFilter(form));
}
