#include "toolkit/ExtCtrls.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Layout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

class ImageWidget final : public QWidget {
public:
    explicit ImageWidget(TPicture* picture) : picture_(picture)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const TBitmap* bitmap = picture_->Bitmap();
        if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0)
            return;
        QPainter p(this);
        // Painted in device pixels, over exactly those Qt gives the
        // picture's rectangle where the control stands: its edges rounded
        // to the nearest, so that neighbours meet at any scale.
        const QTransform toDevice = p.deviceTransform();
        const QPointF corner = toDevice.map(QPointF(0, 0));
        const QPointF end = toDevice.map(QPointF(bitmap->Width(), bitmap->Height()));
        const QRect target(QPoint(qRound(corner.x()), qRound(corner.y())),
                           QPoint(qRound(end.x()) - 1, qRound(end.y()) - 1));
        p.setWorldTransform(toDevice.inverted());
        bitmap->Paint(p, target);
    }

private:
    TPicture* picture_;
};

} // namespace

TImage::TImage(TComponent* owner) : TControl(owner, new ImageWidget(&picture_))
{
    SetAccessibleRole(arImage);
    Widget()->setMouseTracking(true);
}

TImage::~TImage() = default;

TCanvas* TImage::Canvas()
{
    TBitmap* bitmap = picture_.Bitmap();
    if (!bitmap) {
        bitmap = picture_.CreateBitmap(Width(), Height());
        QWidget* w = Widget();
        bitmap->OnChange = [w] { w->update(); };
        // A picture that covers the control paints every pixel itself. Not
        // on Wayland: under Qt's own title bar (Qt 6.4) such a control shows
        // the desktop through instead.
        w->setAttribute(
            Qt::WA_OpaquePaintEvent,
            bitmap->Width() >= w->width() && bitmap->Height() >= w->height()
                && !QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    }
    return bitmap->Canvas();
}

// Tells the timer when its form comes on and leaves the screen: Qt says
// so to the widget (shown, hidden, minimised) and to its window (exposed or
// not, which a window manager or compositor decides).
class TTimer::FormWatch final : public QObject {
public:
    FormWatch(TTimer* timer, QWidget* form) : timer_(timer), form_(form)
    {
        form->installEventFilter(this);
    }

    bool OnScreen() const
    {
        const QWindow* window = form_->windowHandle();
        return form_->isVisible() && !form_->isMinimized() && window && window->isExposed();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::Show:
            // The window exists from the first show on; watched from then.
            if (watched == form_ && form_->windowHandle())
                form_->windowHandle()->installEventFilter(this);
            [[fallthrough]];
        case QEvent::Hide:
        case QEvent::WindowStateChange:
        case QEvent::Expose: timer_->SetOnScreen(OnScreen()); break;
        default: break;
        }
        return false;
    }

private:
    TTimer* timer_;
    QWidget* form_;
};

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer)
{
    timer_->setInterval(1000);
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Trigger(); });
    if (const auto* control = dynamic_cast<const TControl*>(owner)) {
        watch_ = new FormWatch(this, control->Widget()->window());
        onScreen_ = watch_->OnScreen();
    }
    Update(); // enabled until told otherwise, like the class library's timer
}

TTimer::~TTimer()
{
    delete watch_;
    delete timer_;
}

void TTimer::Trigger()
{
    if (enabled_ && OnTimer)
        Dispatch([this] { OnTimer(this); });
}

bool TTimer::Enabled() const { return enabled_; }
bool TTimer::Ticking() const { return timer_->isActive(); }
int TTimer::Interval() const { return timer_->interval(); }

void TTimer::SetEnabled(bool value)
{
    enabled_ = value;
    if (!value)
        owed_ = false;
    Update();
}

void TTimer::SetOnScreen(bool value)
{
    if (value == onScreen_)
        return;
    onScreen_ = value;
    if (!value && timer_->isActive())
        owed_ = true;
    Update();
}

void TTimer::Update()
{
    if (!enabled_ || !onScreen_) {
        timer_->stop();
        return;
    }
    if (timer_->isActive())
        return;
    timer_->start();
    if (owed_) {
        owed_ = false;
        Trigger();
    }
}

void TTimer::SetInterval(int ms) { timer_->setInterval(ms); }

bool TTimer::SetProperty(const String& name, const TLayoutValue& v)
{
    if (name == QLatin1String("Interval"))
        SetInterval(v.AsInt(0));
    else if (name == QLatin1String("Enabled"))
        SetEnabled(v.AsBool());
    else
        return false;
    return true;
}

bool TTimer::SetEvent(const String& name, const String& handler, const TPublished& published)
{
    if (name != QLatin1String("OnTimer"))
        return false;
    OnTimer = published.Notify(handler);
    return true;
}
