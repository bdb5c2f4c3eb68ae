#include "toolkit/PictureDialog.h"

#include "toolkit/BitmapFile.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>

namespace {

constexpr int PreviewSide = 180;

// The picture of a file fitted into the pane at the pane's device
// resolution, by the same strict reader as the game: what shows here will
// load. Null where it will not (no memory for it included), or when cancel
// is set while it runs.
QImage PreviewImage(const QString& path, qreal ratio, const std::atomic<bool>* cancel)
{
    try {
        BitmapFile file(path);
        const int side = qRound((PreviewSide - 4) * ratio);
        const QSize size =
            QSize(file.Width(), file.Height()).scaled(side, side, Qt::KeepAspectRatio);
        QImage image = file.Fit(std::max(1, size.width()), std::max(1, size.height()), cancel);
        image.setDevicePixelRatio(ratio);
        return image;
    } catch (...) {
        return QImage();
    }
}

// Decodes off the GUI thread, straight to the pane's size: a large picture
// never holds the dialog up, and a selection that moves on cancels the
// decode it no longer needs. Each decode is a child thread of the pane while
// it runs.
class PreviewPane final : public QLabel {
public:
    PreviewPane()
    {
        setObjectName(QStringLiteral("picturePreview"));
        setAccessibleName(QStringLiteral("圖片預覽"));
        setFixedSize(PreviewSide, PreviewSide);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }

    ~PreviewPane() override
    {
        if (cancel_)
            cancel_->store(true);
        for (QThread* worker : findChildren<QThread*>(Qt::FindDirectChildrenOnly)) {
            worker->wait();
            delete worker;
        }
    }

    void ShowFile(const QString& path)
    {
        if (cancel_)
            cancel_->store(true);
        cancel_.reset();
        clear();
        if (!QFileInfo(path).isFile())
            return;
        auto cancel = std::make_shared<std::atomic<bool>>(false);
        cancel_ = cancel;
        const qreal ratio = devicePixelRatioF();
        QThread* worker = QThread::create([this, path, ratio, cancel] {
            const QImage image = PreviewImage(path, ratio, cancel.get());
            if (image.isNull())
                return;
            QMetaObject::invokeMethod(
                this,
                [this, image, cancel] {
                    if (!cancel->load())
                        setPixmap(QPixmap::fromImage(image));
                },
                Qt::QueuedConnection);
        });
        worker->setParent(this);
        // The decoder needs little, and under an address-space limit the
        // system's 8 MiB are what fails first.
        worker->setStackSize(256 * 1024);
        connect(worker, &QThread::finished, this, [worker] {
            worker->wait();
            delete worker;
        });
        worker->start();
        if (worker->isRunning() || worker->isFinished())
            return;
        // No thread to be had (the address space used up): drawn here, late
        // rather than never.
        delete worker;
        cancel_.reset();
        const QImage image = PreviewImage(path, ratio, nullptr);
        if (!image.isNull())
            setPixmap(QPixmap::fromImage(image));
    }

private:
    std::shared_ptr<std::atomic<bool>> cancel_; // the running decode's
};

} // namespace

QString QtNameFilter(const QString& filter)
{
    const QString description = filter.section(QLatin1Char('|'), 0, 0);
    const QString pattern = filter.section(QLatin1Char('|'), 1, 1);
    if (pattern.isEmpty() || description.contains(QLatin1Char('(') + pattern + QLatin1Char(')')))
        return description;
    return description + QStringLiteral(" (") + pattern + QLatin1Char(')');
}

std::unique_ptr<QFileDialog> CreatePictureDialog(const TOpenPictureDialog& dialog, QWidget* parent)
{
    auto box = std::make_unique<QFileDialog>(parent);
    box->setOption(QFileDialog::DontUseNativeDialog); // the preview pane needs Qt's own dialog
    box->setFileMode(QFileDialog::AnyFile);
    box->setAcceptMode(QFileDialog::AcceptOpen);
    box->setNameFilter(QtNameFilter(dialog.Filter));
    box->setSizeGripEnabled(true);

    auto* preview = new PreviewPane;
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addWidget(preview, 0, grid->columnCount(), grid->rowCount(), 1, Qt::AlignTop);
    // The pane shows what the dialog would open: the file last picked in the
    // list, or the name last typed, relative to the folder shown.
    QObject::connect(box.get(), &QFileDialog::currentChanged, preview, &PreviewPane::ShowFile);
    auto* name = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    const auto follow = [dialog = box.get(), name, preview] {
        QString text = name->text();
        if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
            text.replace(0, 1, QDir::homePath());
        preview->ShowFile(text.isEmpty() ? text : dialog->directory().absoluteFilePath(text));
    };
    if (name) {
        QObject::connect(name, &QLineEdit::textChanged, preview, follow);
        QObject::connect(box.get(), &QFileDialog::directoryEntered, preview, follow);
    }

    if (!dialog.FileName.isEmpty())
        box->selectFile(dialog.FileName);
    return box;
}
