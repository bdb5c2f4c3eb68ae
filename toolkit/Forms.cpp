#include "toolkit/Forms.h"

#include "toolkit/Accessibility.h"
#include "toolkit/BitmapFile.h"
#include "toolkit/Dialogs.h"
#include "toolkit/Dispatch.h"
#include "toolkit/ExtCtrls.h"
#include "toolkit/FileDrop.h"
#include "toolkit/Graphics.h"
#include "toolkit/Layout.h"
#include "toolkit/StartupSettings.h"
#include "toolkit/StdCtrls.h"
#include "toolkit/SysUtils.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <functional>
#include <utility>

TApplication* Application = nullptr;

namespace {

// On Wayland the compositor alone places windows and gives a new one the
// focus; what a client asks for there is ignored.
bool CompositorPlacesWindows()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// The form last shown, whose screen the pictures are made for.
QPointer<QWidget>& ShownForm()
{
    static QPointer<QWidget> form;
    return form;
}

class FormWidget final : public QWidget {
public:
    explicit FormWidget(bool* centre) : centre_(centre), ratio_(ScreenPixelRatio()) {}

    // Called with the old and the new device pixel ratio.
    std::function<void(qreal, qreal)> ratioChanged;
    // Called once, after the first frame is on the screen.
    std::function<void()> afterFirstFrame;

    // Placed before it is first shown: moved while being shown, the window
    // is exposed a second time on X, and its first frame comes a round later.
    void PlaceForShow()
    {
        if (!*centre_ || CompositorPlacesWindows())
            return;
        *centre_ = false;
        frameOwed_ = true;
        Centre();
    }

protected:
    void showEvent(QShowEvent* e) override
    {
        if (!e->spontaneous())
            PlaceForShow(); // shown some other way than Show()
        ShownForm() = this;
        QWidget::showEvent(e);
        CheckRatio(); // opened on a screen other than the one drawn for
    }

