#include "toolkit/Controls.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Layout.h"

#include <QFont>
#include <QMouseEvent>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class TControlEvents final : public QObject {
public:
    explicit TControlEvents(TControl* control) : control_(control) {}
    bool eventFilter(QObject*, QEvent* event) override { return control_->HandleEvent(event); }

private:
    TControl* control_;
};

namespace {

bool IsFixedPitchName(const String& family)
{
    return family.contains(QLatin1String("Courier"), Qt::CaseInsensitive)
        || family.contains(QLatin1String("Mono"), Qt::CaseInsensitive)
        || family.contains(QLatin1String("Fixed"), Qt::CaseInsensitive);
}

// Where a layout's face is not installed, Qt's font matching tries these in
// turn, in order of likeness to the classic Windows faces; past them, the
// style hint picks the system's own.
void AddStandIns(const String& family)
{
    static QSet<String> known;
    if (known.contains(family))
        return;
    known.insert(family);
    static const QStringList fixedPitch{QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"),
                                        QStringLiteral("Noto Sans Mono"), QStringLiteral("WenQuanYi Zen Hei Mono")};
    static const QStringList sansSerif{QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                       QStringLiteral("Noto Sans"), QStringLiteral("WenQuanYi Zen Hei")};
    QFont::insertSubstitutions(family, IsFixedPitchName(family) ? fixedPitch : sansSerif);
}

TShiftState ShiftOf(const QMouseEvent* e)
{
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::AltModifier) s |= ssAlt;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    const Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

bool ButtonOf(const QMouseEvent* e, TMouseButton& button)
{
    switch (e->button()) {
    case Qt::LeftButton: button = mbLeft; return true;
    case Qt::RightButton: button = mbRight; return true;
    case Qt::MiddleButton: button = mbMiddle; return true;
    default: return false;
    }
}

} // namespace

QFont ResolveFont(const TFont& font)
{
    AddStandIns(font.Name);
    QFont q(font.Name);
    q.setPixelSize(font.Height < 0 ? -font.Height : qMax(1, font.Height * 3 / 4));
    q.setStyleHint(IsFixedPitchName(font.Name) ? QFont::TypeWriter : QFont::SansSerif);
    return q;
}

TControl::TControl(TComponent* owner, QWidget* widget)
    : TComponent(owner), widget_(widget), events_(new TControlEvents(this))
{
    widget_->installEventFilter(events_);
    Registry().insert(widget_, this);
    // Each control answers for the mouse over itself; nothing it ignores
    // may surface as an event of the window beneath.
    widget_->setAttribute(Qt::WA_NoMousePropagation);
}

TControl::~TControl()
{
    Registry().remove(widget_);
    delete widget_;
    delete events_;
}

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }
void TControl::SetLeft(int value) { widget_->move(value, widget_->y()); }
void TControl::SetTop(int value) { widget_->move(widget_->x(), value); }
void TControl::SetWidth(int value) { widget_->resize(value, widget_->height()); }
void TControl::SetHeight(int value) { widget_->resize(widget_->width(), value); }
bool TControl::Enabled() const { return widget_->isEnabled(); }
void TControl::SetEnabled(bool value) { widget_->setEnabled(value); }

void TControl::SetVisible(bool value)
{
    visible_ = value;
    // A control without a parent is not on screen yet; SetParent shows it.
    if (parent_ || widget_->isWindow())
        widget_->setVisible(value);
}

void TControl::SetParent(TWinControl* parent)
{
    parent_ = parent;
    widget_->setParent(parent ? parent->Widget() : nullptr);
    if (parent)
        widget_->setVisible(visible_);
}

void TControl::BringToFront()
{
    widget_->raise();
}

void TControl::SetFont(const TFont& font)
{
    font_ = font;
    widget_->setFont(ResolveFont(font));
}

QHash<const QWidget*, TControl*>& TControl::Registry()
{
    static QHash<const QWidget*, TControl*> controls;
    return controls;
}

TControl* TControl::ControlAt(const QPoint& global) const
{
    QWidget* window = widget_->window();
    const QPoint inWindow = window->mapFromGlobal(global);
    if (!window->rect().contains(inWindow))
        return nullptr;
    // childAt skips hidden widgets: what lies beneath them gets the event.
    for (QWidget* w = window->childAt(inWindow); w; w = w->parentWidget())
        if (TControl* c = Registry().value(w))
            return c;
    return Registry().value(window);
}

void TControl::MouseMovedTo(const QPoint& global, TShiftState shift)
{
    if (!OnMouseMove)
        return;
    const QPoint at = widget_->mapFromGlobal(global);
    Dispatch([&] { OnMouseMove(this, shift, at.x(), at.y()); });
}

void TControl::MouseMoveAfterRelease(const QPoint& global, TShiftState shift)
{
    // The player has let go: what lies under the pointer hears of it now,
    // not at some later move. Where nothing there takes mouse moves (a list,
    // a plain check box, or outside the window), the window itself does.
    TControl* under = ControlAt(global);
    if (!under || !under->OnMouseMove)
        under = Registry().value(widget_->window());
    if (under)
        under->MouseMovedTo(global, shift);
}

