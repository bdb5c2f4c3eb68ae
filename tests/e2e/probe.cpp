// What the end-to-end script cannot do with the stock X tools: read the board
// off a screenshot, and ask a window to close the way a window manager would.
//
//   probe blank <shot.png> [scale]
//                            prints the cell (0..8) of the 3 x 3 board that is
//                            the window's background and nothing else; the
//                            shot is of the client area at a whole display
//                            scale (1 unless given), in device pixels
//   probe window <desktop.png> <client.png>
//                            finds the one window on a desktop of one colour
//                            (the top-left pixel's), prints its place and size
//                            as "x y width height", and writes what would be
//                            its client area to client.png: the bottom 776 x
//                            591 inside borders as wide as the bottom one, as
//                            Qt draws its own title bar and borders round it
//   probe close <window-id>  sends WM_DELETE_WINDOW to the window
//   probe fullscreen <window-id>
//                            asks the window manager to make the window full
//                            screen, as a key binding or a task bar would
//   probe wlclick <x> <y> <width> <height>
//                            on the Wayland display: a left click at x, y of
//                            the width x height desktop, from a pointer of
//                            its own (a headless compositor has none)
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <linux/input-event-codes.h>
#include <wayland-client.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

constexpr int kTop = 50, kSide = 170, kCells = 3, kWidth = 776, kHeight = 591;

// A screenshot in device pixels, read at the window's own coordinates.
struct Shot {
    QImage image;
    int scale;

    QRgb At(int x, int y) const { return image.pixel(x * scale, y * scale); }

    // Every device pixel of the cell is the colour.
    bool Uniform(int cell, QRgb colour) const
    {
        const int x0 = cell % kCells * kSide * scale, y0 = (kTop + cell / kCells * kSide) * scale;
        for (int y = y0; y < y0 + kSide * scale; ++y)
            for (int x = x0; x < x0 + kSide * scale; ++x)
                if (image.pixel(x, y) != colour)
                    return false;
        return true;
    }
};

int Blank(const char* file, const char* scaleArg)
{
    const int scale = scaleArg ? std::atoi(scaleArg) : 1;
    if (scale < 1) {
        std::fprintf(stderr, "probe: the scale %s is not a whole number from 1 up\n", scaleArg);
        return 2;
    }
    const Shot shot {QImage(QString::fromLocal8Bit(file)).convertToFormat(QImage::Format_RGB32),
                     scale};
    if (shot.image.isNull()) {
        std::fprintf(stderr, "probe: cannot read %s\n", file);
        return 2;
    }
    if (shot.image.width() != kWidth * scale || shot.image.height() != kHeight * scale) {
        std::fprintf(stderr, "probe: screenshot is %d x %d, not the %d x %d client area\n",
                     shot.image.width(), shot.image.height(), kWidth * scale, kHeight * scale);
        return 1;
    }
    // Bare window background: right of the board, and below it.
    const QRgb background = shot.At(515, 100);
    for (const QPoint p : {QPoint(515, 560), QPoint(5, 575), QPoint(770, 575)})
        if (shot.At(p.x(), p.y()) != background) {
            std::fprintf(stderr,
                         "probe: background is not one colour (%s at 515,100, %s at %d,%d)\n",
                         qPrintable(QColor(background).name()),
                         qPrintable(QColor(shot.At(p.x(), p.y())).name()), p.x(), p.y());
            return 1;
        }
    std::vector<int> blank;
    for (int cell = 0; cell < kCells * kCells; ++cell)
        if (shot.Uniform(cell, background))
            blank.push_back(cell);
    if (blank.size() != 1) {
        std::fprintf(stderr,
                     "probe: %zu cells show only the background %s; the board should have one\n",
                     blank.size(), qPrintable(QColor(background).name()));
        return 1;
    }
    // A tile of a picture is never one flat colour (what shows through a
    // tile that is not drawn, or is see-through).
    for (int cell = 0; cell < kCells * kCells; ++cell) {
        const QRgb corner = shot.At(cell % kCells * kSide, kTop + cell / kCells * kSide);
        if (cell != blank.front() && shot.Uniform(cell, corner)) {
            std::fprintf(stderr, "probe: cell %d is all %s, not a part of the picture\n", cell,
                         qPrintable(QColor(corner).name()));
            return 1;
        }
    }
    std::printf("%d\n", blank.front());
    return 0;
}