    bool event(QEvent* e) override
    {
        // A window manager frames the window only once it is on screen:
        // centred before that, the frame sits half a title bar too high.
        // Qt tells of the frame with no event of its own; these come soon.
        const QEvent::Type type = e->type();
        if (frameOwed_
            && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate
                || type == QEvent::Paint)
            && windowHandle() && !windowHandle()->frameMargins().isNull()) {
            frameOwed_ = false;
            Centre();
        }
        // A window of fixed size is neither maximised nor full screen,
        // whatever a window manager offers.
        if (type == QEvent::WindowStateChange && minimumSize() == maximumSize()
            && (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
            setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
        const bool result = QWidget::event(e);
        // The frame is flushed once this paint returns; a zero timer comes after.
        if (type == QEvent::Paint && afterFirstFrame)
            QTimer::singleShot(0, this, std::exchange(afterFirstFrame, nullptr));
        // Qt's X11 plugin keeps a window's device pixels when it moves to a
        // screen of another scale, so the window would show only part of
        // itself there (or have room to spare). Qt's Wayland plugin from 6.7
        // takes whatever size a compositor configures, size hints or not
        // (6.4 clamps it): sway, turning to client-side decoration after the
        // window is shown, configures the size the window had without Qt's
        // title bar, which then takes its room from the client area. Asked
        // at run time: a build against 6.4 runs on later Qt too.
        if (type == QEvent::ScreenChangeInternal
            || (type == QEvent::Resize && CompositorPlacesWindows() && size() != minimumSize()))
            KeepFixedSize();
        // Qt 6.4 tells widgets of a new screen only; later versions also of
        // a new ratio on the same screen.
        if (type == QEvent::ScreenChangeInternal
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
            || type == QEvent::DevicePixelRatioChange
#endif
        )
            CheckRatio();
        return result;
    }

private:
    // A window of fixed size asks for its own size again (at a new scale,
    // hints included). Its fixed size, not size(): from Qt 6.8 that is
    // already the old device pixels over the new ratio on a new screen.
    void KeepFixedSize()
    {
        QWindow* window = windowHandle();
        if (!window || !isVisible() || minimumSize() != maximumSize())
            return;
        window->resize(minimumSize());
    }

    void CheckRatio()
    {
        const qreal now = devicePixelRatioF();
        if (now == ratio_)
            return;
        const qreal was = ratio_;
        ratio_ = now;
        if (ratioChanged)
            ratioChanged(was, now);
    }

    void Centre()
    {
        const QScreen* s = screen();
        if (!s)
            return;
        const QMargins m = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        QRect frame = geometry().marginsAdded(m);
        const QRect available = s->availableGeometry();
        frame.moveCenter(available.center());
        // Too large to centre (a high scale on a small screen): the title
        // bar stays on the screen, where the player can reach it.
        if (frame.width() > available.width() || frame.height() > available.height())
            frame.moveTopLeft(available.topLeft());
        // The client area's place: what a frame means to move() depends on
        // what Qt knows of it at the moment.
        setGeometry(frame.marginsRemoved(m));
    }

    bool* centre_;
    bool frameOwed_ = false;
    qreal ratio_; // the pictures' resolution
};

// Components a layout may name, created on the form.
TComponent* CreateComponent(const String& className, TForm* form)
{
    TControl* control = nullptr;
    if (className == QLatin1String("TLabel"))
        control = new TLabel(form);
    else if (className == QLatin1String("TImage"))
        control = new TImage(form);
    else if (className == QLatin1String("TComboBox"))
        control = new TComboBox(form);
    else if (className == QLatin1String("TCheckBox"))
        control = new TCheckBox(form);
    else if (className == QLatin1String("TTimer"))
        return new TTimer(form);
    else if (className == QLatin1String("TOpenPictureDialog"))
        return new TOpenPictureDialog(form);
    else
        throw EReadError(QStringLiteral("Class %1 not found").arg(className));
    control->SetParent(form);
    return control;
}

[[noreturn]] void ReadError(const String& object, const String& property, const String& what)
{
    throw EReadError(QStringLiteral("Error reading %1.%2: %3").arg(object, property, what));
}

void ApplyProperties(TComponent* c, const TLayoutObject& object, const TPublished& published)
{
    for (const auto& [name, value] : object.properties) {
        bool known;
        try {
            known = name.startsWith(QLatin1String("On"))
                ? c->SetEvent(name, value.AsIdent(), published)
                : c->SetProperty(name, value);
        } catch (const EReadError& e) {
            ReadError(object.name, name, e.Message());
        }
        if (!known)
            ReadError(object.name, name, QStringLiteral("Property %1 does not exist").arg(name));
    }
}

} // namespace

qreal ScreenPixelRatio()
{
    if (const QWidget* form = ShownForm())
        return form->devicePixelRatioF();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

TForm::TForm(TComponent* owner) : TWinControl(owner, new FormWidget(&centre_))
{
    QWidget* w = Widget();
    w->setAttribute(Qt::WA_NoMousePropagation, false);
    w->setMouseTracking(true);
    w->setAutoFillBackground(true);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, ToQColor(clBtnFace));
    w->setPalette(palette);
    w->setFont(ResolveFont(*Font()));
    AcceptFileDrops(this);
    static_cast<FormWidget*>(w)->ratioChanged = [this](qreal was, qreal now) {
        if (OnAfterMonitorDpiChanged)
            Dispatch([&] { OnAfterMonitorDpiChanged(this, qRound(96 * was), qRound(96 * now)); });
    };
}

TForm::~TForm()
{
    // Controls first: they are children of our widget, which goes with TControl.
    DestroyComponents();
    if (Application)
        Application->FormDestroyed(this);
}

String TForm::Caption() const { return Widget()->windowTitle(); }
void TForm::SetCaption(const String& text) { Widget()->setWindowTitle(text); }

void TForm::Show()
{
    // What task bars and a minimised window show: the program's title.
    if (Application && !Application->Title.isEmpty())
        Widget()->setWindowIconText(Application->Title);
    static_cast<FormWidget*>(Widget())->PlaceForShow();
    SetVisible(true);
    if (!CompositorPlacesWindows())
        Widget()->activateWindow();
}

void TForm::Close() { Widget()->close(); }

bool TForm::SetProperty(const String& name, const TLayoutValue& v)
{
    QWidget* w = Widget();
    if (name == QLatin1String("Caption")) {
        SetCaption(v.AsText());
    } else if (name == QLatin1String("ClientWidth")) {
        w->resize(v.AsInt(0), w->height());
    } else if (name == QLatin1String("ClientHeight")) {
        w->resize(w->width(), v.AsInt(0));
    } else if (name == QLatin1String("BorderStyle")) {
        // Applied once the size is read.
        fixedSize_ = v.AsIdent({"bsSizeable", "bsSingle"}) == QLatin1String("bsSingle");
    } else if (name == QLatin1String("BorderIcons")) {
        const QStringList& icons = v.AsSet({"biSystemMenu", "biMinimize", "biMaximize"});
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (icons.contains(QLatin1String("biSystemMenu")))
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (icons.contains(QLatin1String("biMinimize")))
            flags |= Qt::WindowMinimizeButtonHint;
        if (icons.contains(QLatin1String("biMaximize")))
            flags |= Qt::WindowMaximizeButtonHint;
        w->setWindowFlags(flags);
    } else if (name == QLatin1String("Position")) {
        centre_ = v.AsIdent({"poDesigned", "poScreenCenter"}) == QLatin1String("poScreenCenter");
    } else if (name == QLatin1String("Color")) {
        // Only the system's button face is used; the constructor set it.
        v.AsIdent({"clBtnFace"});
    } else if (name == QLatin1String("Icon")) {
        // Our own decoder: Qt's image plugins cost start-up time for nothing.
        const String& file = v.AsText();
        QImage image;
        try {
            image = LoadBitmapFile(layoutFolder_ + file);
        } catch (const Exception&) {
            throw EReadError(QStringLiteral("icon %1 not found").arg(file));
        }
        const QIcon icon(QPixmap::fromImage(image));
        w->setWindowIcon(icon);
        // The same drawing at the sizes title bars and task switchers ask
        // for, where the layout's folder has them: icons/<name>-<size>.png.
        // Added after the first frame: reading them (and Qt's image plugins
        // with them) cost 8.7 M instructions of startup_harness --exact.
        const String folder = layoutFolder_ + QStringLiteral("icons/");
        static_cast<FormWidget*>(w)->afterFirstFrame = [w, icon, folder, small = image.width()] {
            QIcon all = icon;
            static const QRegularExpression sized(QStringLiteral("-([0-9]+)\\.png$"));
            for (const String& png :
                 QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files)) {
                const int size = sized.match(png).captured(1).toInt();
                if (size > 0 && size != small)
                    all.addFile(folder + png, QSize(size, size));
            }
            w->setWindowIcon(all);
        };
    } else if (name == QLatin1String("PixelsPerInch") || name == QLatin1String("TextHeight")) {
        // The layout is in pixels at 96 per inch; Qt scales for other screens.
        v.AsInt(1);
    } else {
        return TWinControl::SetProperty(name, v);
    }
    return true;
}

