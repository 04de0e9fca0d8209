/*
 * Gives community tests a signed-in session against a fake service. Helpers script replies for the
 * club.php endpoint and read its recorded requests back, both keyed by action name. Two builders
 * make a list reply and a gateway-failure reply.
 */
#pragma once

#include "start/core/session.h"

#include "fakes/fake_service.h"
#include "fakes/test_env.h"

#include <QJsonArray>
#include <QtTest>

// A signed-in session against a fake community service.
struct ClubWorld
{
    ClubWorld()
    {
        // Clears the shared Session singleton before signing in, so every ClubWorld starts from
        // the same session state.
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

// {"ok": true, "list": items, ...extra}
inline Reply clubList(QJsonArray items, QJsonObject extra = {})
{
    // ok and list are inserted after extra's own keys, so they replace any keys of those names
    // passed in extra.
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
