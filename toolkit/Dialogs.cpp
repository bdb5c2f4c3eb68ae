#include "toolkit/Dialogs.h"

#include "toolkit/Accessibility.h"
#include "toolkit/Forms.h"
#include "toolkit/Layout.h"
#include "toolkit/PictureDialog.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QTimer>

TModalUI::~TModalUI() = default;

namespace {

QWidget* DialogParent()
{
    TForm* main = Application ? Application->MainForm() : nullptr;
    return main && main->Widget()->isVisible() ? main->Widget() : nullptr;
}

// A screen reader may speak only the focused button of a box that opens
// (Orca 43 did so now and then): the message is told once more when the box
// has become active and its button has the focus.
class TellOnActivation final : public QObject {
public:
    explicit TellOnActivation(const String& text) : text_(text) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && !told_) {
            told_ = true;
            auto* box = static_cast<QWidget*>(watched);
            QTimer::singleShot(0, box, [box, text = text_] { AnnounceFrom(box, text); });
        }
        return false;
    }

private:
    String text_;
    bool told_ = false;
};

void Box(QMessageBox::Icon icon, const String& caption, const String& text)
{
    TellOnActivation tell(text);
    QMessageBox box(icon, caption, text, QMessageBox::Ok, DialogParent());
    box.setTextFormat(Qt::PlainText);
    // At least as wide as its caption, which a window manager draws in a
    // bold face beside its icon and buttons; a short message would cut it.
    QFont bold = box.font();
    bold.setBold(true);
    const int captionWidth = QFontMetrics(bold).horizontalAdvance(caption) + 120;
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.installEventFilter(&tell);
    box.exec();
}

class QtModalUI final : public TModalUI {
public:
    void ErrorBox(const String& caption, const String& text) override
    {
        Box(QMessageBox::Critical, caption, text);
    }
    void Message(const String& caption, const String& text) override
    {
        Box(QMessageBox::NoIcon, caption, text);
    }
    bool OpenFile(TOpenPictureDialog& dialog, String& fileName) override
    {
        const auto box = CreatePictureDialog(dialog, DialogParent());
        if (box->exec() != QDialog::Accepted || box->selectedFiles().isEmpty())
            return false;
        fileName = box->selectedFiles().front();
        return true;
    }
};

TModalUI*& Installed()
{
    static TModalUI* ui = nullptr;
    return ui;
}

} // namespace

void SetModalUI(TModalUI* ui) { Installed() = ui; }

TModalUI& ModalUI()
{
    static QtModalUI real;
    TModalUI* ui = Installed();
    return ui ? *ui : real;
}

void ShowMessage(const String& text)
{
    ModalUI().Message(Application ? Application->Title : String(), text);
}

bool TOpenPictureDialog::Execute()
{
    String chosen;
    if (!ModalUI().OpenFile(*this, chosen))
        return false;
    FileName = chosen;
    return true;
}

bool TOpenPictureDialog::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name != QLatin1String("Filter"))
        return false;
    Filter = v.AsText();
    return true;
}
