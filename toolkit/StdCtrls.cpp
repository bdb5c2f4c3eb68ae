#include "toolkit/StdCtrls.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

TLabel::TLabel(TComponent* owner) : TControl(owner, new QLabel)
{
    auto* label = static_cast<QLabel*>(Widget());
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

String TLabel::Caption() const
{
    return static_cast<QLabel*>(Widget())->text();
}

void TLabel::SetCaption(const String& text)
{
    auto* label = static_cast<QLabel*>(Widget());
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

void TLabel::SetWordWrap(bool value)
{
    static_cast<QLabel*>(Widget())->setWordWrap(value);
}

bool TLabel::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Caption")) SetCaption(v.AsText());
    else if (name == QLatin1String("AutoSize")) SetAutoSize(v.AsBool());
    else if (name == QLatin1String("WordWrap")) SetWordWrap(v.AsBool());
    else return TControl::SetProperty(name, v);
    return true;
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new QComboBox)
{
    auto* box = static_cast<QComboBox*>(Widget());
    QObject::connect(box, &QComboBox::activated, box, [this](int) {
        if (OnChange)
            Dispatch([this] { OnChange(this); });
    });
}

int TComboBox::ItemIndex() const { return static_cast<QComboBox*>(Widget())->currentIndex(); }
String TComboBox::Text() const { return static_cast<QComboBox*>(Widget())->currentText(); }
int TComboBox::ItemCount() const { return static_cast<QComboBox*>(Widget())->count(); }
String TComboBox::Item(int index) const { return static_cast<QComboBox*>(Widget())->itemText(index); }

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
        v.AsInt(0); // Qt sizes the items from the font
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
    QObject::connect(box, &QCheckBox::clicked, box, [this](bool) {
        if (OnClick)
            Dispatch([this] { OnClick(this); });
    });
}

bool TCheckBox::Checked() const { return static_cast<QCheckBox*>(Widget())->isChecked(); }
void TCheckBox::SetChecked(bool value) { static_cast<QCheckBox*>(Widget())->setChecked(value); }
String TCheckBox::Caption() const { return static_cast<QCheckBox*>(Widget())->text(); }

bool TCheckBox::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Caption"))
        static_cast<QCheckBox*>(Widget())->setText(v.AsText());
    else if (name == QLatin1String("Checked"))
        SetChecked(v.AsBool());
    else if (name == QLatin1String("State"))
        SetChecked(v.AsIdent({"cbUnchecked", "cbChecked"}) == QLatin1String("cbChecked"));
    else
        return TWinControl::SetProperty(name, v);
    return true;
}
