#include "host_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

QRect scaledWindowRect(QPoint origin, QSize size, qreal dpi)
{
    const qreal scale = dpi / 96.0;
    const auto scaled = [scale](int v) { return int(v * scale); };
    return {scaled(origin.x()), scaled(origin.y()), scaled(size.width()), scaled(size.height())};
}

QRect fittedWindowRect(const QRect &wanted, const QRect &available)
{
    if (available.isEmpty() || available.contains(wanted))
        return wanted;
    const int width = std::min(wanted.width(), available.width());
    const int height = std::min(wanted.height(), available.height());
    const int x = std::clamp(wanted.x(), available.x(), available.x() + available.width() - width);
    const int y = std::clamp(wanted.y(), available.y(), available.y() + available.height() - height);
    return {x, y, width, height};
}

void placeHostWindow(QWidget *window, QPoint origin, QSize size)
{
    QScreen *screen = QGuiApplication::screenAt(origin);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen) {
        window->move(origin);
        window->resize(size);
        return;
    }
    // Qt places widgets in device-independent pixels: physical pixels divided by the screen's ratio.
    const qreal ratio = screen->devicePixelRatio();
    const QRect physical = scaledWindowRect(origin, size, screen->logicalDotsPerInch() * ratio);
    const auto logical = [ratio](int v) { return qRound(v / ratio); };
    const QRect wanted(logical(physical.x()), logical(physical.y()), logical(physical.width()),
                       logical(physical.height()));
    // The frame counts: its title bar must not push the bottom off the screen. Known once the native
    // window exists (on a system that draws the frame itself).
    window->winId();
    const QMargins frame = window->windowHandle() ? window->windowHandle()->frameMargins() : QMargins();
    const QRect outer = fittedWindowRect(wanted, screen->availableGeometry());
    window->move(outer.topLeft());
    window->resize(std::max(1, outer.width() - frame.left() - frame.right()),
                   std::max(1, outer.height() - frame.top() - frame.bottom()));
}
