#pragma once

#include <QDir>
#include <QString>
#include <QTest>
#include <QWidget>

// With LANZO_SHOTS_DIR set, saves the widget's picture as <dir>/<name>.png.
inline void shoot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("LANZO_SHOTS_DIR");
    if (dir.isEmpty() || !w)
        return;
    QDir().mkpath(dir);
    QTest::qWait(300); // pictures only: after the animations
    QVERIFY(w->grab().save(dir + u'/' + name + QStringLiteral(".png")));
}
