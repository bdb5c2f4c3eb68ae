#pragma once
#include "toolkit/Classes.h"
#include "toolkit/Events.h"
#include "toolkit/Fonts.h"

class QEvent;
class QMouseEvent;
class QPoint;
template<class K, class V>
class QHash;
class QWidget;
class TWinControl;

// What assistive technology (a screen reader, switch access) is told a
// control is; arDefault leaves it to the kind of control, arText is read
// as its name.
enum TAccessibleRole { arDefault, arButton, arImage, arText };

// Anything with a place on a window. Events reach the handlers below through
// the one dispatch point, so a handler's exception never leaves the toolkit.
//
// The mouse, as the game expects it:
// - a left press captures the mouse until its release; X and Y are then
//   measured from the control's corner where it stands at that moment;
//   other buttons capture nothing;
// - OnClick comes before OnMouseUp, and only when the left button is let go
//   over the control; the second press of a double-click is an OnMouseDown
//   with ssDouble and is never followed by a click;
// - right after a release, the control under the pointer gets an OnMouseMove
//   (the window does where that control takes none, or outside the window),
//   so that whatever the release set up is settled at once;
// - a hidden control gets nothing: the event goes to what lies beneath;
// - a press the window system ends before its release (the window hidden,
//   minimised or no longer active, or the release lost elsewhere) still
//   ends with an OnMouseUp to the pressed control, away from it and with
//   no click, and the window itself then gets an OnMouseMove.
class TControl : public TComponent {
public:
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int value);
    void SetTop(int value);
    void SetWidth(int value);
    void SetHeight(int value);
    bool Visible() const { return visible_; }
    void SetVisible(bool value);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const;
    void SetEnabled(bool value);

    TWinControl* Parent() const { return parent_; }
    void SetParent(TWinControl* parent);
    // Draw above every sibling (and take the mouse first where they overlap).
    void BringToFront();

    TFont* Font() { return &font_; }
    void SetFont(const TFont& font);

    TNotifyEvent OnClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

    // Assistive technology reads these instead of the picture; a change is
    // announced only when the text really changes.
    String AccessibleName() const;
    void SetAccessibleName(const String& text);
    String AccessibleDescription() const;
    void SetAccessibleDescription(const String& text);
    TAccessibleRole AccessibleRole() const { return accessibleRole_; }
    // A button's press by assistive technology is a click: OnClick, from the
    // event loop, while the control is visible and enabled.
    void SetAccessibleRole(TAccessibleRole role) { accessibleRole_ = role; }

    // The widget on screen; for the toolkit itself and for tests.
    QWidget* Widget() const { return widget_; }

    // Ends the left press in progress, if any, as the window system would:
    // its release, when it comes, is no one's.
    static void CancelPress();
    // True while a left press holds the mouse.
    static bool MouseHeld() { return Holder() != nullptr; }

    bool SetProperty(const String& name, const TLayoutValue& value) override;
    bool SetEvent(const String& name, const String& handler, const TPublished& published) override;

protected:
    TControl(TComponent* owner, QWidget* widget);

    // Plain controls (labels, images) take the mouse themselves; windowed
    // ones (check boxes, lists) let the widget work and only watch.
    virtual bool OwnsMouse() const { return true; }

private:
    friend class TControlEvents;
    friend class TControlAccessible;
    void AccessiblePress();
    bool HandleEvent(QEvent* event);
    bool MousePressed(QMouseEvent* e);
    bool MouseMoved(QMouseEvent* e);
    bool MouseReleased(QMouseEvent* e);
    void PressLost();
    void Seen(const QMouseEvent* e); // where the pointer was, for a press ended early
    static QHash<const QWidget*, TControl*>& Registry();
    // The control that takes mouse events at a screen point; nullptr
    // outside the window.
    TControl* ControlAt(const QPoint& global) const;
    void MouseMovedTo(const QPoint& global, TShiftState shift);
    void MouseMoveAfterRelease(const QPoint& global, TShiftState shift);
    void Hold(bool on);
    void EndPress();
    static TControl*& Holder(); // the control a left press captured

    QWidget* widget_; // ours; deleted with the control
    TWinControl* parent_ = nullptr;
    bool visible_ = true;
    bool pressed_ = false;
    bool trackedOnlyWhileHeld_ = false;
    int lastX_ = 0, lastY_ = 0; // the pointer on screen when last seen, for a press ended early
    TFont font_;
    TAccessibleRole accessibleRole_ = arDefault;
    class TControlEvents* events_ = nullptr;
};

// A control that can hold the keyboard focus and other controls.
class TWinControl : public TControl {
public:
    int TabOrder() const { return tabOrder_; }
    bool SetProperty(const String& name, const TLayoutValue& value) override;

protected:
    using TControl::TControl;

private:
    int tabOrder_ = -1;
};
