#include "toolkit/Controls.h"

#include "toolkit/Accessibility.h"
#include "toolkit/Dispatch.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Layout.h"

#include <QFont>
#include <QHash>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class TControlEvents final : public QObject {
public:
    explicit TControlEvents(TControl* control) : control_(control) {}
    bool eventFilter(QObject*, QEvent* event) override { return control_->HandleEvent(event); }

private:
    TControl* control_;
};

namespace {

TShiftState ShiftOf(const QMouseEvent* e)
{
    TShiftState s = 0;
    const Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    const Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton)
        s |= ssLeft;
    if (b & Qt::RightButton)
        s |= ssRight;
    if (b & Qt::MiddleButton)
        s |= ssMiddle;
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
    if (Holder() == this)
        Holder() = nullptr;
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

void TControl::BringToFront() { widget_->raise(); }

String TControl::AccessibleName() const { return widget_->accessibleName(); }
String TControl::AccessibleDescription() const { return widget_->accessibleDescription(); }

void TControl::SetAccessibleName(const String& text)
{
    if (widget_->accessibleName() != text)
        widget_->setAccessibleName(text);
}

void TControl::SetAccessibleDescription(const String& text)
{
    if (widget_->accessibleDescription() != text)
        widget_->setAccessibleDescription(text);
}

void TControl::AccessiblePress()
{
    // Later, from the event loop: a click may open a modal box, and the
    // screen reader that pressed waits for the press to return. Under a
    // modal box it is refused, as the mouse is.
    QTimer::singleShot(0, widget_, [this] {
        if (widget_->isVisible() && widget_->isEnabled() && !BlockedByModalBox(widget_) && OnClick)
            Dispatch([this] { OnClick(this); });
    });
}

void TControl::SetFont(const TFont& font)
{
    font_ = font;
    widget_->setFont(ResolveFont(font));
}

TControl*& TControl::Holder()
{
    static TControl* holder = nullptr;
    return holder;
}

void TControl::Hold(bool on)
{
    // While held, the control hears every move, so that a move with the
    // button up tells it the release was lost.
    if (on) {
        if (Holder() == this)
            return;
        if (Holder())
            Holder()->EndPress(); // a press whose release was lost ends first
        Holder() = this;
        trackedOnlyWhileHeld_ = !widget_->hasMouseTracking();
        widget_->setMouseTracking(true);
    } else if (Holder() == this) {
        Holder() = nullptr;
        if (trackedOnlyWhileHeld_)
            widget_->setMouseTracking(false);
        trackedOnlyWhileHeld_ = false;
    }
}

void TControl::CancelPress()
{
    if (TControl* holder = Holder())
        holder->EndPress();
}

void TControl::EndPress()
{
    // As if let go away from the control: no click, and the window itself
    // hears of it, so that nothing the release set up waits for the pointer.
    Hold(false);
    pressed_ = false;
    const QPoint global(lastX_, lastY_);
    QPoint at = widget_->mapFromGlobal(global);
    if (widget_->rect().contains(at))
        at = QPoint(-1, -1);
    QPointer<QWidget> alive = widget_;
    if (OnMouseUp)
        Dispatch([&] { OnMouseUp(this, mbLeft, 0, at.x(), at.y()); });
    if (!alive)
        return;
    if (TControl* window = Registry().value(widget_->window()))
        window->MouseMovedTo(global, 0);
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
    switch (event->type()) {
    case QEvent::Hide:
    case QEvent::WindowDeactivate: PressLost(); return false;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return MousePressed(static_cast<QMouseEvent*>(event));
    case QEvent::MouseMove: return MouseMoved(static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease: return MouseReleased(static_cast<QMouseEvent*>(event));
    default: return false;
    }
}

void TControl::PressLost()
{
    // The pressed control or its window went away under the press (hidden,
    // minimised, another window active): the release will never reach us.
    // Qt tells the window itself, not every control in it.
    TControl* holder = Holder();
    if (holder && (holder == this || (widget_->isWindow() && holder->widget_->window() == widget_)))
        holder->EndPress();
}

void TControl::Seen(const QMouseEvent* e)
{
    lastX_ = e->globalPosition().toPoint().x();
    lastY_ = e->globalPosition().toPoint().y();
}

bool TControl::MouseMoved(QMouseEvent* e)
{
    Seen(e);
    const QPoint global = e->globalPosition().toPoint();
    const Qt::MouseButtons held = e->buttons();
    // The left button was let go where we could not see it.
    if (Holder() == this && !(held & Qt::LeftButton))
        EndPress();
    // Only the left button captures the mouse. Qt grabs for any button (and
    // keeps a grab whose release it missed), so a move without a captured
    // left press goes where the pointer is.
    TControl* target = this;
    if (!(held & Qt::LeftButton) && Holder() != this)
        target = ControlAt(global);
    if (target) {
        if (target != this)
            target->Seen(e);
        target->MouseMovedTo(global, ShiftOf(e));
    }
    return OwnsMouse();
}

bool TControl::MousePressed(QMouseEvent* e)
{
    Seen(e);
    TMouseButton button = mbLeft;
    if (!OwnsMouse() || !ButtonOf(e, button))
        return false;
    const bool doubleClick = e->type() == QEvent::MouseButtonDblClick;
    if (button == mbLeft)
        Hold(true);
    // The second press of a double-click never ends in a click.
    pressed_ = button == mbLeft && !doubleClick;
    const TShiftState shift = ShiftOf(e) | (doubleClick ? ssDouble : 0);
    const QPoint at = e->position().toPoint();
    if (OnMouseDown)
        Dispatch([&] { OnMouseDown(this, button, shift, at.x(), at.y()); });
    return true;
}

bool TControl::MouseReleased(QMouseEvent* e)
{
    Seen(e);
    TMouseButton button = mbLeft;
    if (!OwnsMouse() || !ButtonOf(e, button))
        return false;
    const QPoint at = e->position().toPoint();
    const QPoint global = e->globalPosition().toPoint();
    const TShiftState shift = ShiftOf(e);
    // Without capture, another button's release belongs to what lies under
    // the pointer.
    TControl* target = this;
    if (button != mbLeft && !widget_->rect().contains(at)) {
        target = ControlAt(global);
        if (!target || !target->OwnsMouse())
            return true;
    }
    QPointer<QWidget> alive = widget_;
    if (button == mbLeft) {
        // The end of a press already ended is no one's.
        if (Holder() != this)
            return true;
        Hold(false);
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
    if (name == QLatin1String("Left"))
        SetLeft(v.AsInt());
    else if (name == QLatin1String("Top"))
        SetTop(v.AsInt());
    else if (name == QLatin1String("Width"))
        SetWidth(v.AsInt(0));
    else if (name == QLatin1String("Height"))
        SetHeight(v.AsInt(0));
    else if (name == QLatin1String("Visible"))
        SetVisible(v.AsBool());
    else if (name == QLatin1String("Enabled"))
        SetEnabled(v.AsBool());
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
    if (name == QLatin1String("OnClick"))
        OnClick = published.Notify(handler);
    else if (name == QLatin1String("OnMouseDown"))
        OnMouseDown = published.Mouse(handler);
    else if (name == QLatin1String("OnMouseUp"))
        OnMouseUp = published.Mouse(handler);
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
