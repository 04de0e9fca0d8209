/*
 * Converts the signed-in user between the service's JSON and QorUser. The defaults read for
 * missing fields match the struct's own, so an empty object gives a default user.
 */
#include "start/core/qor_user.h"

#include "start/core/json_read.h"

QorUser QorUser::fromJson(const QJsonObject &o)
{
    QorUser u;
    u.id = JsonRead::integer(o, QStringLiteral("id"), 0);
    u.username = JsonRead::text(o, QStringLiteral("username"));
    u.logo = JsonRead::text(o, QStringLiteral("logo"));
    u.email = JsonRead::text(o, QStringLiteral("email"));
    u.coin = JsonRead::real(o, QStringLiteral("coin"), 0);
    u.level = JsonRead::text(o, QStringLiteral("level"), QStringLiteral("user"));
    u.status = JsonRead::text(o, QStringLiteral("status"), QStringLiteral("active"));
    return u;
}

QJsonObject QorUser::toJson() const
{
    // The id is written as a double, so it round-trips exactly only up to 2^53.
    return {
        {QStringLiteral("id"), double(id)},
        {QStringLiteral("username"), username},
        {QStringLiteral("logo"), logo},
        {QStringLiteral("email"), email},
        {QStringLiteral("coin"), coin},
        {QStringLiteral("level"), level},
        {QStringLiteral("status"), status},
    };
}
