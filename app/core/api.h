#pragma once

#include "core/ordered_json.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>

class QNetworkAccessManager;
struct HttpResult;

// A refusal of the engine (its "detail" or the status), a reply that does not decode, or a file
// that cannot be read. The message is shown as it is.
class EngineError : public std::runtime_error
{
public:
    explicit EngineError(const QString &message, int status = 0);
    QString message() const { return QString::fromUtf8(what()); }
    int status() const { return m_status; } // 0 when the failure is not an HTTP status

private:
    int m_status;
};

// Query parameters in the order they are sent; keys and values are percent-encoded when sent.
using ApiQuery = QList<QPair<QString, QString>>;

// Time limits of the engine client, one per verb; each covers the whole exchange (for the upload:
// sending the file and waiting for the reply headers).
struct ApiLimits
{
    std::chrono::milliseconds get{10000};
    std::chrono::milliseconds post{20000};
    std::chrono::milliseconds patch{15000};
    std::chrono::milliseconds del{10000};
    std::chrono::milliseconds bytes{8000};
    std::chrono::milliseconds upload{1800000};
    std::chrono::milliseconds connect{8000};
};

// The client's road to the local engine's REST interface: a small value bound to a base URL and
// an access token. Requests to one host share a pooled set of connections for the whole process.
// Every failure is thrown: EngineError, HttpFailure (no connection, time-out; OtherUserPeer when a loopback
// port is another user's program, to which nothing is sent) or RecordError.
class Api
{
public:
    Api(QString base, QString token);

    QString base() const { return m_base; }
    QString token() const { return m_token; }

    QCoro::Task<QJsonValue> get(QString path, std::optional<ApiQuery> query = std::nullopt) const;
    QCoro::Task<QJsonValue> post(QString path, QJsonObject body) const;
    // The same with a body whose keys go out in the order they were added.
    QCoro::Task<QJsonValue> postOrdered(QString path, OrderedJson body) const;
    QCoro::Task<QJsonValue> patch(QString path, QJsonObject body, std::optional<ApiQuery> query = std::nullopt) const;
    QCoro::Task<QJsonValue> del(QString path) const;
    // The raw body of GET "/api/qr" with the query (an encoded image).
    QCoro::Task<QByteArray> bytes(ApiQuery query) const;
    // Streams the file from disk as the one multipart part "file" of POST "/api/upload" (through
    // libcurl, off the UI thread). progress, when given, hears the bytes sent and the body's size.
    // owner, when given, is what the upload is for (a page, a task): when it is destroyed the upload
    // stops at once and fails with "上传已取消".
    QCoro::Task<QJsonObject> uploadFile(QString localPath, std::function<void(qint64 sent, qint64 total)> progress = {},
                                        QPointer<QObject> owner = {}) const;

    // A reply body decoded as UTF-8 JSON: an object, a list or a bare value; EngineError when it does
    // not decode.
    static QJsonValue decode(const QByteArray &body);

    // base + path; a given query replaces any query written in the path.
    QUrl url(const QString &path, const std::optional<ApiQuery> &query = std::nullopt) const;
    // The message of a reply with a status of 400 or more.
    static QString errorText(int status, const QByteArray &body);
    // Hosts that are reached without a proxy: loopback, 10/8, 192.168/16 and 172.16/12.
    static bool isLocalHost(const QString &host);
    // The proxy a pooled client uses for a URL: none for local hosts, else the environment's.
    static QList<QNetworkProxy> proxyFor(const QUrl &url);
    // The last segment of a local path, with '/' and '\' both counting as separators.
    static QString fileNameOf(const QString &localPath);
    // A path segment or query value holding outside text, percent-encoded.
    static QString encode(const QString &text);

    // The pooled client of this Api's host, created on first use.
    QNetworkAccessManager &client() const;
    static int pooledClientCount();

    static const ApiLimits &limits();
    static void setLimitsForTest(const ApiLimits &limits);

private:
    QNetworkRequest request(const QUrl &url) const;
    QCoro::Task<QJsonValue> send(QByteArray verb, QUrl url, QByteArray body, bool json,
                                 std::chrono::milliseconds limit) const;
    // A reply with a status below 400; every failure thrown.
    QCoro::Task<HttpResult> exchange(QByteArray verb, QUrl url, QByteArray body, bool json,
                                     std::chrono::milliseconds limit) const;

    QString m_base;
    QString m_token;
};
