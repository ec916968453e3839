#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>

class QWidget;

namespace framequill {

// Calls back when the X server reports a window's native window destroyed. Qt follows only its own
// destruction of a window: when another client destroys it (a task bar's close, `xdotool windowclose`)
// the toolkit sees the window unmapped, keeps it for visible, and sends it no close event.
class DestroyedWindowWatch : public QAbstractNativeEventFilter {
public:
    DestroyedWindowWatch(const QWidget& window, std::function<void()> onDestroyed);
    ~DestroyedWindowWatch() override;
    DestroyedWindowWatch(const DestroyedWindowWatch&) = delete;
    DestroyedWindowWatch& operator=(const DestroyedWindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    const QWidget& window_;
    std::function<void()> onDestroyed_;
};

} // namespace framequill
