#include "fakes/heard.h"

#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

void Heard::switchOn(bool on)
{
    // Offscreen, QAccessible::setActive() alone leaves the platform's accessibility off, and an
    // accessibility that is off tells its update handler nothing.
    if (QPlatformIntegration *platform = QGuiApplicationPrivate::platformIntegration())
        if (QPlatformAccessibility *a = platform->accessibility())
            a->setActive(on);
    QAccessible::setActive(on);
}
