#include "toolkit/FileDrop.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Forms.h"

#include <QApplication>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {

// The one local regular file the drag carries; empty for anything else.
String OnlyLocalFile(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return String();
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile())
        return String();
    const QFileInfo file(urls.front().toLocalFile());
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
        const String file = OnlyLocalFile(drop->mimeData());
        // Only ever as a copy: told of a move, a file manager takes the file away.
        if (file.isEmpty() || Busy() || !form_->OnDropFile
            || !(drop->possibleActions() & Qt::CopyAction)) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (type == QEvent::Drop)
            // After the drop has been answered: a box the game shows must not
            // keep the source waiting for the end of its drag.
            QMetaObject::invokeMethod(
                this, [this, file] { Deliver(file); }, Qt::QueuedConnection);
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
