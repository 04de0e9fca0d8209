#pragma once

#include "core/http_call.h"

#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

struct CurlUploadOptions
{
    // Covers the whole exchange, from connecting until the reply has ended ("请求超时").
    std::chrono::milliseconds limit{1800000};
    // A connection not made within this time fails with "连接超时".
    std::chrono::milliseconds connectLimit{8000};
    // The proxy to go through; NoProxy (or an empty list) goes direct.
    QList<QNetworkProxy> proxies;
    // The address is a loopback one: the request goes out only once the socket at the connection's other end
    // is known to belong to this user; otherwise nothing is sent and the result's peerOfOtherUser is set.
    bool ownPeerOnly = false;
    // A longer reply body fails the exchange.
    qint64 maxReply = 4 * 1024 * 1024;
    // Bytes of the whole request body sent so far and its size; called on the calling thread.
    std::function<void(qint64 sent, qint64 total)> progress;
    // When set: the upload is abandoned (its connection closed at once, the result "上传已取消") when
    // this object is destroyed. Lives on the calling thread.
    QPointer<QObject> owner;
};

// A POST of one multipart form part whose content streams from the file at localPath, sent by libcurl
// on a thread of its own while the caller's event loop runs. The request's raw headers go as they are;
// a header value holding CR, LF or NUL fails before anything is sent. The part carries the disposition
// formDataDisposition(fieldName, fileName) and the type application/octet-stream. Destroying the
// awaiting coroutine, or options.owner, closes the connection at once. A direct upload (no proxy given)
// goes direct whatever proxy the environment names. The result is what httpSendMultipart gives: any HTTP
// status is a result, status 0 a transport failure whose text never carries the address.
QCoro::Task<HttpResult> curlUploadPart(QNetworkRequest request, QString fieldName, QString fileName,
                                       QString localPath, CurlUploadOptions options);
