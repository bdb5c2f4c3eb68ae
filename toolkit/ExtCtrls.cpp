#include "toolkit/ExtCtrls.h"

#include "toolkit/Dispatch.h"
#include "toolkit/Exceptions.h"
#include "toolkit/Layout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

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

TTimer::TTimer(TComponent* owner) : TComponent(owner), timer_(new QTimer)
{
    timer_->setInterval(1000);
    timer_->start(); // enabled until told otherwise, like the class library's timer
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Trigger(); });
}

TTimer::~TTimer() { delete timer_; }

void TTimer::Trigger()
{
    if (enabled_ && OnTimer)
        Dispatch([this] { OnTimer(this); });
}

bool TTimer::Enabled() const { return enabled_; }
int TTimer::Interval() const { return timer_->interval(); }

void TTimer::SetEnabled(bool value)
{
    enabled_ = value;
    if (!value)
        timer_->stop();
    else if (!timer_->isActive())
        timer_->start();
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
