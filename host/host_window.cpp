#include "host_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QRect scaledWindowRect(QPoint origin, QSize size, qreal dpi)
{
    const qreal scale = dpi / 96.0;
    const auto scaled = [scale](int v) { return int(v * scale); };
    return {scaled(origin.x()), scaled(origin.y()), scaled(size.width()), scaled(size.height())};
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
    window->move(logical(physical.x()), logical(physical.y()));
    window->resize(logical(physical.width()), logical(physical.height()));
}
