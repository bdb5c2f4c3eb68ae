#include "toolkit/Accessibility.h"

#include "toolkit/DesktopScreenReader.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDBusConnection>
#include <QHash>
#include <QWidget>

namespace {

// Before Qt 6.8 there is no announcement to send. The one thing Orca 43
// speaks of an object without the focus is a notification that is shown:
// this one is hidden, given the text and shown again, one pixel in the
// window's corner, drawing nothing and taking no input.
class NotificationWidget final : public QWidget {
public:
    NotificationWidget()
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        resize(1, 1);
    }
};

} // namespace

// A control that is a plain widget of ours (the window, an image): Qt alone
// would call it a filler and give it no action.
class TControlAccessible final : public QAccessibleWidget {
public:
    TControlAccessible(QWidget* widget, TControl* control)
        : QAccessibleWidget(widget), control_(control)
    {}

    QAccessible::Role role() const override
    {
        if (widget()->isWindow())
            return QAccessible::Window;
        switch (control_->AccessibleRole()) {
        case arButton: return QAccessible::Button;
        case arImage: return QAccessible::Graphic;
        case arText: return QAccessible::StaticText;
        case arDefault: break;
        }
        return QAccessible::Client;
    }

    QStringList actionNames() const override
    {
        if (control_->AccessibleRole() == arButton)
            return {pressAction()};
        return QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (control_->AccessibleRole() == arButton && action == pressAction())
            control_->AccessiblePress();
        else
            QAccessibleWidget::doAction(action);
    }

    static QAccessibleInterface* Factory(const QString& className, QObject* object)
    {
        // Widgets of the toolkit's own, without a class of Qt's that knows better.
        if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
            return nullptr;
        auto* widget = static_cast<QWidget*>(object);
        if (dynamic_cast<NotificationWidget*>(widget))
            return new QAccessibleWidget(widget, QAccessible::Notification);
        TControl* control = TControl::Registry().value(widget);
        return control ? new TControlAccessible(widget, control) : nullptr;
    }

private:
    TControl* control_;
};

void InstallControlAccessibility() { QAccessible::installFactory(TControlAccessible::Factory); }

namespace {

TScreenReaderQuery screenReaderQuery = nullptr;

} // namespace

void SetScreenReaderQuery(TScreenReaderQuery query) { screenReaderQuery = query; }

bool AssistiveTechnologyActive()
{
    // Qt's own isActive() is true wherever the accessibility bus runs, so
    // alone it cannot tell a sighted player's click from a screen reader's.
    // The desktop is asked only when it matters, so never at start-up.
    return QAccessible::isActive()
        && (screenReaderQuery ? screenReaderQuery()
                              : DesktopScreenReaderOn(QDBusConnection::sessionBus()));
}

void Announce(TControl* control, const String& text)
{
    AnnounceFrom(control->Widget()->window(), text);
}

void AnnounceFrom(QWidget* window, const String& text)
{
    if (!QAccessible::isActive() || !window->isVisible())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    const QString name = QStringLiteral("toolkit-announcement");
    auto* notification = window->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
    if (!notification) {
        // Whole before Qt first asks of it, so that the factory knows it.
        notification = new NotificationWidget;
        notification->setObjectName(name);
        notification->setParent(window);
    }
    notification->hide();
    notification->move(0, window->height() - 1);
    notification->setAccessibleName(text);
    notification->show();
#endif
}

TAccessibleMark::TAccessibleMark(TComponent* owner) : TControl(owner, new QWidget)
{
    Widget()->setAttribute(Qt::WA_TransparentForMouseEvents);
    Widget()->setFocusPolicy(Qt::NoFocus);
    SetAccessibleRole(arText);
}

bool BlockedByModalBox(const QWidget* widget)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != widget->window() && !modal->isAncestorOf(widget);
}