bool TControl::HandleEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease
        && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
        return false;
    auto* e = static_cast<QMouseEvent*>(event);
    const QPoint at = e->position().toPoint();
    const QPoint global = e->globalPosition().toPoint();
    const TShiftState shift = ShiftOf(e);
    TMouseButton button = mbLeft;

    if (type == QEvent::MouseMove) {
        // Only the left button captures the mouse. Qt grabs for any button,
        // so a move with just another button held goes where the pointer is.
        const Qt::MouseButtons held = e->buttons();
        if (held != Qt::NoButton && !(held & Qt::LeftButton)) {
            TControl* under = ControlAt(global);
            if (under != this) {
                if (under)
                    under->MouseMovedTo(global, shift);
                return OwnsMouse();
            }
        }
        MouseMovedTo(global, shift);
        return OwnsMouse();
    }
    if (!OwnsMouse() || !ButtonOf(e, button))
        return false;

    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
        // The second press of a double-click never ends in a click.
        pressed_ = button == mbLeft && type == QEvent::MouseButtonPress;
        const TShiftState s = type == QEvent::MouseButtonDblClick ? shift | ssDouble : shift;
        if (OnMouseDown)
            Dispatch([&] { OnMouseDown(this, button, s, at.x(), at.y()); });
        return true;
    }

    // Release. Without capture, another button's release belongs to what
    // lies under the pointer.
    TControl* target = this;
    if (button != mbLeft && !widget_->rect().contains(at)) {
        target = ControlAt(global);
        if (!target || !target->OwnsMouse())
            return true;
    }
    QPointer<QWidget> alive = widget_;
    if (button == mbLeft) {
        // The click comes first, and only when let go over the control.
        const bool click = pressed_ && widget_->rect().contains(at);
        pressed_ = false;
        if (click && OnClick)
            Dispatch([&] { OnClick(this); });
    }
    if (alive && target->OnMouseUp) {
        const QPoint local = target->widget_->mapFromGlobal(global);
        Dispatch([&] { target->OnMouseUp(target, button, shift, local.x(), local.y()); });
    }
    if (alive)
        MouseMoveAfterRelease(global, shift);
    return true;
}

bool TControl::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Left")) SetLeft(v.AsInt());
    else if (name == QLatin1String("Top")) SetTop(v.AsInt());
    else if (name == QLatin1String("Width")) SetWidth(v.AsInt(0));
    else if (name == QLatin1String("Height")) SetHeight(v.AsInt(0));
    else if (name == QLatin1String("Visible")) SetVisible(v.AsBool());
    else if (name == QLatin1String("Enabled")) SetEnabled(v.AsBool());
    else if (name == QLatin1String("ParentFont")) {
        if (v.AsBool())
            widget_->setFont(QFont());
    } else if (name == QLatin1String("Font.Name")) {
        font_.Name = v.AsText();
        SetFont(font_);
    } else if (name == QLatin1String("Font.Height")) {
        font_.Height = v.AsInt();
        SetFont(font_);
    } else if (name == QLatin1String("Font.Color")) {
        if (v.kind == TLayoutValue::Identifier) {
            v.AsIdent({"clWindowText"});
            font_.Color = clWindowText;
        } else {
            font_.Color = static_cast<TColor>(v.AsInt(0, 0xFFFFFF));
        }
    } else if (name == QLatin1String("Font.Charset")) {
        // Qt picks glyphs by Unicode; a character set has nothing to select.
        if (v.kind == TLayoutValue::Integer)
            v.AsInt(0, 255);
        else
            v.AsIdent({"ANSI_CHARSET", "DEFAULT_CHARSET", "SYMBOL_CHARSET", "SHIFTJIS_CHARSET",
                       "HANGEUL_CHARSET", "GB2312_CHARSET", "CHINESEBIG5_CHARSET", "OEM_CHARSET"});
    } else if (name == QLatin1String("Font.Style")) {
        // Every text of the game is regular.
        if (!v.AsSet({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}).isEmpty())
            throw EReadError(QStringLiteral("only regular text is supported"));
    } else
        return false;
    return true;
}

bool TControl::SetEvent(const String& name, const String& handler, const TPublished& published)
{
    if (name == QLatin1String("OnClick")) OnClick = published.Notify(handler);
    else if (name == QLatin1String("OnMouseDown")) OnMouseDown = published.Mouse(handler);
    else if (name == QLatin1String("OnMouseUp")) OnMouseUp = published.Mouse(handler);
    else if (name == QLatin1String("OnMouseMove")) {
        OnMouseMove = published.MouseMove(handler);
        widget_->setMouseTracking(true);
    } else
        return false;
    return true;
}

bool TWinControl::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("TabOrder")) {
        tabOrder_ = v.AsInt(0);
        return true;
    }
    return TControl::SetProperty(name, v);
}
