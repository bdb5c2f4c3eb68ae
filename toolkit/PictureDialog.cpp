#include "toolkit/PictureDialog.h"

#include "toolkit/BitmapFile.h"
#include "toolkit/Exceptions.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>

namespace {

constexpr int PreviewSide = 180;

class PreviewPane final : public QLabel {
public:
    PreviewPane()
    {
        setObjectName(QStringLiteral("picturePreview"));
        setFixedSize(PreviewSide, PreviewSide);
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
    }

    void ShowFile(const QString& path)
    {
        QImage image;
        if (QFileInfo(path).isFile()) {
            try {
                // The same strict reader as the game: what shows here will load.
                image = LoadBitmapFile(path);
            } catch (const Exception&) {
            }
        }
        if (image.isNull()) {
            clear();
            return;
        }
        setPixmap(QPixmap::fromImage(image.scaled(PreviewSide - 4, PreviewSide - 4, Qt::KeepAspectRatio,
                                                  Qt::SmoothTransformation)));
    }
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
    QObject::connect(box.get(), &QFileDialog::currentChanged, preview, &PreviewPane::ShowFile);

    if (!dialog.FileName.isEmpty()) {
        box->selectFile(dialog.FileName);
        preview->ShowFile(dialog.FileName);
    }
    return box;
}
