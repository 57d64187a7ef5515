#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>

/// While a handler works, hands a close that the X11 window manager asks
/// for (Alt+F4, the title bar's ×: WM_DELETE_WINDOW) to its window as it
/// comes, which puts it off until the work's end (TApplication::
/// CloseAfterWork). The toolkit keeps such a request with the input that
/// waits for the work's end, and drops it when a box of the work's blocks
/// the window by then: the close would be lost. Elsewhere it does nothing.
class TWindowManagerClose : public QAbstractNativeEventFilter {
public:
    /// Filters the application's events on X11.
    TWindowManagerClose();
    ~TWindowManagerClose() override;
    TWindowManagerClose(const TWindowManagerClose&) = delete;
    TWindowManagerClose& operator=(const TWindowManagerClose&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    std::uint32_t protocols_ = 0;     // WM_PROTOCOLS
    std::uint32_t deleteWindow_ = 0;  // WM_DELETE_WINDOW
};
