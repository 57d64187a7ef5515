#include "window/WindowManagerClose.h"

#include "window/Application.h"

#include <QApplication>
#include <QWidget>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <xcb/xcb.h>

namespace {

// The X server's number for the atom `name`; 0 where it cannot say.
std::uint32_t Atom(xcb_connection_t* connection, const char* name)
{
    const xcb_intern_atom_cookie_t asked =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, asked, nullptr), &std::free);
    return reply ? reply->atom : 0;
}

} // namespace

TWindowManagerClose::TWindowManagerClose()
{
    // Another platform (offscreen, say) may answer for X11 without a
    // connection to a server.
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return;
    protocols_ = Atom(connection, "WM_PROTOCOLS");
    deleteWindow_ = Atom(connection, "WM_DELETE_WINDOW");
    qApp->installNativeEventFilter(this);
}

TWindowManagerClose::~TWindowManagerClose()
{
    qApp->removeNativeEventFilter(this);
}

bool TWindowManagerClose::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (!TApplication::Working() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit says the event was sent by a client, as a window
    // manager sends this one.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->format != 32 || request->type != protocols_ || request->data.data32[0] != deleteWindow_)
        return false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->internalWinId() == request->window) {
            window->close();
            return true;
        }
    }
    return false;
}
