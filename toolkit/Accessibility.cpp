#include "toolkit/Accessibility.h"

#include "toolkit/Controls.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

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
        TControl* control = TControl::Registry().value(widget);
        return control ? new TControlAccessible(widget, control) : nullptr;
    }

private:
    TControl* control_;
};

void InstallControlAccessibility() { QAccessible::installFactory(TControlAccessible::Factory); }
