// What the end-to-end script cannot do with the stock X tools: read the board
// off a screenshot, and ask a window to close the way a window manager would.
//
//   probe blank <shot.png>   prints the cell (0..8) of the 3 x 3 board that is
//                            the window's background and nothing else
//   probe close <window-id>  sends WM_DELETE_WINDOW to the window
//   probe fullscreen <window-id>
//                            asks the window manager to make the window full
//                            screen, as a key binding or a task bar would
#include <QColor>
#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int kTop = 50, kSide = 170, kCells = 3;

bool Uniform(const QImage& shot, int cell, QRgb colour)
{
    const int x0 = cell % kCells * kSide, y0 = kTop + cell / kCells * kSide;
    for (int y = y0; y < y0 + kSide; ++y)
        for (int x = x0; x < x0 + kSide; ++x)
            if (shot.pixel(x, y) != colour)
                return false;
    return true;
}

int Blank(const char* file)
{
    const QImage shot = QImage(QString::fromLocal8Bit(file)).convertToFormat(QImage::Format_RGB32);
    if (shot.isNull()) {
        std::fprintf(stderr, "probe: cannot read %s\n", file);
        return 2;
    }
    if (shot.width() != 776 || shot.height() != 591) {
        std::fprintf(stderr, "probe: screenshot is %d x %d, not the 776 x 591 client area\n",
                     shot.width(), shot.height());
        return 1;
    }
    // Bare window background: right of the board, and below it.
    const QRgb background = shot.pixel(515, 100);
    for (const QPoint p : {QPoint(515, 560), QPoint(5, 575), QPoint(770, 575)})
        if (shot.pixel(p) != background) {
            std::fprintf(stderr,
                         "probe: background is not one colour (%s at 515,100, %s at %d,%d)\n",
                         qPrintable(QColor(background).name()),
                         qPrintable(QColor(shot.pixel(p)).name()), p.x(), p.y());
            return 1;
        }
    std::vector<int> blank;
    for (int cell = 0; cell < kCells * kCells; ++cell)
        if (Uniform(shot, cell, background))
            blank.push_back(cell);
    if (blank.size() != 1) {
        std::fprintf(stderr,
                     "probe: %zu cells show only the background %s; the board should have one\n",
                     blank.size(), qPrintable(QColor(background).name()));
        return 1;
    }
    std::printf("%d\n", blank.front());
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

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "blank") == 0)
        return Blank(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "close") == 0)
        return Close(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "fullscreen") == 0)
        return Send(argv[2], "_NET_WM_STATE", 1 /* add */, "_NET_WM_STATE_FULLSCREEN", true);
    std::fprintf(
        stderr,
        "usage: probe blank <shot.png> | probe close <window-id> | probe fullscreen <window-id>\n");
    return 2;
}