void TForm::ReadLayout(const String& resource, const TPublished& published)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw EReadError(QStringLiteral("Resource %1 not found").arg(resource));
    layoutFolder_ = ExtractFilePath(resource);
    const TLayoutObject root = ParseLayout(String::fromUtf8(file.readAll()));

    SetName(root.name);
    ApplyProperties(this, root, published);
    for (const TLayoutObject& child : root.children) {
        if (!child.children.empty())
            throw EReadError(QStringLiteral("%1 cannot hold other components").arg(child.name));
        if (FindComponent(child.name))
            throw EReadError(QStringLiteral("A component named %1 already exists").arg(child.name));
        TComponent* c = CreateComponent(child.className, this);
        c->SetName(child.name);
        ApplyProperties(c, child, published);
        try {
            published.AssignField(child.name, c);
        } catch (const EReadError& e) {
            ReadError(root.name, child.name, e.Message());
        }
    }
    // A field the layout never filled would be a null pointer later on.
    for (const String& field : published.FieldNames())
        if (std::none_of(root.children.begin(), root.children.end(),
                         [&](const TLayoutObject& child) { return child.name == field; }))
            ReadError(root.name, field, QStringLiteral("Field %1 has no component").arg(field));
    ApplyTabOrder();
    if (fixedSize_)
        Widget()->setFixedSize(Widget()->size());
}

void TForm::ApplyTabOrder()
{
    // Only controls with a tab position take the focus, in that order.
    std::vector<TWinControl*> order;
    for (int i = 0; i < ComponentCount(); ++i) {
        auto* control = dynamic_cast<TControl*>(Components(i));
        if (!control)
            continue;
        auto* win = dynamic_cast<TWinControl*>(control);
        if (win && win->TabOrder() >= 0)
            order.push_back(win);
        else
            control->Widget()->setFocusPolicy(Qt::NoFocus);
    }
    std::stable_sort(order.begin(), order.end(),
                     [](TWinControl* a, TWinControl* b) { return a->TabOrder() < b->TabOrder(); });
    for (size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i]->Widget(), order[i + 1]->Widget());
    if (!order.empty())
        order.front()->Widget()->setFocus();
}

TApplication::TApplication(int& argc, char** argv, const char* desktopEntry) : TComponent(nullptr)
{
    // The game reads no command line; Qt gets only the program name.
    (void)argc;
    TStartup startup = ApplyStartupSettings(argc_, argv, desktopEntry);
    ownApp_ = std::move(startup.application);
    qtTranslator_ = std::move(startup.qtTranslator);
    // Assistive technology sees the controls Qt does not draw as widgets
    // (the tiles); the factory counts only once the QApplication exists.
    InstallControlAccessibility();
    Application = this;
}

TApplication::~TApplication()
{
    DestroyComponents(); // forms before the QApplication they live in
    if (Application == this)
        Application = nullptr;
}

void TApplication::FormDestroyed(const TForm* form)
{
    if (mainForm_ == form)
        mainForm_ = nullptr;
}

void TApplication::Run()
{
    if (!mainForm_)
        return;
    mainForm_->Show();
    QApplication::exec();
}

void TApplication::ShowException(const Exception* e)
{
    String text = e->Message();
    if (!text.isEmpty() && text.back() > QLatin1Char('.'))
        text += QLatin1Char('.');
    ModalUI().ErrorBox(Title, text);
}

String TApplication::ExeName() const
{
    return exeName_.isEmpty() ? QCoreApplication::applicationFilePath() : exeName_;
}
