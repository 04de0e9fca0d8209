#include "core/http_call.h"

#include "core/net.h"

#include <QBuffer>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QTimer>
#include <qcoro/qcoronetworkreply.h>

namespace {
int g_inFlight = 0;
}

int httpCallsInFlight()
{
    return g_inFlight;
}

QByteArray HttpResult::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

HttpFailure::HttpFailure(const QString &message, bool timedOut)
    : std::runtime_error(message.toStdString()), m_timedOut(timedOut)
{
}

QString replyErrorText(QNetworkReply *reply)
{
    QString text = reply->errorString();
    const QUrl url = reply->url();
    const QString bare = url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment
                                      | QUrl::RemoveUserInfo)
                             .toString();
    for (const QString &form : {url.toString(QUrl::FullyEncoded), url.toString(), url.toDisplayString()})
        if (!form.isEmpty())
            text.replace(form, bare);
    return text;
}

QCoro::Task<HttpResult> httpSend(QNetworkRequest request, QByteArray verb, QByteArray body,
                                 std::chrono::milliseconds limit)
{
    QNetworkAccessManager &nam = networkManager();
    QNetworkReply *reply = nullptr;
    if (body.isEmpty() && (verb == "GET" || verb == "DELETE" || verb == "HEAD"))
        reply = nam.sendCustomRequest(request, verb);
    else
        reply = nam.sendCustomRequest(request, verb, body);

    HttpResult result;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, reply, [&result, reply] {
        result.timedOut = true;
        reply->abort();
    });
    timer.start(limit);

    ++g_inFlight;
    co_await qCoro(reply).waitForFinished();
    --g_inFlight;
    timer.stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result.status = status.isValid() && !result.timedOut ? status.toInt() : 0;
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.error = reply->error();
    if (result.timedOut)
        result.errorText = QStringLiteral("请求超时");
    else if (result.status == 0)
        result.errorText = replyErrorText(reply);
    reply->deleteLater();
    co_return result;
}

QCoro::Task<HttpResult> httpSendOrThrow(QNetworkRequest request, QByteArray verb, QByteArray body,
                                        std::chrono::milliseconds limit)
{
    HttpResult r = co_await httpSend(std::move(request), std::move(verb), std::move(body), limit);
    if (r.transportFailed())
        throw HttpFailure(r.errorText, r.timedOut);
    co_return r;
}