int Window(const char* desktopFile, const char* clientFile)
{
    const QImage desktop =
        QImage(QString::fromLocal8Bit(desktopFile)).convertToFormat(QImage::Format_RGB32);
    if (desktop.isNull()) {
        std::fprintf(stderr, "probe: cannot read %s\n", desktopFile);
        return 2;
    }
    const QRgb background = desktop.pixel(0, 0);
    QRect window;
    for (int y = 0; y < desktop.height(); ++y)
        for (int x = 0; x < desktop.width(); ++x)
            if (desktop.pixel(x, y) != background)
                window |= QRect(x, y, 1, 1);
    if (window.isEmpty()) {
        std::fprintf(stderr, "probe: the desktop shows no window\n");
        return 1;
    }
    std::printf("%d %d %d %d\n", window.x(), window.y(), window.width(), window.height());
    const int side = (window.width() - kWidth) / 2;
    const QRect client(window.x() + side, window.bottom() + 1 - side - kHeight, kWidth, kHeight);
    if (side < 0 || !window.contains(client)) {
        std::fprintf(stderr, "probe: the window is smaller than a %d x %d client area\n", kWidth,
                     kHeight);
        return 1;
    }
    if (!desktop.copy(client).save(QString::fromLocal8Bit(clientFile))) {
        std::fprintf(stderr, "probe: cannot write %s\n", clientFile);
        return 2;
    }
    return 0;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// A client message about the window, to the window itself or to the root
// window (where the window manager listens).
int Send(const char* id, const char* type, std::uint32_t d0, const char* d1, bool toRoot)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "probe: cannot open the display\n");
        xcb_disconnect(c);
        return 2;
    }
    xcb_client_message_event_t ev {};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = xcb_window_t(std::strtoul(id, nullptr, 0));
    ev.type = Atom(c, type);
    ev.data.data32[0] = d0;
    ev.data.data32[1] = d1 ? Atom(c, d1) : XCB_CURRENT_TIME;
    const xcb_window_t to =
        toRoot ? xcb_setup_roots_iterator(xcb_get_setup(c)).data->root : ev.window;
    const std::uint32_t mask = toRoot
        ? XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY
        : XCB_EVENT_MASK_NO_EVENT;
    xcb_void_cookie_t sent =
        xcb_send_event_checked(c, 0, to, mask, reinterpret_cast<const char*>(&ev));
    xcb_generic_error_t* error = xcb_request_check(c, sent);
    const int rc = error ? 1 : 0;
    if (error)
        std::fprintf(stderr, "probe: cannot send to window %s (X error %d)\n", id,
                     error->error_code);
    std::free(error);
    xcb_disconnect(c);
    return rc;
}

int Close(const char* id)
{
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const std::uint32_t deleteWindow =
        xcb_connection_has_error(c) ? 0 : Atom(c, "WM_DELETE_WINDOW");
    xcb_disconnect(c);
    return Send(id, "WM_PROTOCOLS", deleteWindow, nullptr, false);
}

