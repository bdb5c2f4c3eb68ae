#include "toolkit/StdCtrls.h"

#include "toolkit/Accessibility.h"
#include "toolkit/Dispatch.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Layout.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemDelegate>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QWheelEvent>

namespace {

// The list drops down below itself, never over itself: a slow click would
// otherwise let go over the item shown and choose it again.
class DropDownStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override
    {
        if (hint == SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

QStyle* SharedDropDownStyle()
{
    static QPointer<QStyle> style;
    if (!style) {
        style = new DropDownStyle;
        style->setParent(qApp); // goes with the application
    }
    return style;
}

// Rows of the layout's item height.
class RowDelegate final : public QItemDelegate {
public:
    RowDelegate(int height, QObject* parent) : QItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};

class ListWidget final : public QComboBox {
protected:
    void wheelEvent(QWheelEvent* e) override
    {
        // Only the list the keyboard works on takes the wheel, as it takes
        // the arrow keys; a wheel turned in passing chooses nothing.
        if (hasFocus())
            QComboBox::wheelEvent(e);
        else
            e->accept();
    }

public:
    void showPopup() override
    {
        // Assistive technology's press opens the list even under a modal
        // box, where the mouse and the keys cannot reach it.
        if (!BlockedByModalBox(this))
            QComboBox::showPopup();
    }
};

} // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel)
{
    auto* label = static_cast<QLabel*>(Widget());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

String TLabel::Caption() const { return static_cast<QLabel*>(Widget())->text(); }

void TLabel::SetCaption(const String& text)
{
    auto* label = static_cast<QLabel*>(Widget());
    if (label->text() == text)
        return; // the clock sets the same time three times a second
    label->setText(text);
    if (autoSize_)
        label->resize(label->sizeHint());
}

void TLabel::SetAutoSize(bool value)
{
    autoSize_ = value;
    if (value)
        Widget()->resize(Widget()->sizeHint());
}

void TLabel::SetWordWrap(bool value) { static_cast<QLabel*>(Widget())->setWordWrap(value); }

bool TLabel::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Caption"))
        SetCaption(v.AsText());
    else if (name == QLatin1String("AutoSize"))
        SetAutoSize(v.AsBool());
    else if (name == QLatin1String("WordWrap"))
        SetWordWrap(v.AsBool());
    else
        return TControl::SetProperty(name, v);
    return true;
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new ListWidget)
{
    auto* box = static_cast<QComboBox*>(Widget());
    box->setFocusPolicy(Qt::StrongFocus); // not the wheel's
    box->setStyle(SharedDropDownStyle());
    SetItemHeight(13);
    QObject::connect(box, &QComboBox::activated, box, [this](int) {
        if (OnChange)
            Dispatch([this] { OnChange(this); });
    });
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }
String TComboBox::Text() const { return static_cast<QComboBox*>(Widget())->currentText(); }
int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Widget())->count(); }
String TComboBox::Item(int index) const
{
    return static_cast<QComboBox*>(Widget())->itemText(index);
}

void TComboBox::SetItemHeight(int height)
{
    auto* box = static_cast<QComboBox*>(Widget());
    box->setItemDelegate(new RowDelegate(height, box));
}

void TComboBox::SetItemIndex(int index)
{
    static_cast<QComboBox*>(Widget())->setCurrentIndex(index);
}

bool TComboBox::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Items.Strings")) {
        auto* box = static_cast<QComboBox*>(Widget());
        box->clear();
        box->addItems(v.AsList());
        box->setCurrentIndex(-1);
    } else if (name == QLatin1String("Style")) {
        v.AsIdent({"csDropDownList"}); // the only kind of list there is
    } else if (name == QLatin1String("ItemHeight")) {
        SetItemHeight(v.AsInt(1));
    } else
        return TWinControl::SetProperty(name, v);
    return true;
}

bool TComboBox::SetEvent(const String& name, const String& handler, const TPublished& published)
{
    if (name == QLatin1String("OnChange")) {
        OnChange = published.Notify(handler);
        return true;
    }
    return TWinControl::SetEvent(name, handler, published);
}

TCheckBox::TCheckBox(TComponent* owner) : TWinControl(owner, new QCheckBox)
{
    auto* box = static_cast<QCheckBox*>(Widget());
    // Not clicked: a screen reader's toggle is no click.
    QObject::connect(box, &QCheckBox::toggled, box, [this, box](bool checked) {
        if (settingChecked_)
            return;
        // Only assistive technology toggles a box under a modal one; it is
        // put back before anything is drawn.
        if (BlockedByModalBox(box)) {
            SetChecked(!checked);
            return;
        }
        if (OnClick)
            Dispatch([this] { OnClick(this); });
    });
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }

void TCheckBox::SetChecked(bool value)
{
    settingChecked_ = true;
    static_cast<QCheckBox*>(Widget())->setChecked(value);
    settingChecked_ = false;
}
String TCheckBox::Caption() const { return static_cast<QCheckBox*>(Widget())->text(); }

bool TCheckBox::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Caption")) {
        const String& caption = v.AsText();
        static_cast<QCheckBox*>(Widget())->setText(caption);
        // Blanks that pad a caption out to the box's width are not read out.
        SetAccessibleName(caption.trimmed());
    } else if (name == QLatin1String("Checked"))
        SetChecked(v.AsBool());
    else if (name == QLatin1String("State"))
        SetChecked(v.AsIdent({"cbUnchecked", "cbChecked"}) == QLatin1String("cbChecked"));
    else
        return TWinControl::SetProperty(name, v);
    return true;
}
