#include "DestroyedWindowWatch.h"

#include <QCoreApplication>
#include <QWidget>

#include <xcb/xcb.h>

namespace framequill {

DestroyedWindowWatch::DestroyedWindowWatch(const QWidget& window, std::function<void()> onDestroyed)
    : window_(window), onDestroyed_(std::move(onDestroyed)) {
    QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedWindowWatch::~DestroyedWindowWatch() {
    QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The high bit marks events that another client sent; a real destruction comes from the server.
    if (event->response_type != XCB_DESTROY_NOTIFY)
        return false;
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    // When the toolkit destroys the window itself, it forgets the id before the server's report comes.
    if (window_.internalWinId() != 0 && destroyed->window == window_.internalWinId())
        onDestroyed_();
    return false;
}

} // namespace framequill
