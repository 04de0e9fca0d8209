#pragma once

#include "core/http_call.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>

// Hosts of the loopback address: "localhost", 127.0.0.0/8 and ::1 (also IPv4-mapped).
bool isLoopbackHost(const QString &host);

struct LoopbackOptions
{
    std::chrono::milliseconds limit{10000};       // the whole exchange, redirects included
    std::chrono::milliseconds connectLimit{8000}; // making a new connection and judging its other end
};

// One request to a program on a loopback address, over a connection of this client's own. Loopback ports are
// open to every user of the computer: a new connection carries the request only once the socket at its other end
// is known to belong to this user; otherwise nothing is sent and the result says so (peerOfOtherUser). A
// connection is kept for reuse by the same host and port until it has been idle for 30 s. Redirects within the
// origin are followed, one to another origin ends the exchange; a body longer than replyLimit() ends it too. A
// header holding CR, LF or NUL fails before anything is sent. Any HTTP status is a result; status 0 is a failure
// whose text never carries the address.
QCoro::Task<HttpResult> loopbackSend(QByteArray verb, QUrl url, QList<QPair<QByteArray, QByteArray>> headers,
                                     QByteArray body, LoopbackOptions options);

// Connections kept for reuse.
int loopbackIdleConnections();
