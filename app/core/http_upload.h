#pragma once

#include "core/http_call.h"

#include <QIODevice>
#include <QNetworkRequest>
#include <QString>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>

// A POST of one multipart form part written straight onto a TCP connection of its own (plain http,
// no proxy), which is closed when the reply has been read. The part's content is read from body in
// large slices as the connection takes them, so that only a few MiB are held at a time; its length
// is body->size(). The request's raw headers are sent as they are; the Host, Content-Type and
// Content-Length are set here.
//
// limit covers connecting, sending and waiting for the reply headers ("请求超时"); a connection not
// made within connectLimit fails with "连接超时". The reply body is read by its Content-Length, as
// chunks, or until the server closes. The result is what httpSendMultipart gives.
QCoro::Task<HttpResult> httpUploadPart(QNetworkRequest request, QString fieldName, QString fileName,
                                       std::unique_ptr<QIODevice> body, std::chrono::milliseconds limit,
                                       std::chrono::milliseconds connectLimit);
