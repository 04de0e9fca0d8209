#pragma once

#include "start_export.h"

#include <QJsonObject>
#include <QString>

// The signed-in user as the service returns it.
struct LANZO_START_EXPORT QorUser
{
    qint64 id = 0;
    QString username;
    QString logo;
    QString email;
    double coin = 0;
    QString level = QStringLiteral("user");
    QString status = QStringLiteral("active");

    // Strict: a present value of the wrong type throws RecordError.
    static QorUser fromJson(const QJsonObject &o);
    QJsonObject toJson() const;

    bool operator==(const QorUser &) const = default;
};