// wlroots' virtual pointer protocol (zwlr_virtual_pointer_unstable_v1),
// which Debian ships no header for: the requests in their order.
const wl_interface* noTypes[5] = {};
extern const wl_interface virtualPointer;
const wl_message pointerRequests[] = {
    {"motion", "uff", noTypes},   {"motion_absolute", "uuuuu", noTypes},
    {"button", "uuu", noTypes},   {"axis", "uuf", noTypes},
    {"frame", "", noTypes},       {"axis_source", "u", noTypes},
    {"axis_stop", "uu", noTypes}, {"axis_discrete", "uufi", noTypes},
    {"destroy", "", noTypes},
};
const wl_interface virtualPointer = {"zwlr_virtual_pointer_v1", 1, 9, pointerRequests, 0, nullptr};
const wl_interface* createTypes[] = {&wl_seat_interface, &virtualPointer};
const wl_message managerRequests[] = {
    {"create_virtual_pointer", "?on", createTypes},
    {"destroy", "", noTypes},
};
const wl_interface pointerManager = {
    "zwlr_virtual_pointer_manager_v1", 1, 2, managerRequests, 0, nullptr};

struct Globals {
    wl_proxy* manager = nullptr;
    wl_proxy* seat = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t)
{
    auto* g = static_cast<Globals*>(data);
    if (std::strcmp(interface, pointerManager.name) == 0)
        g->manager = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &pointerManager, 1));
    else if (std::strcmp(interface, "wl_seat") == 0 && !g->seat)
        g->seat = static_cast<wl_proxy*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}

void GlobalRemoved(void*, wl_registry*, std::uint32_t) {}

std::uint32_t Now()
{
    timespec t {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint32_t(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

int WaylandClick(const char* x, const char* y, const char* width, const char* height)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "probe: cannot connect to the Wayland display\n");
        return 2;
    }
    Globals g;
    static const wl_registry_listener listener = {Global, GlobalRemoved};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &g);
    wl_display_roundtrip(display);
    // Every proxy goes before the display: the sanitizer build counts what
    // is left as a leak.
    const auto disconnect = [&] {
        if (g.manager) {
            wl_proxy_marshal(g.manager, 1); // destroy
            wl_proxy_destroy(g.manager);
        }
        if (g.seat)
            wl_proxy_destroy(g.seat);
        wl_registry_destroy(registry);
        wl_display_roundtrip(display);
        wl_display_disconnect(display);
    };
    if (!g.manager || !g.seat) {
        std::fprintf(stderr, "probe: the compositor offers no virtual pointer\n");
        disconnect();
        return 1;
    }
    auto* pointer = wl_proxy_marshal_constructor(g.manager, 0, &virtualPointer, g.seat, nullptr);
    wl_display_roundtrip(display);
    // The seat has a pointer from now on; clients bind theirs to it first.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto step = [&](auto... request) {
        wl_proxy_marshal(pointer, request...);
        wl_proxy_marshal(pointer, 4); // frame
        wl_display_roundtrip(display);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    };
    step(1, Now(), std::uint32_t(std::atoi(x)), std::uint32_t(std::atoi(y)),
         std::uint32_t(std::atoi(width)), std::uint32_t(std::atoi(height)));
    step(2, Now(), std::uint32_t(BTN_LEFT), std::uint32_t(WL_POINTER_BUTTON_STATE_PRESSED));
    step(2, Now(), std::uint32_t(BTN_LEFT), std::uint32_t(WL_POINTER_BUTTON_STATE_RELEASED));
    wl_proxy_marshal(pointer, 8); // destroy
    wl_proxy_destroy(pointer);
    disconnect();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "blank") == 0)
        return Blank(argv[2], argc == 4 ? argv[3] : nullptr);
    if (argc == 4 && std::strcmp(argv[1], "window") == 0)
        return Window(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return Close(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "fullscreen") == 0)
        return Send(argv[2], "_NET_WM_STATE", 1 /* add */, "_NET_WM_STATE_FULLSCREEN", true);
    if (argc == 6 && std::strcmp(argv[1], "wlclick") == 0)
        return WaylandClick(argv[2], argv[3], argv[4], argv[5]);
    std::fprintf(stderr,
                 "usage: probe blank <shot.png> [scale] | probe window <desktop.png> <client.png>"
                 " | probe close <window-id>"
                 " | probe fullscreen <window-id> | probe wlclick <x> <y> <width> <height>\n");
    return 2;
}
