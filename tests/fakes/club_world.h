#pragma once

#include "core/http_call.h"
#include "start/core/session.h"

#include "fakes/fake_service.h"
#include "fakes/test_env.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// A signed-in session against a fake community service.
struct ClubWorld
{
    ClubWorld()
    {
        Session::I().resetForTest();
        home.signIn(QStringLiteral("alice"));
    }
    FakeService &service() { return home.service; }
    void script(const char *action, Reply reply)
    {
        service().scriptAction(QStringLiteral("club.php"), QString::fromUtf8(action), std::move(reply));
    }
    void script(const char *action, QList<Reply> replies)
    {
        service().scriptAction(QStringLiteral("club.php"), QString::fromUtf8(action), std::move(replies));
    }
    QList<RecordedRequest> got(const char *action) const
    {
        return home.service.actionRequests(QStringLiteral("club.php"), QString::fromUtf8(action));
    }

    ServiceHome home{QStringLiteral("tok-c")};
};

inline QJsonObject clubJson(const char *json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

// {"ok": true, "list": items, ...extra}
inline Reply clubList(QJsonArray items, QJsonObject extra = {})
{
    extra.insert(QStringLiteral("ok"), true);
    extra.insert(QStringLiteral("list"), items);
    return Reply::json(extra);
}

inline Reply clubDown()
{
    Reply r;
    r.status = 502;
    r.body = "Bad Gateway";
    return r;
}

inline bool clubSettle()
{
    return QTest::qWaitFor([] { return httpCallsInFlight() == 0; }, 15000);
}

// Saves w as dir/name.png when LANZO_SHOTS_DIR is set.
inline void clubShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("LANZO_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QTest::qWait(50); // pictures only: after the animations
    w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}
